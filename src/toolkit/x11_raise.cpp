// Raising the window of another installer of the same user, for a second
// start: found by class, title and owner among the desktop's windows.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "toolkit/x11_backend.h"
#include "toolkit/x11_window.h"

namespace toolkit {
namespace {

// A property of 32-bit items (windows, a process id), empty when missing.
std::vector<unsigned long> LongProperty(Display* d, ::Window w, ::Atom name, ::Atom type) {
    ::Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(d, w, name, 0, 4096, False, type, &actual, &format, &count, &after, &data) ==
            Success &&
        data && format == 32)
        values.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + count);
    if (data) XFree(data);
    return values;
}

std::string TextProperty(Display* d, ::Window w, ::Atom name, ::Atom type) {
    ::Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(d, w, name, 0, 1024, False, type, &actual, &format, &count, &after, &data) ==
            Success &&
        data && format == 8)
        text.assign(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    return text;
}

// Another process's window, found by class, title (when given) and owner,
// is mapped and activated: of several (a box over its main window, a box
// shown before the main window), the one in front of the others. Every
// request here waits for the server's answer.
bool RaiseWindowNow(const std::string& resName, const std::string& resClass, const std::string& title) {
    TolerateVanishedWindows();  // a window may close while it is looked at
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    // A server that goes away midway is not a reason to end the process (Xlib's default).
    XSetIOErrorExitHandler(
        d, [](Display*, void*) {}, nullptr);
    const ::Window root = DefaultRootWindow(d);
    const ::Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
    const ::Atom nameAtom = XInternAtom(d, "_NET_WM_NAME", False);
    const ::Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    // The window manager's managed windows from the bottom of the stack to
    // its top, or, without one, the root's children in the same order, of
    // which only those on the screen count (a main window that waits for its
    // first box to be answered is not shown yet).
    std::vector<unsigned long> windows =
        LongProperty(d, root, XInternAtom(d, "_NET_CLIENT_LIST_STACKING", False), XA_WINDOW);
    if (windows.empty())
        windows = LongProperty(d, root, XInternAtom(d, "_NET_CLIENT_LIST", False), XA_WINDOW);
    const bool managed = !windows.empty();
    if (!managed) {
        ::Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(d, root, &rootReturn, &parent, &children, &count) && children)
            windows.assign(children, children + count);
        if (children) XFree(children);
    }
    ::Window found = 0;
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        const ::Window w = *it;
        XClassHint hint{};
        if (!XGetClassHint(d, w, &hint)) continue;
        const bool ours =
            hint.res_name && hint.res_class && resName == hint.res_name && resClass == hint.res_class;
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
        if (!ours || (!title.empty() && TextProperty(d, w, nameAtom, utf8) != title)) continue;
        if (!managed) {
            XWindowAttributes attributes{};
            if (!XGetWindowAttributes(d, w, &attributes) || attributes.map_state != IsViewable) continue;
        }
        // Another installer of this very user: another user's window is not ours to raise.
        const std::vector<unsigned long> pid = LongProperty(d, w, pidAtom, XA_CARDINAL);
        struct stat st {};
        if (pid.size() != 1 || static_cast<pid_t>(pid[0]) == getpid() ||
            stat(("/proc/" + std::to_string(pid[0])).c_str(), &st) != 0 || st.st_uid != getuid())
            continue;
        found = w;
        break;
    }
    if (found) {
        // Mapping restores a minimised window where no window manager runs;
        // a manager restores and raises it when asked to activate it.
        XMapRaised(d, found);
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = found;
        e.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = 2;  // asked for by the user, through another program
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        XSync(d, False);
    }
    XCloseDisplay(d);
    return found != 0;
}

}  // namespace

bool X11Backend::RaiseWindowOfOtherProcess(const char* resName, const char* resClass, const char* title,
                                           std::chrono::milliseconds bound) {
    // Xlib has no time limit of its own: a server that accepts the connection
    // and then never answers (stopped, or hung) would hold the caller for
    // good. The raise runs in a child process, ended when the bound passes: a
    // thread could not be stopped, and one left behind would still be inside
    // Xlib when this process ends and tears down the libraries' state under it.
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) _exit(RaiseWindowNow(resName, resClass, title) ? 0 : 1);
    const auto deadline = std::chrono::steady_clock::now() + bound;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0 && errno != EINTR) return false;
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(child, SIGKILL);
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return false;
}

}  // namespace toolkit
