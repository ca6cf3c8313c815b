#include "toolkit/x11_backend.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>
#include <cairo-xlib.h>
#include <langinfo.h>
#include <pango/pangocairo.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "platform/CodePage.h"
#include "toolkit/desktop_scale.h"
#include "toolkit/event.h"
#include "toolkit/image.h"
#include "toolkit/message_loop.h"
#include "toolkit/painter.h"
#include "toolkit/text.h"
#include "toolkit/window.h"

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

void TolerateVanishedWindows() {
    XErrorHandler previous = XSetErrorHandler(TolerateVanishedWindow);
    if (previous != TolerateVanishedWindow) g_defaultErrorHandler = previous;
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

// Text of an input method's callback: UTF-8 (the method's locale) or wide.
std::wstring PreeditText(const XIMText* text) {
    if (!text || text->length == 0) return {};
    if (text->encoding_is_wchar)
        return text->string.wide_char ? std::wstring(text->string.wide_char, text->length) : std::wstring();
    return text->string.multi_byte ? Platform::Utf8ToWide(text->string.multi_byte) : std::wstring();
}

// What a window is made of on the display.
struct Frame {
    bool translucent = false;  // an ARGB window with its shadow around it
    Rect margins;              // of the shadow, in screen pixels
    Visual* visual = nullptr;
    Colormap colormap = 0;  // made for an ARGB visual; 0 for the screen's own
};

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

class X11Window final : public NativeWindow {
public:
    // `frame` is the window with the shadow's margins when the desktop
    // composites, and `visual` the one it was made with.
    X11Window(X11Backend& backend, ::Window window, const WindowShape& shape, const Frame& frame)
        : m_backend(backend),
          m_display(backend.GetDisplay()),
          m_window(window),
          m_size(shape.size),
          m_scale(shape.scale),
          m_margins(frame.margins),
          m_visual(frame.visual),
          m_colormap(frame.colormap) {
        const Size round = shape.roundCorner;
        if (frame.translucent) {
            // The corners are see-through in the content itself; clicks on the
            // shadow go to whatever is beneath it.
            m_shadow = RenderShadow(*shape.shadow, {m_size.cx / m_scale, m_size.cy / m_scale},
                                    {round.cx / m_scale, round.cy / m_scale}, m_scale);
            ApplyShape(ShapeInput, round);
            const long extents[4] = {m_margins.left, m_margins.right, m_margins.top, m_margins.bottom};
            XChangeProperty(m_display, m_window, m_backend.Intern("_GTK_FRAME_EXTENTS"), XA_CARDINAL, 32,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(extents), 4);
        } else if (round.cx > 0 && round.cy > 0) {
            ApplyShape(ShapeBounding, round);
        }
    }
    ~X11Window() override {
        if (m_ic) XDestroyIC(m_ic);
        if (m_target) cairo_surface_destroy(m_target);
        m_backend.Forget(m_window);
        XDestroyWindow(m_display, m_window);
        if (m_colormap) XFreeColormap(m_display, m_colormap);
        XFlush(m_display);
    }

    void Show(bool show) override {
        m_shown = show;
        if (show)
            XMapRaised(m_display, m_window);
        else
            XWithdrawWindow(m_display, m_window, DefaultScreen(m_display));
        XFlush(m_display);
    }
    // Positions are the window's own, without the shadow around it.
    void Move(const Rect& rc) override {
        XMoveWindow(m_display, m_window, rc.left - m_margins.left, rc.top - m_margins.top);
        XFlush(m_display);
    }
    Rect GetRect() const override {
        int x = 0, y = 0;
        ::Window child = 0;
        XTranslateCoordinates(m_display, m_window, DefaultRootWindow(m_display), m_margins.left,
                              m_margins.top, &x, &y, &child);
        return {x, y, x + m_size.cx, y + m_size.cy};
    }
    void Present(cairo_surface_t* surface, const Rect& dirty) override {
        if (!m_target) {
            m_target = cairo_xlib_surface_create(m_display, m_window, m_visual,
                                                 m_size.cx + m_margins.left + m_margins.right,
                                                 m_size.cy + m_margins.top + m_margins.bottom);
            cairo_surface_set_device_scale(m_target, m_scale, m_scale);
        }
        cairo_surface_flush(surface);
        cairo_t* cr = cairo_create(m_target);
        // The content is in layout pixels; the shadow's margins are whole
        // layout pixels too.
        cairo_translate(cr, m_margins.left / m_scale, m_margins.top / m_scale);
        Rect area = dirty;
        if (m_frameDirty && m_shadow) {
            area = {-m_margins.left / m_scale, -m_margins.top / m_scale,
                    (m_size.cx + m_margins.right) / m_scale, (m_size.cy + m_margins.bottom) / m_scale};
            m_frameDirty = false;
        }
        cairo_rectangle(cr, area.left, area.top, area.Width(), area.Height());
        cairo_clip(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        if (m_shadow) {
            cairo_set_source_surface(cr, m_shadow.get(), -m_margins.left / m_scale, -m_margins.top / m_scale);
            cairo_paint(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        }
        cairo_set_source_surface(cr, surface, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(m_target);
        XFlush(m_display);
    }
    // The next frame paints the shadow too (the desktop lost the window's pixels).
    void MarkFrameDirty() { m_frameDirty = true; }
    // A point of the X window in layout pixels of the content.
    Point ToLayout(int x, int y) const {
        auto down = [this](int v) { return v >= 0 ? v / m_scale : -((-v + m_scale - 1) / m_scale); };
        return {down(x - m_margins.left), down(y - m_margins.top)};
    }
    // A window with an owner is its dialog: kept above it, and no entry of
    // its own in the taskbar or pager. Set before it is first mapped.
    void SetOwner(NativeWindow* owner) override {
        auto* o = dynamic_cast<X11Window*>(owner);
        if (!o) return;
        XSetTransientForHint(m_display, m_window, o->m_window);
        const ::Atom type = m_backend.Intern("_NET_WM_WINDOW_TYPE_DIALOG");
        XChangeProperty(m_display, m_window, m_backend.Intern("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&type), 1);
        const ::Atom state[] = {static_cast<::Atom>(m_backend.Intern("_NET_WM_STATE_SKIP_TASKBAR")),
                                static_cast<::Atom>(m_backend.Intern("_NET_WM_STATE_SKIP_PAGER"))};
        XChangeProperty(m_display, m_window, m_backend.Intern("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(state), 2);
    }
    void Minimize() override {
        XIconifyWindow(m_display, m_window, DefaultScreen(m_display));
        XFlush(m_display);
    }
    void Raise() override {
        XRaiseWindow(m_display, m_window);
        // A desktop that manages windows only brings one to the front when asked this way.
        SendToRoot(m_backend.Intern("_NET_ACTIVE_WINDOW"), {1, CurrentTime, 0, 0, 0});
    }
    void SetIcon(std::span<const uint8_t> png) override {
        auto decoded = DecodePng(png);
        if (!decoded) return;
        cairo_surface_flush(decoded.get());
        const int w = cairo_image_surface_get_width(decoded.get());
        const int h = cairo_image_surface_get_height(decoded.get());
        const int stride = cairo_image_surface_get_stride(decoded.get());
        const unsigned char* data = cairo_image_surface_get_data(decoded.get());
        // The property holds width, height and straight (not premultiplied)
        // ARGB pixels, one per long.
        std::vector<long> icon{w, h};
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
            for (int x = 0; x < w; ++x) {
                uint32_t p = row[x], a = p >> 24;
                if (a != 0 && a != 255) {
                    auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
                    p = (a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF);
                }
                icon.push_back(static_cast<long>(p));
            }
        }
        XChangeProperty(m_display, m_window, m_backend.Intern("_NET_WM_ICON"), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(icon.data()),
                        static_cast<int>(icon.size()));
        XFlush(m_display);
    }
    bool IsShown() const override { return m_shown; }
    unsigned long SystemId() const override { return m_window; }

    std::wstring GetComposition(size_t& caret) const override {
        caret = std::min(m_preeditCaret, m_preedit.size());
        return m_preedit;
    }

    void SetTextInputRect(const Rect& rc) override {
        // Only a method that draws its own text beside ours wants the place.
        if (!m_ic || !(m_style & XIMPreeditPosition) || rc == m_inputRect) return;
        m_inputRect = rc;
        // In pixels of the X window, which holds the shadow's margins too.
        XPoint spot{static_cast<short>(m_margins.left + rc.left * m_scale),
                    static_cast<short>(m_margins.top + rc.bottom * m_scale)};
        XVaNestedList list = XVaCreateNestedList(0, XNSpotLocation, &spot, nullptr);
        XSetICValues(m_ic, XNPreeditAttributes, list, nullptr);
        XFree(list);
    }

    ::Window Id() const { return m_window; }

    // Text arrives through the desktop's input method once the window has
    // the keyboard; it is made then, not at start-up, where opening it would
    // cost the first frame several milliseconds. The method draws what it
    // composes in our field when it can (its text comes through the
    // callbacks below), else at the caret's place, else where it likes.
    XIC InputContext(WindowHandle handle) {
        XIM im = m_backend.GetInputMethod();
        if (m_ic || !im) return m_ic;
        m_handle = handle;
        XIMStyles* styles = nullptr;
        if (XGetIMValues(im, XNQueryInputStyle, &styles, nullptr) != nullptr) styles = nullptr;
        auto offers = [&](XIMStyle style) {
            for (unsigned short i = 0; styles && i < styles->count_styles; ++i)
                if (styles->supported_styles[i] == style) return true;
            return false;
        };
        const XIMStyle preferred[] = {XIMPreeditCallbacks | XIMStatusNothing,
                                      XIMPreeditPosition | XIMStatusNothing,
                                      XIMPreeditNothing | XIMStatusNothing, XIMPreeditNone | XIMStatusNone};
        m_style = XIMPreeditNothing | XIMStatusNothing;
        for (XIMStyle style : preferred)
            if (offers(style)) {
                m_style = style;
                break;
            }
        if (styles) XFree(styles);
        XVaNestedList preedit = nullptr;
        XPoint spot{0, 0};
        if (m_style & XIMPreeditCallbacks) {
            const auto self = reinterpret_cast<XPointer>(this);
            m_callbacks[0] = {self, &PreeditStart};
            m_callbacks[1] = {self, &PreeditDone};
            m_callbacks[2] = {self, &PreeditDraw};
            m_callbacks[3] = {self, &PreeditCaret};
            preedit = XVaCreateNestedList(0, XNPreeditStartCallback, &m_callbacks[0], XNPreeditDoneCallback,
                                          &m_callbacks[1], XNPreeditDrawCallback, &m_callbacks[2],
                                          XNPreeditCaretCallback, &m_callbacks[3], nullptr);
        } else if (m_style & XIMPreeditPosition) {
            preedit = XVaCreateNestedList(0, XNSpotLocation, &spot, nullptr);
        }
        if (preedit) {
            m_ic = XCreateIC(im, XNInputStyle, m_style, XNClientWindow, m_window, XNFocusWindow, m_window,
                             XNPreeditAttributes, preedit, nullptr);
            XFree(preedit);
        } else {
            m_ic = XCreateIC(im, XNInputStyle, m_style, XNClientWindow, m_window, XNFocusWindow, m_window,
                             nullptr);
        }
        return m_ic;
    }
    XIC ExistingInputContext() const { return m_ic; }

    // The desktop moves the window while the button is held, as it does
    // with a title bar.
    void BeginMove(int rootX, int rootY) {
        XUngrabPointer(m_display, CurrentTime);
        SendToRoot(m_backend.Intern("_NET_WM_MOVERESIZE"), {rootX, rootY, 8 /* move */, Button1, 1});
    }

private:
    // The method composes: its text replaces part of what it showed before.
    static Bool PreeditStart(XIC, XPointer self, XPointer) {
        reinterpret_cast<X11Window*>(self)->SetPreedit({}, 0);
        return -1;  // no limit on its length
    }
    static Bool PreeditDone(XIC, XPointer self, XPointer) {
        reinterpret_cast<X11Window*>(self)->SetPreedit({}, 0);
        return True;
    }
    static Bool PreeditDraw(XIC, XPointer self, XPointer data) {
        auto* w = reinterpret_cast<X11Window*>(self);
        auto* d = reinterpret_cast<XIMPreeditDrawCallbackStruct*>(data);
        if (!d) return True;
        std::wstring text = w->m_preedit;
        const size_t first = std::min<size_t>(static_cast<size_t>(std::max(0, d->chg_first)), text.size());
        const size_t length =
            std::min<size_t>(static_cast<size_t>(std::max(0, d->chg_length)), text.size() - first);
        text.replace(first, length, PreeditText(d->text));
        w->SetPreedit(std::move(text), static_cast<size_t>(std::max(0, d->caret)));
        return True;
    }
    static Bool PreeditCaret(XIC, XPointer self, XPointer data) {
        auto* w = reinterpret_cast<X11Window*>(self);
        auto* d = reinterpret_cast<XIMPreeditCaretCallbackStruct*>(data);
        if (d && d->direction == XIMAbsolutePosition)
            w->SetPreedit(w->m_preedit, static_cast<size_t>(std::max(0, d->position)));
        return True;
    }
    void SetPreedit(std::wstring text, size_t caret) {
        if (text == m_preedit && caret == m_preeditCaret) return;
        m_preedit = std::move(text);
        m_preeditCaret = caret;
        MessageLoop::Instance().PostInput({m_handle, wm::Composition, 0, 0});
    }

    void SendToRoot(unsigned long type, std::array<long, 5> data) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = m_window;
        e.xclient.message_type = type;
        e.xclient.format = 32;
        for (size_t i = 0; i < data.size(); ++i) e.xclient.data.l[i] = data[i];
        XSendEvent(m_display, DefaultRootWindow(m_display), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &e);
        XFlush(m_display);
    }

    // The window region (or the part that takes input): a rounded
    // rectangle, set through the X shape extension row by row.
    void ApplyShape(int kind, Size round) {
        const int w = m_size.cx, h = m_size.cy;
        SurfacePtr mask(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
        cairo_t* cr = cairo_create(mask.get());
        Painter(cr).FillRoundRect({0, 0, w, h}, round.cx, round.cy, 0xFF000000);
        cairo_destroy(cr);
        cairo_surface_flush(mask.get());
        std::vector<XRectangle> rows;
        for (int y = 0; y < h; ++y) {
            auto* px = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(mask.get()) +
                                                         static_cast<ptrdiff_t>(y) *
                                                             cairo_image_surface_get_stride(mask.get()));
            int left = 0, right = w;
            while (left < w && (px[left] >> 24) < 128) ++left;
            while (right > left && (px[right - 1] >> 24) < 128) --right;
            if (right > left)
                rows.push_back({static_cast<short>(left), static_cast<short>(y),
                                static_cast<unsigned short>(right - left), 1});
        }
        XShapeCombineRectangles(m_display, m_window, kind, m_margins.left, m_margins.top, rows.data(),
                                static_cast<int>(rows.size()), ShapeSet, YXBanded);
    }

    X11Backend& m_backend;
    Display* m_display;
    ::Window m_window;
    Size m_size;  // without the shadow's margins
    int m_scale;
    Rect m_margins;
    Visual* m_visual;
    Colormap m_colormap;
    SurfacePtr m_shadow;  // only where the desktop composites
    bool m_frameDirty = true;
    cairo_surface_t* m_target = nullptr;
    XIC m_ic = nullptr;
    XIMStyle m_style = 0;
    XICCallback m_callbacks[4] = {};
    WindowHandle m_handle = 0;
    std::wstring m_preedit;
    size_t m_preeditCaret = 0;
    Rect m_inputRect;
    bool m_shown = false;
};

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

// Another process's window, found by class, title and owner, is mapped and
// activated. Every request here waits for the server's answer.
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
    // The window manager's list of managed windows, or the root's children without one.
    std::vector<unsigned long> windows =
        LongProperty(d, root, XInternAtom(d, "_NET_CLIENT_LIST", False), XA_WINDOW);
    if (windows.empty()) {
        ::Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(d, root, &rootReturn, &parent, &children, &count) && children)
            windows.assign(children, children + count);
        if (children) XFree(children);
    }
    ::Window found = 0;
    for (unsigned long w : windows) {
        XClassHint hint{};
        if (!XGetClassHint(d, w, &hint)) continue;
        const bool ours =
            hint.res_name && hint.res_class && resName == hint.res_name && resClass == hint.res_class;
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
        if (!ours || TextProperty(d, w, nameAtom, utf8) != title) continue;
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
    char resName[] = "lexivar-setup", resClass[] = "Lexivar";
    classHint->res_name = resName;
    classHint->res_class = resClass;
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
    pollfd fds[2] = {{ConnectionNumber(m_display), POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
    const int timeout = timeoutMs ? static_cast<int>(std::min<uint64_t>(*timeoutMs, 0x7FFFFFFF)) : -1;
    return poll(fds, 2, timeout) > 0;
}

void X11Backend::Wait(MessageLoop& loop, std::optional<uint64_t> timeoutMs) {
    // A paste that runs has its own bound.
    if (std::optional<uint64_t> deadline = m_clipboard ? m_clipboard->Deadline() : std::nullopt) {
        const uint64_t now = Now(), left = *deadline > now ? *deadline - now : 0;
        timeoutMs = timeoutMs ? std::min(*timeoutMs, left) : left;
    }
    if (XPending(m_display) > 0 || WaitReadable(timeoutMs)) {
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

// The toolkit's own message, shown when the skin itself is unusable: plain
// text and an OK button in a window of its own, closed by a click, Return or
// Escape. The text also goes to standard error for logs and for users
// without a desktop in front of them.
void X11Backend::ShowErrorBox(const std::wstring& text, const std::wstring& caption) {
    const std::string t = Platform::WideToUtf8(text), c = Platform::WideToUtf8(caption);
    std::fprintf(stderr, "%s: %s\n", c.c_str(), t.c_str());

    constexpr int kWidth = 380, kHeight = 150;
    constexpr Rect kButton{kWidth - 100, kHeight - 44, kWidth - 16, kHeight - 14};
    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight));
    cairo_t* cr = cairo_create(surface.get());
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("Sans 10");
    pango_layout_set_font_description(layout, font);
    pango_layout_set_width(layout, (kWidth - 32) * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_text(layout, t.c_str(), -1);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    cairo_move_to(cr, 16, 16);
    pango_cairo_show_layout(cr, layout);
    cairo_set_source_rgb(cr, 0.85, 0.87, 0.9);
    cairo_rectangle(cr, kButton.left, kButton.top, kButton.Width(), kButton.Height());
    cairo_fill(cr);
    pango_layout_set_width(layout, kButton.Width() * PANGO_SCALE);
    pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
    pango_layout_set_text(layout, "OK", -1);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    cairo_move_to(cr, kButton.left, kButton.top + 7);
    pango_cairo_show_layout(cr, layout);
    pango_font_description_free(font);
    g_object_unref(layout);
    cairo_destroy(cr);

    auto box = CreateNativeWindow(0, caption, WindowShape{{kWidth, kHeight}, {}, 1, std::nullopt});
    if (!box) return;
    auto& native = static_cast<X11Window&>(*box);
    ::Window xid = native.Id();
    native.Show(true);
    native.Present(surface.get(), {0, 0, kWidth, kHeight});
    for (bool open = true; open;) {
        XEvent e;
        // Only the box's own events: the other windows' stay queued for their loop.
        XIfEvent(
            m_display, &e,
            [](Display*, XEvent* ev, XPointer arg) -> Bool {
                return ev->xany.window == *reinterpret_cast<::Window*>(arg) ? True : False;
            },
            reinterpret_cast<XPointer>(&xid));
        switch (e.type) {
            case Expose:
                native.Present(surface.get(), {0, 0, kWidth, kHeight});
                break;
            case ButtonRelease:
                open = !kButton.Contains({e.xbutton.x, e.xbutton.y});
                break;
            case KeyPress: {
                const KeySym key = XLookupKeysym(&e.xkey, 0);
                open = key != XK_Return && key != XK_KP_Enter && key != XK_Escape;
                break;
            }
            case ClientMessage:
                open = static_cast<unsigned long>(e.xclient.data.l[0]) != Intern("WM_DELETE_WINDOW");
                break;
            default:
                break;
        }
    }
}

}  // namespace toolkit
