// Typing latency from the key to the screen, the editor beside a bare QPlainTextEdit, both on one
// X server: a real key goes in through XTest, and the time until the X server reports damage to
// the program's window is taken. The two programs get their keys in blocks, in turn, so that any
// load on the machine falls on both alike. Before the keys, each loads the file the same way a user does
// (the editor: its File menu's recent-files entry; the floor: F5) and its resident memory is
// read before and after.
//
// Usage: korvi-keytime [--keys N] [--block N] [--gap MS] [--floor-editor] --place end|middle --marker TEXT -- FLOOR... -- EDITOR...
// With --floor-editor the floor is the editor too (another setting of it, say), loaded as the
// editor is.
// Output, one line per program: "<name> <rss before kB> <rss after kB> <ms> <ms> ..."

#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Keysyms the benchmark types.
enum : xcb_keysym_t {
    kA = 0x61, kBackSpace = 0xff08, kF = 0x66, kUp = 0xff52, kRight = 0xff53, kEnd = 0xff57, kReturn = 0xff0d, kEscape = 0xff1b,
    kF5 = 0xffc2, kControl = 0xffe3, kAlt = 0xffe9
};

struct Program {
    std::string name;
    std::string title;
    std::vector<char *> argv;
    pid_t pid = 0;
    xcb_window_t window = 0;
    xcb_damage_damage_t damage = 0;
    long rssBefore = 0;
    long rssAfter = 0;
    std::vector<double> ms;
    int typed = 0;
};

xcb_connection_t *c = nullptr;
xcb_window_t root = 0;
uint8_t damageEvent = 0;
std::vector<xcb_keysym_t> keymap;
uint8_t minKeycode = 0;
int perCode = 0;

xcb_atom_t Atom(const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

std::string Title(xcb_window_t w)
{
    static const xcb_atom_t netWmName = Atom("_NET_WM_NAME");
    static const xcb_atom_t utf8 = Atom("UTF8_STRING");
    xcb_get_property_reply_t *reply = xcb_get_property_reply(c, xcb_get_property(c, 0, w, netWmName, utf8, 0, 1024), nullptr);
    std::string value;
    if (reply && reply->type != XCB_ATOM_NONE)
        value.assign(static_cast<const char *>(xcb_get_property_value(reply)),
                     static_cast<size_t>(xcb_get_property_value_length(reply)));
    std::free(reply);
    return value;
}

uint8_t Keycode(xcb_keysym_t sym)
{
    for (size_t i = 0; i < keymap.size(); ++i)
        if (keymap[i] == sym)
            return static_cast<uint8_t>(minKeycode + i / static_cast<size_t>(perCode));
    std::fprintf(stderr, "no keycode for keysym 0x%x\n", sym);
    std::exit(2);
}

void Fake(uint8_t type, xcb_keysym_t sym)
{
    xcb_test_fake_input(c, type, Keycode(sym), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

// A key, with modifiers held around it.
void Press(std::initializer_list<xcb_keysym_t> keys)
{
    for (xcb_keysym_t k : keys)
        Fake(XCB_KEY_PRESS, k);
    for (auto it = std::rbegin(keys); it != std::rend(keys); ++it)
        Fake(XCB_KEY_RELEASE, *it);
    xcb_flush(c);
}

long ProcField(pid_t pid, const char *file, const char *key)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::strtol(line.c_str() + std::strlen(key), nullptr, 10);
    return -1;
}

long CpuTicks(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string f;
    long ticks = 0;
    for (int i = 3; i <= 15 && fields >> f; ++i)
        if (i >= 14)
            ticks += std::atol(f.c_str());
    return ticks;
}

void Drain()
{
    while (xcb_generic_event_t *e = xcb_poll_for_event(c))
        std::free(e);
}

void Sleep(int ms)
{
    xcb_flush(c);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    Drain();
}

// Waits until the program has used no processor time for a while (it has finished loading).
void WaitQuiet(const Program &p, int timeoutMs = 120000)
{
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    long last = CpuTicks(p.pid);
    int still = 0;
    while (still < 4 && Clock::now() < end) {
        Sleep(100);
        const long now = CpuTicks(p.pid);
        still = now - last <= 1 ? still + 1 : 0;
        last = now;
    }
}

// The program typed into goes on top, as a window someone types in is: the two windows overlap,
// and drawing into the one underneath is mostly clipped away, which would spare it the server's
// share of the work.
void Focus(const Program &p)
{
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c, p.window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, p.window, XCB_CURRENT_TIME);
    xcb_flush(c);
}

void Launch(Program &p)
{
    p.pid = fork();
    if (p.pid == 0) {
        setpgid(0, 0);
        execvp(p.argv[0], p.argv.data());
        std::perror(p.argv[0]);
        _exit(127);
    }
    setpgid(p.pid, p.pid);
    const Clock::time_point end = Clock::now() + std::chrono::seconds(30);
    while (!p.window && Clock::now() < end) {
        xcb_generic_event_t *e = xcb_poll_for_event(c);
        if (!e) {
            pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
            poll(&fd, 1, 100);
            continue;
        }
        if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY) {
            const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(e);
            if (map->event == root && !map->override_redirect && Title(map->window).find(p.title) != std::string::npos)
                p.window = map->window;
        }
        std::free(e);
    }
    if (!p.window) {
        std::fprintf(stderr, "%s: no window\n", p.name.c_str());
        std::exit(1);
    }
    p.damage = xcb_generate_id(c);
    xcb_damage_create(c, p.damage, p.window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
    WaitQuiet(p);
}

// Whether damage to the program's window has been reported.
bool DamageArrived(const Program &p)
{
    bool damaged = false;
    while (xcb_generic_event_t *e = xcb_poll_for_event(c)) {
        damaged |= e->response_type == damageEvent + XCB_DAMAGE_NOTIFY
                   && reinterpret_cast<xcb_damage_notify_event_t *>(e)->drawable == p.window;
        std::free(e);
    }
    return damaged;
}

// One key, a character or a Backspace, typed into the focused program: the milliseconds from the
// key until damage to its window, or nothing if none came within two seconds.
std::optional<double> TimeKey(Program &p)
{
    // Characters typed and taken back in turn: a line that grew with every key would soon run past
    // the window's edge, each key would then scroll the whole view, and that happens at a
    // different key in each program as their faces differ in width.
    const xcb_keysym_t key = p.typed++ % 2 ? kBackSpace : kA;
    // Only once the window has been still for a while, so that a late repaint (of the focus
    // change, of the caret) is not taken for the key's; on a busy machine that takes longer.
    for (int tries = 0; tries < 40; ++tries) {
        xcb_damage_subtract(c, p.damage, XCB_NONE, XCB_NONE);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // a round trip
        Drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        if (!DamageArrived(p))
            break;
    }
    Fake(XCB_KEY_PRESS, key);
    xcb_flush(c);
    const Clock::time_point sent = Clock::now();
    std::optional<double> ms;
    while (!ms && Clock::now() - sent < std::chrono::seconds(2)) {
        xcb_generic_event_t *e = xcb_poll_for_event(c);
        if (!e) {
            pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
            poll(&fd, 1, 50);
            continue;
        }
        if (e->response_type == damageEvent + XCB_DAMAGE_NOTIFY
            && reinterpret_cast<xcb_damage_notify_event_t *>(e)->drawable == p.window)
            ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
        std::free(e);
    }
    Fake(XCB_KEY_RELEASE, key);
    xcb_flush(c);
    return ms;
}

void End(const Program &p)
{
    kill(-p.pid, SIGTERM);
    for (int i = 0; i < 40; ++i) {
        if (waitpid(p.pid, nullptr, WNOHANG) == p.pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(-p.pid, SIGKILL);
    waitpid(p.pid, nullptr, 0);
}

} // namespace

int main(int argc, char *argv[])
{
    int keys = 30;
    int gap = 150;
    int block = 10;
    std::string place = "end";
    std::string marker;
    bool floorEditor = false;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        const std::string arg = argv[i];
        if (arg == "--keys" && i + 1 < argc)
            keys = std::atoi(argv[++i]);
        else if (arg == "--gap" && i + 1 < argc)
            gap = std::atoi(argv[++i]);
        else if (arg == "--block" && i + 1 < argc)
            block = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--place" && i + 1 < argc)
            place = argv[++i];
        else if (arg == "--marker" && i + 1 < argc)
            marker = argv[++i];
        else if (arg == "--floor-editor")
            floorEditor = true;
    }
    Program floor;
    floor.name = "floor";
    floor.title = floorEditor ? "Veltrin Korvi" : "Korvi bare edit";
    Program editor;
    editor.name = "veltrin-korvi";
    editor.title = "Veltrin Korvi";
    Program *filling = &floor;
    for (++i; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0 && filling == &floor)
            filling = &editor;
        else
            filling->argv.push_back(argv[i]);
    }
    floor.argv.push_back(nullptr);
    editor.argv.push_back(nullptr);
    if (floor.argv.size() < 2 || editor.argv.size() < 2) {
        std::fprintf(stderr, "usage: %s [--keys N] [--block N] [--gap MS] --place end|middle --marker TEXT -- FLOOR... -- EDITOR...\n",
                     argv[0]);
        return 2;
    }

    c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "cannot connect to the X server\n");
        return 2;
    }
    const xcb_setup_t *setup = xcb_get_setup(c);
    root = xcb_setup_roots_iterator(setup).data->root;
    const xcb_query_extension_reply_t *damage = xcb_get_extension_data(c, &xcb_damage_id);
    const xcb_query_extension_reply_t *xtest = xcb_get_extension_data(c, &xcb_test_id);
    if (!damage || !damage->present || !xtest || !xtest->present) {
        std::fprintf(stderr, "the X server lacks DAMAGE or XTEST\n");
        return 2;
    }
    damageEvent = damage->first_event;
    std::free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
    minKeycode = setup->min_keycode;
    xcb_get_keyboard_mapping_reply_t *map = xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1)),
        nullptr);
    perCode = map->keysyms_per_keycode;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(map);
    keymap.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(map));
    std::free(map);
    // No auto-repeat: a key held down while a slow program (or one under a profiler) draws is still
    // one key.
    const uint32_t repeatOff = XCB_AUTO_REPEAT_MODE_OFF;
    xcb_change_keyboard_control(c, XCB_KB_AUTO_REPEAT_MODE, &repeatOff);
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

    // Each program loads the file with the keys a user would press, then puts the caret in place.
    const auto loadInEditor = [&](Program &p) {
        Launch(p);
        p.rssBefore = ProcField(p.pid, "status", "VmRSS:");
        Focus(p);
        Sleep(200);
        Press({kAlt, kF});
        Sleep(300);
        Press({kUp}); // the last entry of the File menu: the newest recent file
        Sleep(100);
        Press({kReturn});
        WaitQuiet(p);
        p.rssAfter = ProcField(p.pid, "status", "VmRSS:");
        if (place == "middle") {
            Press({kControl, kF});
            Sleep(500);
            for (char ch : marker)
                Press({static_cast<xcb_keysym_t>(ch)});
            Press({kReturn});
            WaitQuiet(p);
            Press({kEscape});
            Sleep(300);
            Focus(p);
            Sleep(200);
            Press({kRight});
        } else {
            Press({kControl, kEnd});
        }
        WaitQuiet(p);
    };
    if (floorEditor) {
        loadInEditor(floor);
    } else {
        Launch(floor);
        floor.rssBefore = ProcField(floor.pid, "status", "VmRSS:");
        Focus(floor);
        Sleep(200);
        Press({kF5});
        WaitQuiet(floor);
        floor.rssAfter = ProcField(floor.pid, "status", "VmRSS:");
    }
    loadInEditor(editor);

    // Keys go in blocks, the programs taking turns, each going first in every other turn. The
    // first key of a block, the first after the focus moved, is not counted: someone typing
    // types on in one window, and that key would time the switch as much as the key.
    const size_t wanted = static_cast<size_t>(std::max(1, keys));
    const int turns = 2 * (keys + block - 1) / std::max(1, block) + 2; // room for a few lost keys
    for (int turn = 0; turn < turns && (floor.ms.size() < wanted || editor.ms.size() < wanted); ++turn) {
        Program *const first = turn % 2 ? &editor : &floor;
        Program *const second = first == &floor ? &editor : &floor;
        for (Program *p : {first, second}) {
            Focus(*p);
            Sleep(gap);
            for (int k = -1; k < block && p->ms.size() < wanted; ++k) {
                const std::optional<double> ms = TimeKey(*p);
                if (!ms)
                    std::fprintf(stderr, "%s: no damage after a key\n", p->name.c_str());
                else if (k >= 0)
                    p->ms.push_back(*ms);
            }
        }
    }
    for (const Program *p : {&floor, &editor}) {
        std::printf("%s %ld %ld", p->name.c_str(), p->rssBefore, p->rssAfter);
        for (double ms : p->ms)
            std::printf(" %.3f", ms);
        std::printf("\n");
        End(*p);
    }
    xcb_disconnect(c);
    return 0;
}
