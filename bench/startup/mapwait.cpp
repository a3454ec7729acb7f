// Starts a program and waits, without polling, for the X server to map its first top-level window
// (or the first whose title contains a given text). Prints the milliseconds from launch to map
// and the resident memory of the window's process after a settling pause, then ends the program.
//
// Usage: korvi-mapwait [--name TEXT] [--settle MS] [--timeout MS] -- PROGRAM [ARGS...]
// Output: "<milliseconds> <VmRSS kB>"; exit status 1 when no window appeared in time.

#include <xcb/xcb.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Interns the name, creating the atom if the server lacks it; with no reply it returns
// XCB_ATOM_NONE.
xcb_atom_t Atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// Reads the property if it has the given type, up to 1024 32-bit units; it is empty when there is
// no reply or the property is missing.
std::string Property(xcb_connection_t *c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type)
{
    xcb_get_property_reply_t *reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, type, 0, 1024), nullptr);
    std::string value;
    if (reply && reply->type != XCB_ATOM_NONE)
        value.assign(static_cast<const char *>(xcb_get_property_value(reply)),
                     static_cast<size_t>(xcb_get_property_value_length(reply)));
    std::free(reply);
    return value;
}

// Reads _NET_WM_PID as a CARDINAL; fewer than 4 bytes give no pid, otherwise the first 4 bytes are
// taken in host byte order.
std::optional<pid_t> WindowPid(xcb_connection_t *c, xcb_window_t w, xcb_atom_t netWmPid)
{
    const std::string value = Property(c, w, netWmPid, XCB_ATOM_CARDINAL);
    if (value.size() < 4)
        return std::nullopt;
    uint32_t pid = 0;
    std::memcpy(&pid, value.data(), 4);
    return static_cast<pid_t>(pid);
}

// Finds the "VmRSS:" line and parses the number after the 6-character prefix: "VmRSS:   12345 kB"
// gives 12345. It gives -1 when the line or the file is absent.
long ResidentKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

void EndProgram(pid_t pid)
{
    // A negative pid signals the whole process group, so children the program started end too.
    kill(-pid, SIGTERM);
    // Waits up to 40 × 50 ms = 2 s for the program to exit before SIGKILL and a blocking wait.
    for (int i = 0; i < 40; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

} // namespace

int main(int argc, char *argv[])
{
    std::string name;
    int settleMs = 1000;
    int timeoutMs = 20000;
    int i = 1;
    // Options are read until "--" or the first word that is none of them, which is taken as the
    // program: "--settle 500 -- prog a" leaves i at prog.
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--name" && i + 1 < argc)
            name = argv[++i];
        else if (arg == "--settle" && i + 1 < argc)
            settleMs = std::atoi(argv[++i]);
        else if (arg == "--timeout" && i + 1 < argc)
            timeoutMs = std::atoi(argv[++i]);
        else if (arg == "--") {
            ++i;
            break;
        } else
            break;
    }
    if (i >= argc) {
        std::fprintf(stderr, "usage: %s [--name TEXT] [--settle MS] [--timeout MS] -- PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }

    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "cannot connect to the X server\n");
        return 2;
    }
    // The root window of the first screen.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t netWmPid = Atom(c, "_NET_WM_PID");
    const xcb_atom_t netWmName = Atom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = Atom(c, "UTF8_STRING");
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Substructure notifications on the root report the mapping of every top-level window.
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    // A round trip, so that the selection is in force before the program starts.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

    const Clock::time_point launched = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        // Both the child and the parent set the group, so it exists whichever runs first, before
        // EndProgram signals it.
        setpgid(0, 0);
        execvp(argv[i], argv + i);
        std::perror(argv[i]);
        _exit(127);
    }
    setpgid(pid, pid);

    std::optional<Clock::time_point> mapped;
    pid_t windowPid = pid;
    const int fd = xcb_get_file_descriptor(c);
    while (!mapped) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            launched + std::chrono::milliseconds(timeoutMs) - Clock::now());
        // The loop ends when the time is up or the program has exited.
        if (left.count() <= 0 || waitpid(pid, nullptr, WNOHANG) == pid)
            break;
        xcb_generic_event_t *event = xcb_poll_for_event(c);
        if (!event) {
            pollfd p{fd, POLLIN, 0};
            // Waits on the connection's descriptor for at most 100 ms, or for the time left if
            // less.
            poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 100)));
            continue;
        }
        // The time is taken as the event is dequeued, before the property round trips below.
        const Clock::time_point seen = Clock::now();
        // Masking with 0x7f drops the bit that marks events sent with SendEvent.
        if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
            const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
            // Only windows mapped as children of the root count; override-redirect ones such as
            // menus are skipped.
            if (map->event == root && !map->override_redirect) {
                const std::optional<pid_t> owner = WindowPid(c, map->window, netWmPid);
                bool match;
                // With no name, the window must carry the launched pid; with a name, its
                // _NET_WM_NAME, or WM_NAME when that is empty, must contain the text.
                if (name.empty()) {
                    match = owner && *owner == pid;
                } else {
                    std::string title = Property(c, map->window, netWmName, utf8);
                    if (title.empty())
                        title = Property(c, map->window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
                    match = title.find(name) != std::string::npos;
                }
                if (match) {
                    mapped = seen;
                    // Memory is read from the process owning the window, which can differ from the
                    // launched one when matching by name.
                    if (owner)
                        windowPid = *owner;
                }
            }
        }
        std::free(event);
    }
    if (!mapped) {
        std::fprintf(stderr, "%s: no window mapped\n", argv[i]);
        EndProgram(pid);
        xcb_disconnect(c);
        return 1;
    }
    // The settling pause comes before memory is read; the time printed is from launch to the map
    // event.
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    const long rss = ResidentKb(windowPid);
    const double ms = std::chrono::duration<double, std::milli>(*mapped - launched).count();
    std::printf("%.1f %ld\n", ms, rss);
    EndProgram(pid);
    xcb_disconnect(c);
    return 0;
}
