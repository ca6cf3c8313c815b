#pragma once
// Timing a program from its launch to its mapped window under the current X
// display, for the toolkit's benches. The map state is polled every
// millisecond (XGetWindowAttributes), not through a tool that looks only
// twice a second.
#include <X11/Xlib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace launch_timing {

using Clock = std::chrono::steady_clock;

// Started with its output thrown away; -1 when it cannot be started.
inline pid_t Spawn(std::vector<std::string> argv) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", 1, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", 1, 0);
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

inline void Stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Whether a viewable window with this title is among the first levels below `w`.
inline bool FindVisible(Display* d, Window w, const char* title, int depth = 0) {
    XWindowAttributes attrs;
    if (XGetWindowAttributes(d, w, &attrs) && attrs.map_state == IsViewable) {
        char* name = nullptr;
        const bool match = XFetchName(d, w, &name) && name && std::strcmp(name, title) == 0;
        if (name) XFree(name);
        if (match) return true;
    }
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (depth > 3 || !XQueryTree(d, w, &root, &parent, &children, &count)) return false;
    bool found = false;
    for (unsigned i = 0; i < count && !found; ++i) found = FindVisible(d, children[i], title, depth + 1);
    if (children) XFree(children);
    return found;
}

// Milliseconds from spawning to a mapped window with the title; -1 after 20 s
// without one. The program is ended afterwards, and its window waited for to
// go (so the next round starts on a clean screen), unless `keep` takes it.
inline double TimeToVisible(Display* d, std::vector<std::string> argv, const char* title,
                            pid_t* keep = nullptr) {
    const auto start = Clock::now();
    const pid_t pid = Spawn(std::move(argv));
    double ms = -1;
    while (Clock::now() - start < std::chrono::seconds(20)) {
        if (FindVisible(d, DefaultRootWindow(d), title)) {
            ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (keep) {
        *keep = pid;
        return ms;
    }
    Stop(pid);
    for (int i = 0; i < 2000 && FindVisible(d, DefaultRootWindow(d), title); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return ms;
}

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

}  // namespace launch_timing
