// The X11 backend: the display connection, its windows' events turned into
// the loop's messages, the desktop's scale, work area and clipboard. The
// windows themselves are in x11_window.cpp, the raising of another
// installer's window in x11_raise.cpp, the toolkit's own error box in
// x11_error_box.cpp.
#include "toolkit/x11_backend.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <clocale>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "toolkit/accessibility.h"
#include "toolkit/desktop_scale.h"
#include "toolkit/event.h"
#include "toolkit/message_loop.h"
#include "toolkit/startup.h"
#include "toolkit/window.h"
#include "toolkit/x11_window.h"

namespace toolkit {
namespace {

// Monitors of the screen, the primary one first. Without RandR monitors the
// whole screen is one.
std::vector<Rect> Monitors(Display* d) {
    std::vector<Rect> out;
    int count = 0;
    if (XRRMonitorInfo* m = XRRGetMonitors(d, DefaultRootWindow(d), True, &count)) {
        for (int i = 0; i < count; ++i) {
            Rect r{m[i].x, m[i].y, m[i].x + m[i].width, m[i].y + m[i].height};
            if (m[i].primary)
                out.insert(out.begin(), r);
            else
                out.push_back(r);
        }
        XRRFreeMonitors(m);
    }
    if (out.empty())
        out.push_back({0, 0, DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d))});
    return out;
}

Rect Intersect(const Rect& a, const Rect& b) {
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    return r.Empty() ? Rect{} : r;
}

// A window that vanished between a request and its processing (a box closed
// by the click it waited for, a desktop that destroyed its frame) answers
// BadWindow; that must not end the program the way Xlib's default reaction
// would. Every other error still does.
XErrorHandler g_defaultErrorHandler = nullptr;
int TolerateVanishedWindow(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow || error->error_code == BadDrawable) return 0;
    return g_defaultErrorHandler ? g_defaultErrorHandler(display, error) : 0;
}

uint32_t VirtualKey(KeySym key) {
    switch (key) {
        case XK_BackSpace:
            return kKeyBack;
        case XK_Tab:
        case XK_ISO_Left_Tab:
            return kKeyTab;
        case XK_Return:
        case XK_KP_Enter:
            return kKeyReturn;
        case XK_Escape:
            return kKeyEscape;
        case XK_space:
            return kKeySpace;
        case XK_End:
        case XK_KP_End:
            return kKeyEnd;
        case XK_Home:
        case XK_KP_Home:
            return kKeyHome;
        case XK_Left:
        case XK_KP_Left:
            return kKeyLeft;
        case XK_Up:
        case XK_KP_Up:
            return kKeyUp;
        case XK_Right:
        case XK_KP_Right:
            return kKeyRight;
        case XK_Down:
        case XK_KP_Down:
            return kKeyDown;
        case XK_Delete:
        case XK_KP_Delete:
            return kKeyDelete;
        case XK_F4:
            return kKeyF4;
        default:
            if (key >= XK_a && key <= XK_z) return static_cast<uint32_t>(key - XK_a + 'A');
            if (key >= XK_A && key <= XK_Z) return static_cast<uint32_t>(key);
            if (key >= XK_0 && key <= XK_9) return static_cast<uint32_t>(key);
            return 0;
    }
}

// The character a key stands for when no input method is there: Latin-1
// key symbols are their own code, others carry the code above 0x01000000.
wchar_t KeySymChar(KeySym key) {
    if ((key >= 0x20 && key <= 0x7E) || (key >= 0xA0 && key <= 0xFF)) return static_cast<wchar_t>(key);
    if (key >= 0x01000100 && key <= 0x0110FFFF) return static_cast<wchar_t>(key - 0x01000000);
    return 0;
}

// Input methods speak the locale they are opened in, and the program runs in
// the "C" locale: the method is opened in the desktop's locale when that is
// UTF-8 (else C.UTF-8), then the program's own locale is put back. Without a
// method of the desktop's, Xlib's built-in one still composes accented keys.
XIM OpenInputMethod(Display* display) {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    const std::string previous = current ? current : "C";
    bool utf8 = std::setlocale(LC_CTYPE, "") && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    if (!utf8) utf8 = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
    XIM im = nullptr;
    if (utf8 && XSupportsLocale()) {
        if (XSetLocaleModifiers("")) im = XOpenIM(display, nullptr, nullptr, nullptr);
        if (!im && XSetLocaleModifiers("@im=none")) im = XOpenIM(display, nullptr, nullptr, nullptr);
    }
    std::setlocale(LC_CTYPE, previous.c_str());
    return im;
}

// The resolution of the primary monitor from its physical size, when the
// display tells it; `names` receives the monitors' names.
std::optional<double> PrimaryDpi(Display* d, std::vector<unsigned long>& names) {
    int count = 0;
    std::optional<double> dpi;
    if (XRRMonitorInfo* m = XRRGetMonitors(d, DefaultRootWindow(d), True, &count)) {
        for (int i = 0; i < count; ++i) {
            if ((m[i].primary || !dpi) && m[i].mwidth > 0) dpi = m[i].width * 25.4 / m[i].mwidth;
            names.push_back(m[i].name);
        }
        XRRFreeMonitors(m);
    }
    const int screen = DefaultScreen(d);
    if (!dpi && DisplayWidthMM(d, screen) > 0)
        dpi = DisplayWidth(d, screen) * 25.4 / DisplayWidthMM(d, screen);
    return dpi;
}

// The selection a compositing manager of the display's screen owns.
std::string CompositingSelection(Display* d) { return "_NET_WM_CM_S" + std::to_string(DefaultScreen(d)); }

// "Xft.dpi" of the desktop's resource database, as text.
std::optional<std::string> ResourceDpi(Display* d) {
    const char* resources = XResourceManagerString(d);
    if (!resources) return std::nullopt;
    XrmInitialize();
    XrmDatabase db = XrmGetStringDatabase(resources);
    if (!db) return std::nullopt;
    char* type = nullptr;
    XrmValue value{};
    std::optional<std::string> dpi;
    if (XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr)
        dpi = std::string(value.addr, strnlen(value.addr, value.size));
    XrmDestroyDatabase(db);
    return dpi;
}

}  // namespace

void TolerateVanishedWindows() {
    XErrorHandler previous = XSetErrorHandler(TolerateVanishedWindow);
    if (previous != TolerateVanishedWindow) g_defaultErrorHandler = previous;
}

X11Backend::X11Backend(Display* display, int wakeFd) : m_display(display), m_wakeFd(wakeFd) {
    // The atoms the windows name, asked for in one go: one at a time, each
    // would cost a round trip to the display before the first window shows.
    // Xlib keeps them as well, WM_LOCALE_NAME among them, which it asks for
    // itself when a window's properties are set.
    const std::string manager = CompositingSelection(display);
    const char* const names[] = {manager.c_str(),
                                 "WM_LOCALE_NAME",
                                 "WM_PROTOCOLS",
                                 "WM_DELETE_WINDOW",
                                 "UTF8_STRING",
                                 "_NET_WM_NAME",
                                 "_NET_WM_PID",
                                 "_MOTIF_WM_HINTS",
                                 "_NET_WORKAREA",
                                 "_NET_WM_ICON",
                                 "_NET_WM_WINDOW_TYPE",
                                 "_NET_WM_WINDOW_TYPE_DIALOG",
                                 "_NET_WM_STATE",
                                 "_NET_WM_STATE_SKIP_TASKBAR",
                                 "_NET_WM_STATE_SKIP_PAGER",
                                 "_NET_ACTIVE_WINDOW",
                                 "_NET_WM_MOVERESIZE",
                                 "_GTK_FRAME_EXTENTS"};
    constexpr int kCount = std::size(names);
    std::array<::Atom, kCount> atoms{};
    if (XInternAtoms(display, const_cast<char**>(names), kCount, False, atoms.data()))
        for (int i = 0; i < kCount; ++i) m_atoms.emplace(names[i], atoms[i]);

    const char* gdkScale = std::getenv("GDK_SCALE");
    const std::optional<std::string> xftDpi = ResourceDpi(display);
    m_scale = ChooseDesktopScale(gdkScale ? std::optional<std::string_view>(gdkScale) : std::nullopt,
                                 xftDpi ? std::optional<std::string_view>(*xftDpi) : std::nullopt,
                                 PrimaryDpi(display, m_monitorNames));
}

std::unique_ptr<X11Backend> X11Backend::Open() {
    TolerateVanishedWindows();
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    const int wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) {
        XCloseDisplay(display);
        return nullptr;
    }
    return std::unique_ptr<X11Backend>(new X11Backend(display, wakeFd));
}

std::optional<Size> X11Backend::PrimaryScreenSize() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return std::nullopt;
    const Rect primary = Monitors(d).front();
    XCloseDisplay(d);
    if (primary.Empty()) return std::nullopt;
    return Size{primary.Width(), primary.Height()};
}

X11Backend::~X11Backend() {
    if (m_im) XCloseIM(m_im);
    XCloseDisplay(m_display);
    close(m_wakeFd);
}

unsigned long X11Backend::Intern(const char* name) {
    auto it = m_atoms.find(name);
    if (it == m_atoms.end()) it = m_atoms.emplace(name, XInternAtom(m_display, name, False)).first;
    return it->second;
}

bool X11Backend::Composited() {
    // A compositing manager owns this selection; the X server of a Wayland
    // desktop always composites.
    if (XGetSelectionOwner(m_display, Intern(CompositingSelection(m_display).c_str())) != None) return true;
    // What the server is does not change while it runs: asked once. Older
    // Xwayland servers lack the extension but name their monitors after it.
    if (!m_xwayland) {
        int opcode = 0, event = 0, error = 0;
        m_xwayland = XQueryExtension(m_display, "XWAYLAND", &opcode, &event, &error);
        // A name the display does not know stays null; the others are ours to free.
        if (!*m_xwayland && !m_monitorNames.empty()) {
            std::vector<char*> names(m_monitorNames.size(), nullptr);
            XGetAtomNames(m_display, m_monitorNames.data(), static_cast<int>(names.size()), names.data());
            for (char* name : names) {
                if (name && std::strncmp(name, "XWAYLAND", 8) == 0) m_xwayland = true;
                if (name) XFree(name);
            }
        }
    }
    return *m_xwayland;
}

std::unique_ptr<NativeWindow> X11Backend::CreateNativeWindow(WindowHandle handle, const std::wstring& title,
                                                             const WindowShape& requested) {
    WindowShape shape = requested;
    const Size size = shape.size = {std::max(1, shape.size.cx), std::max(1, shape.size.cy)};
    shape.scale = std::max(1, shape.scale);

    // With a desktop that composites, the window is an ARGB one carrying its
    // shadow and truly see-through corners; elsewhere the window region
    // rounds the corners and there is no shadow.
    Frame frame;
    frame.visual = DefaultVisual(m_display, DefaultScreen(m_display));
    XVisualInfo argb{};
    XSetWindowAttributes attrs{};
    unsigned long mask = CWBorderPixel | CWBitGravity | CWEventMask;
    int depth = CopyFromParent;
    if (shape.shadow && Composited() &&
        XMatchVisualInfo(m_display, DefaultScreen(m_display), 32, TrueColor, &argb)) {
        frame.translucent = true;
        const Rect m = shape.shadow->Margins();
        frame.margins = {m.left * shape.scale, m.top * shape.scale, m.right * shape.scale,
                         m.bottom * shape.scale};
        frame.visual = argb.visual;
        frame.colormap = XCreateColormap(m_display, DefaultRootWindow(m_display), argb.visual, AllocNone);
        attrs.colormap = frame.colormap;
        attrs.background_pixel = 0;  // see-through until the first frame
        mask |= CWColormap | CWBackPixel;
        depth = 32;
    } else {
        attrs.background_pixmap = None;  // nothing is drawn before the first frame
        mask |= CWBackPixmap;
        shape.shadow.reset();
    }
    const Size outer{size.cx + frame.margins.left + frame.margins.right,
                     size.cy + frame.margins.top + frame.margins.bottom};
    const Rect monitor = Monitors(m_display).front();
    const int x = monitor.left + (monitor.Width() - size.cx) / 2 - frame.margins.left;
    const int y = monitor.top + (monitor.Height() - size.cy) / 2 - frame.margins.top;

    attrs.border_pixel = 0;
    attrs.bit_gravity = NorthWestGravity;
    // Property changes carry the parts of a large pasted text.
    attrs.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                       LeaveWindowMask | KeyPressMask | FocusChangeMask | StructureNotifyMask |
                       PropertyChangeMask;
    ::Window window =
        XCreateWindow(m_display, DefaultRootWindow(m_display), x, y, static_cast<unsigned>(outer.cx),
                      static_cast<unsigned>(outer.cy), 0, depth, InputOutput, frame.visual, mask, &attrs);
    if (!window) {
        if (frame.colormap) XFreeColormap(m_display, frame.colormap);
        return nullptr;
    }

    // Name, fixed size and place, class, and the process it belongs to, as
    // desktops and tools that look windows up expect them.
    std::string utf8 = Platform::WideToUtf8(title);
    char* list[] = {utf8.data()};
    XTextProperty name{};
    Xutf8TextListToTextProperty(m_display, list, 1, XStdICCTextStyle, &name);
    XSizeHints* sizeHints = XAllocSizeHints();
    sizeHints->flags = USPosition | PPosition | PSize | PMinSize | PMaxSize;
    sizeHints->x = x;
    sizeHints->y = y;
    sizeHints->width = sizeHints->min_width = sizeHints->max_width = outer.cx;
    sizeHints->height = sizeHints->min_height = sizeHints->max_height = outer.cy;
    XWMHints* wmHints = XAllocWMHints();
    wmHints->flags = InputHint | StateHint;
    wmHints->input = True;
    wmHints->initial_state = NormalState;
    XClassHint* classHint = XAllocClassHint();
    std::string resName = kWindowResName, resClass = kWindowResClass;
    classHint->res_name = resName.data();
    classHint->res_class = resClass.data();
    XSetWMProperties(m_display, window, &name, &name, nullptr, 0, sizeHints, wmHints, classHint);
    XFree(sizeHints);
    XFree(wmHints);
    XFree(classHint);
    if (name.value) XFree(name.value);
    XChangeProperty(m_display, window, Intern("_NET_WM_NAME"), Intern("UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
    const long pid = getpid();
    XChangeProperty(m_display, window, Intern("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    // No title bar or border: the layout draws its own.
    const long motif[5] = {2 /* decorations given */, 0, 0, 0, 0};
    XChangeProperty(m_display, window, Intern("_MOTIF_WM_HINTS"), Intern("_MOTIF_WM_HINTS"), 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(motif), 5);
    ::Atom protocols[] = {Intern("WM_DELETE_WINDOW")};
    XSetWMProtocols(m_display, window, protocols, 1);

    auto native = std::make_unique<X11Window>(*this, window, shape, frame);
    m_windows[window] = {handle, native.get()};
    return native;
}

void X11Backend::Translate(MessageLoop& loop, XEvent& e) {
    // A changed keyboard (another layout, or a tool typing characters that
    // no key had) must be read again before the next key is looked up.
    if (e.type == MappingNotify) {
        XRefreshKeyboardMapping(&e.xmapping);
        return;
    }
    auto it = m_windows.find(e.xany.window);
    if (it == m_windows.end()) return;
    const WindowHandle h = it->second.first;
    X11Window& native = *it->second.second;
    switch (e.type) {
        case MotionNotify:
            loop.PostInput({h, wm::MouseMove, 0, MakePointParam(native.ToLayout(e.xmotion.x, e.xmotion.y))});
            break;
        case ButtonPress:
        case ButtonRelease: {
            m_lastInputTime = e.xbutton.time;
            if (e.xbutton.button != Button1) break;
            const Point p = native.ToLayout(e.xbutton.x, e.xbutton.y);
            if (e.type == ButtonPress) {
                Window* window = loop.Find(h);
                if (window && window->IsEnabled() && window->GetPaintManager().IsCaptionDrag(p)) {
                    native.BeginMove(e.xbutton.x_root, e.xbutton.y_root);
                    break;
                }
            }
            loop.PostInput(
                {h, e.type == ButtonPress ? wm::LButtonDown : wm::LButtonUp, 0, MakePointParam(p)});
            break;
        }
        case KeyPress: {
            m_lastInputTime = e.xkey.time;
            char text[256] = {};
            KeySym key = NoSymbol;
            std::wstring chars;
            if (XIC ic = native.InputContext(h)) {
                Status status = 0;
                int n = Xutf8LookupString(ic, &e.xkey, text, sizeof text - 1, &key, &status);
                std::string committed(text, n > 0 && status != XBufferOverflow ? n : 0);
                if (status == XBufferOverflow) {
                    // A long commit from the input method: ask again with room for it.
                    std::string more(static_cast<size_t>(n) + 1, '\0');
                    n = Xutf8LookupString(ic, &e.xkey, more.data(), n + 1, &key, &status);
                    committed.assign(more.data(), n > 0 ? static_cast<size_t>(n) : 0);
                }
                if (status == XLookupChars || status == XLookupBoth) chars = Platform::Utf8ToWide(committed);
                if (status == XLookupChars) key = NoSymbol;
            } else {
                XLookupString(&e.xkey, text, sizeof text - 1, &key, nullptr);
                if (wchar_t c = KeySymChar(key)) chars.push_back(c);
            }
            unsigned state = 0;
            if (e.xkey.state & ShiftMask) state |= kStateShift;
            if (e.xkey.state & ControlMask) state |= kStateControl;
            if (e.xkey.state & Mod1Mask) state |= kStateAlt;
            if (key != NoSymbol) {
                uintptr_t w = VirtualKey(key) | (static_cast<uintptr_t>(state) << 32);
                loop.PostInput({h, (state & kStateAlt) ? wm::SysKeyDown : wm::KeyDown, w, 0});
            }
            // Control characters are keys, not text.
            if (!(state & (kStateControl | kStateAlt)))
                for (wchar_t c : chars)
                    if (c >= 0x20 && c != 0x7F) loop.PostInput({h, wm::Char, static_cast<uintptr_t>(c), 0});
            break;
        }
        case FocusIn:
            if (!m_im) m_im = OpenInputMethod(m_display);
            if (XIC ic = native.InputContext(h)) XSetICFocus(ic);
            break;
        case FocusOut:
            if (XIC ic = native.ExistingInputContext()) XUnsetICFocus(ic);
            break;
        case LeaveNotify:
            if (e.xcrossing.mode == NotifyNormal && e.xcrossing.detail != NotifyInferior)
                loop.PostInput({h, wm::MouseLeave, 0, 0});
            break;
        case Expose:
            native.MarkFrameDirty();
            if (e.xexpose.count == 0)
                if (Window* w = loop.Find(h)) {
                    Size s = w->GetPaintManager().GetClientSize();
                    w->GetPaintManager().Invalidate({0, 0, s.cx, s.cy});
                }
            break;
        case ClientMessage:
            if (e.xclient.message_type == Intern("WM_PROTOCOLS") &&
                static_cast<unsigned long>(e.xclient.data.l[0]) == Intern("WM_DELETE_WINDOW"))
                loop.PostInput({h, wm::SysCommand, sc::Close, 0});
            break;
        default:
            break;
    }
}

void X11Backend::Forget(unsigned long xid) {
    m_windows.erase(xid);
    if (m_clipboard) m_clipboard->Forget(xid);
}

X11Clipboard& X11Backend::Clipboard() {
    if (!m_clipboard)
        m_clipboard = std::make_unique<X11Clipboard>(m_display, [](WindowHandle window) {
            MessageLoop::Instance().PostInput({window, wm::ClipboardText, 0, 0});
        });
    return *m_clipboard;
}

void X11Backend::SetClipboardText(WindowHandle /*window*/, const std::wstring& text) {
    Clipboard().Copy(text, m_lastInputTime);
    XFlush(m_display);
}

void X11Backend::RequestClipboardText(WindowHandle window) {
    for (const auto& [xid, ours] : m_windows)
        if (ours.first == window) {
            Clipboard().Request(xid, window, m_lastInputTime, Now());
            XFlush(m_display);
            return;
        }
}

std::optional<std::wstring> X11Backend::TakeClipboardText(WindowHandle window) {
    return m_clipboard ? m_clipboard->Take(window) : std::nullopt;
}

bool X11Backend::WaitReadable(std::optional<uint64_t> timeoutMs) {
    XFlush(m_display);
    std::vector<pollfd> fds{{ConnectionNumber(m_display), POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
    int timeout = timeoutMs ? static_cast<int>(std::min<uint64_t>(*timeoutMs, 0x7FFFFFFF)) : -1;
    // Input already queued by Xlib is taken at once.
    if (XPending(m_display) > 0) timeout = 0;
    a11y::PreparePoll(fds, timeout);
    const int ready = poll(fds.data(), fds.size(), timeout);
    a11y::DispatchPoll(fds, 2);
    return ready > 0 || XPending(m_display) > 0;
}

void X11Backend::Wait(MessageLoop& loop, std::optional<uint64_t> timeoutMs) {
    // A paste that runs has its own bound.
    if (std::optional<uint64_t> deadline = m_clipboard ? m_clipboard->Deadline() : std::nullopt) {
        const uint64_t now = Now(), left = *deadline > now ? *deadline - now : 0;
        timeoutMs = timeoutMs ? std::min(*timeoutMs, left) : left;
    }
    if (WaitReadable(timeoutMs)) {
        uint64_t drained = 0;
        while (read(m_wakeFd, &drained, sizeof drained) > 0) {
        }
        while (XPending(m_display) > 0) {
            XEvent e;
            XNextEvent(m_display, &e);
            if (XFilterEvent(&e, None)) continue;  // taken by the input method
            if (m_clipboard && m_clipboard->Handle(e)) continue;
            Translate(loop, e);
        }
    }
    if (m_clipboard) m_clipboard->Expire(Now());
}

void X11Backend::Wake() {
    const uint64_t one = 1;
    // The counter only saturates when nobody reads it, and then a wake-up is pending anyway.
    [[maybe_unused]] ssize_t n = write(m_wakeFd, &one, sizeof one);
}

uint64_t X11Backend::Now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

Rect X11Backend::WorkArea(const Rect& near) {
    const Point centre{(near.left + near.right) / 2, (near.top + near.bottom) / 2};
    const std::vector<Rect> monitors = Monitors(m_display);
    Rect monitor = monitors.front();
    for (const Rect& m : monitors)
        if (m.Contains(centre)) monitor = m;
    // The desktop's panels are outside the area it publishes on the root window.
    ::Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Rect usable = monitor;
    if (XGetWindowProperty(m_display, DefaultRootWindow(m_display), Intern("_NET_WORKAREA"), 0, 4, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data && format == 32 && count >= 4) {
        const auto* v = reinterpret_cast<const long*>(data);
        const Rect work{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[0] + v[2]),
                        static_cast<int>(v[1] + v[3])};
        if (Rect r = Intersect(monitor, work); !r.Empty()) usable = r;
    }
    if (data) XFree(data);
    return usable;
}

}  // namespace toolkit
