# Reads the program's tree on the accessibility bus the way a screen reader does, and presses
# its buttons the same way. Run with the system Python, which has pyatspi:
#   /usr/bin/python3 atspi.py APPLICATION COMMAND [ARGUMENT]
# Commands print one line per object, fields separated by "|":
#   wake                 - starts the registry (before the program starts); prints the count of applications
#   running              - succeeds once the application is on the bus
#   buttons              - every push button: name|shown|actions
#   palette              - the window besides the frame that holds a list: role|name, then the list:
#                          role|name, then the names of its items
#   windows              - the application's top-level objects: role|name|shown
#   focused              - every object with the focus: role|name
#   press NAME           - runs the press action of the push button NAME
#   menu NAME            - runs the press action of the first menu item NAME
#   status               - each field of the status bar: name|description|text (its text interface)
#   texts                - every text box: name|text, the text's line breaks shown as \n
#   documents            - the title of every document window inside the frame
#   sizes                - every text box: name|size of its text's font, in points
#   menubars             - every menu bar: shown or hidden
#   menuitems            - the names of every menu item under the menu bars, each once
#   events SECONDS TYPE... - prints "ready" once listening, then for SECONDS each event of the given
#                          types (object:text-changed, object:property-change:accessible-name,
#                          ...) that the application sends: type|role|name|detail
import sys

import pyatspi


def application(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == name:
            return app
    return None


def walk(obj, depth=0):
    yield obj
    if depth > 20:
        return
    for i in range(obj.childCount):
        child = obj.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth + 1)


def shown(obj):
    return obj.getState().contains(pyatspi.STATE_SHOWING)


def action_names(obj):
    try:
        action = obj.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def text_of(obj):
    try:
        text = obj.queryText()
    except NotImplementedError:
        return None
    return text.getText(0, text.characterCount)


def listen(app, seconds, types):
    from gi.repository import GLib

    def on_event(event):
        try:
            if event.source.getApplication() != app:
                return
            role, name = event.source.getRoleName(), event.source.name
        except Exception:
            return
        print("|".join([event.type, role, name, str(event.any_data)]), flush=True)

    pyatspi.Registry.registerEventListener(on_event, *types)

    # The application learns of a new listener through the registry, a moment later.
    def ready():
        print("ready", flush=True)
        return False

    GLib.timeout_add(1000, ready)
    GLib.timeout_add(int(seconds * 1000), lambda: pyatspi.Registry.stop() and False)
    pyatspi.Registry.start()


def main():
    name, command = sys.argv[1], sys.argv[2]
    if command == "wake":
        print(pyatspi.Registry.getDesktop(0).childCount)
        return 0
    app = application(name)
    if app is None:
        print("no application " + name + " on the bus", file=sys.stderr)
        return 1
    if command == "running":
        return 0
    if command == "buttons":
        for obj in walk(app):
            if obj.getRole() == pyatspi.ROLE_PUSH_BUTTON:
                print("|".join([obj.name, "shown" if shown(obj) else "hidden", ",".join(action_names(obj))]))
        return 0
    if command == "palette":
        for window in (app.getChildAtIndex(i) for i in range(app.childCount)):
            lists = [o for o in walk(window) if o.getRole() == pyatspi.ROLE_LIST]
            if window.getRole() == pyatspi.ROLE_DIALOG or window.name == "Veltrin Korvi" or not lists:
                continue
            print(window.getRoleName() + "|" + window.name)
            print(lists[0].getRoleName() + "|" + lists[0].name)
            for i in range(lists[0].childCount):
                print(lists[0].getChildAtIndex(i).name)
        return 0
    if command == "phrases":
        # Each phrase of the palette as a screen reader reads it: its name and its description.
        for window in (app.getChildAtIndex(i) for i in range(app.childCount)):
            lists = [o for o in walk(window) if o.getRole() == pyatspi.ROLE_LIST]
            if window.getRole() == pyatspi.ROLE_DIALOG or window.name == "Veltrin Korvi" or not lists:
                continue
            for i in range(lists[0].childCount):
                item = lists[0].getChildAtIndex(i)
                print(item.name + "|" + item.description)
        return 0
    if command == "windows":
        for window in (app.getChildAtIndex(i) for i in range(app.childCount)):
            print("|".join([window.getRoleName(), window.name, "shown" if shown(window) else "hidden"]))
        return 0
    if command == "focused":
        for obj in walk(app):
            if obj.getState().contains(pyatspi.STATE_FOCUSED):
                print(obj.getRoleName() + "|" + obj.name)
        return 0
    if command == "status":
        for obj in walk(app):
            if obj.getRole() == pyatspi.ROLE_STATUS_BAR:
                for i in range(obj.childCount):
                    field = obj.getChildAtIndex(i)
                    print("|".join([field.name, field.description, text_of(field) or ""]))
        return 0
    if command == "texts":
        for obj in walk(app):
            if obj.getRole() == pyatspi.ROLE_TEXT:
                print(obj.name + "|" + (text_of(obj) or "").replace("\n", "\\n"))
        return 0
    if command == "documents":
        for obj in walk(app):
            parent = obj.parent
            if obj.getRole() == pyatspi.ROLE_FRAME and parent is not None and parent.getRole() != pyatspi.ROLE_APPLICATION:
                print(obj.name)
        return 0
    if command == "sizes":
        for obj in walk(app):
            if obj.getRole() == pyatspi.ROLE_TEXT:
                attributes = obj.queryText().getAttributeRun(0, True)[0]
                size = [a.split(":", 1)[1] for a in attributes if a.startswith("size:")]
                print(obj.name + "|" + (size[0] if size else ""))
        return 0
    if command == "menubars":
        for obj in walk(app):
            if obj.getRole() == pyatspi.ROLE_MENU_BAR:
                print("menu bar|" + ("shown" if shown(obj) else "hidden"))
        return 0
    if command == "menuitems":
        seen = set()
        for bar in (o for o in walk(app) if o.getRole() == pyatspi.ROLE_MENU_BAR):
            for obj in walk(bar):
                if obj.getRole() == pyatspi.ROLE_MENU_ITEM and obj.name not in seen:
                    seen.add(obj.name)
                    print(obj.name)
        return 0
    if command == "events":
        listen(app, float(sys.argv[3]), sys.argv[4:])
        return 0
    if command in ("press", "menu"):
        role = pyatspi.ROLE_PUSH_BUTTON if command == "press" else pyatspi.ROLE_MENU_ITEM
        for obj in walk(app):
            if obj.getRole() == role and obj.name == sys.argv[3]:
                names = [n.lower() for n in action_names(obj)]
                if "press" not in names:
                    print("no press action on " + sys.argv[3], file=sys.stderr)
                    return 1
                obj.queryAction().doAction(names.index("press"))
                return 0
        print("no " + command + " item " + sys.argv[3], file=sys.stderr)
        return 1
    print("unknown command " + command, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
