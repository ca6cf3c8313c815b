/*
 * Implements one native window on an X display. The X window is larger than the content by
 * m_margins, which hold the shadow, so Move, GetRect, ToLayout, SetTextInputRect and the shape all
 * shift by those margins, and layout coordinates are multiplied by m_scale. The constructor sets
 * the rounded shape (on input only for translucent frames, whose shadow it renders and whose
 * margins it publishes as _GTK_FRAME_EXTENTS). Drawing goes through an X11Presenter made on the
 * first Present. Text input uses an XIC made on the first InputContext call; with callback
 * preedit, the four static callbacks keep m_preedit and post a Composition message on each change.
 */
#include "toolkit/x11_window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <vector>

#include "platform/CodePage.h"
#include "toolkit/image.h"
#include "toolkit/message_loop.h"
#include "toolkit/painter.h"
#include "toolkit/shadow.h"
#include "toolkit/window.h"
#include "toolkit/x11_backend.h"

namespace toolkit {
namespace {

// Text of an input method's callback: UTF-8 (the method's locale) or wide.
std::wstring PreeditText(const XIMText* text) {
    // Empty for a null text or a zero length.
    if (!text || text->length == 0) return {};
    if (text->encoding_is_wchar)
        return text->string.wide_char ? std::wstring(text->string.wide_char, text->length) : std::wstring();
    return text->string.multi_byte ? Platform::Utf8ToWide(text->string.multi_byte) : std::wstring();
}

}  // namespace

X11Window::X11Window(X11Backend& backend, ::Window window, const WindowShape& shape, const Frame& frame)
    : m_backend(backend),
      m_display(backend.GetDisplay()),
      m_window(window),
      m_size(shape.size),
      m_scale(shape.scale),
      m_margins(frame.margins),
      m_visual(frame.visual),
      m_colormap(frame.colormap) {
    // The size and corner are screen pixels and are divided by m_scale for the shadow: an 800x600
    // window at scale 2 with 16x16 corners renders the shadow with 400x300 and 8x8 plus scale 2.
    const Size round = shape.roundCorner;
    if (frame.translucent) {
        // The corners are see-through in the content itself; clicks on the
        // shadow go to whatever is beneath it.
        m_shadow = RenderShadow(*shape.shadow, {m_size.cx / m_scale, m_size.cy / m_scale},
                                {round.cx / m_scale, round.cy / m_scale}, m_scale);
        // Only the input area is cut, so the whole X window, margins and shadow included, stays
        // visible.
        ApplyShape(ShapeInput, round);
        const long extents[4] = {m_margins.left, m_margins.right, m_margins.top, m_margins.bottom};
        XChangeProperty(m_display, m_window, m_backend.Intern("_GTK_FRAME_EXTENTS"), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(extents), 4);
    } else if (round.cx > 0 && round.cy > 0) {
        // Without translucency the bounding shape cuts the corners off the window itself; a zero
        // radius in either direction leaves it rectangular.
        ApplyShape(ShapeBounding, round);
    }
}

X11Window::~X11Window() {
    // The input context and the presenter go before the X window they are attached to.
    if (m_ic) XDestroyIC(m_ic);
    m_presenter.reset();
    // The backend forgets this X id before the window is destroyed.
    m_backend.Forget(m_window);
    XDestroyWindow(m_display, m_window);
    if (m_colormap) XFreeColormap(m_display, m_colormap);
    XFlush(m_display);
}

void X11Window::Show(bool show) {
    m_shown = show;
    if (show)
        XMapRaised(m_display, m_window);
    else
        XWithdrawWindow(m_display, m_window, DefaultScreen(m_display));
    XFlush(m_display);
}

void X11Window::Move(const Rect& rc) {
    // rc is the content rectangle, so the X window starts m_margins further up and left: content
    // at (100,50) with 20-pixel margins puts the X window at (80,30).
    XMoveWindow(m_display, m_window, rc.left - m_margins.left, rc.top - m_margins.top);
    XFlush(m_display);
}

Rect X11Window::GetRect() const {
    int x = 0, y = 0;
    ::Window child = 0;
    // Translating the content's corner within the window to the root gives its screen position
    // even when a window manager has reparented the window.
    XTranslateCoordinates(m_display, m_window, DefaultRootWindow(m_display), m_margins.left, m_margins.top,
                          &x, &y, &child);
    return {x, y, x + m_size.cx, y + m_size.cy};
}

void X11Window::Present(const Surface& surface, const Rect& dirty) {
    // The presenter covers the whole X window, margins included.
    if (!m_presenter)
        m_presenter = std::make_unique<X11Presenter>(
            m_display, m_window, m_visual,
            Size{m_size.cx + m_margins.left + m_margins.right, m_size.cy + m_margins.top + m_margins.bottom},
            m_scale);
    Rect area = dirty;
    // Once after the frame is marked dirty, the area grows to the content plus all margins in
    // layout pixels so the shadow is drawn: 20-pixel margins at scale 2 give a left edge of -10.
    if (m_frameDirty && m_shadow) {
        area = {-m_margins.left / m_scale, -m_margins.top / m_scale, (m_size.cx + m_margins.right) / m_scale,
                (m_size.cy + m_margins.bottom) / m_scale};
        m_frameDirty = false;
    }
    m_presenter->Present(surface, m_shadow.get(), m_margins, area);
}

Point X11Window::ToLayout(int x, int y) const {
    // Rounds toward negative infinity so points in the left or top margin map below zero: at scale
    // 2, -1 becomes -1 and -3 becomes -2.
    auto down = [this](int v) { return v >= 0 ? v / m_scale : -((-v + m_scale - 1) / m_scale); };
    return {down(x - m_margins.left), down(y - m_margins.top)};
}

void X11Window::SetOwner(NativeWindow* owner) {
    // An owner from another backend is ignored.
    auto* o = dynamic_cast<X11Window*>(owner);
    if (!o) return;
    // The transient hint names the owner; the dialog type and the two states mark the window as a
    // box that stays off the taskbar and pager.
    XSetTransientForHint(m_display, m_window, o->m_window);
    const ::Atom type = m_backend.Intern("_NET_WM_WINDOW_TYPE_DIALOG");
    XChangeProperty(m_display, m_window, m_backend.Intern("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&type), 1);
    const ::Atom state[] = {static_cast<::Atom>(m_backend.Intern("_NET_WM_STATE_SKIP_TASKBAR")),
                            static_cast<::Atom>(m_backend.Intern("_NET_WM_STATE_SKIP_PAGER"))};
    XChangeProperty(m_display, m_window, m_backend.Intern("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(state), 2);
}

void X11Window::Minimize() {
    XIconifyWindow(m_display, m_window, DefaultScreen(m_display));
    XFlush(m_display);
}

void X11Window::Raise() {
    XRaiseWindow(m_display, m_window);
    // A desktop that manages windows only brings one to the front when asked this way.
    SendToRoot(m_backend.Intern("_NET_ACTIVE_WINDOW"), {1, CurrentTime, 0, 0, 0});
}

void X11Window::SetIcon(std::span<const uint8_t> png) {
    auto decoded = DecodePng(png);
    if (!decoded) return;
    const int w = decoded->PixelWidth(), h = decoded->PixelHeight();
    // The property holds width, height and straight (not premultiplied)
    // ARGB pixels, one per long.
    std::vector<long> icon{w, h};
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = decoded->Row(y);
        for (int x = 0; x < w; ++x) {
            // Premultiplied colour is divided by alpha with rounding and capped at 255: alpha 128
            // and channel 64 give (64*255+64)/128 = 128; transparent and opaque pixels are kept as
            // they are.
            uint32_t p = row[x], a = p >> 24;
            if (a != 0 && a != 255) {
                auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
                p = (a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF);
            }
            // Format 32 data is passed to Xlib as longs, one per item whatever the size of long.
            icon.push_back(static_cast<long>(p));
        }
    }
    XChangeProperty(m_display, m_window, m_backend.Intern("_NET_WM_ICON"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(icon.data()), static_cast<int>(icon.size()));
    XFlush(m_display);
}

void X11Window::SetTitle(const std::wstring& title) {
    // Both names, as at creation: the old one for tools that read only it.
    std::string utf8 = Platform::WideToUtf8(title);
    char* list[] = {utf8.data()};
    XTextProperty name{};
    // The call returns Success or a positive count of characters it could not convert, and both
    // are accepted; negative values are errors.
    if (Xutf8TextListToTextProperty(m_display, list, 1, XStdICCTextStyle, &name) >= Success && name.value) {
        XSetWMName(m_display, m_window, &name);
        XSetWMIconName(m_display, m_window, &name);
        XFree(name.value);
    }
    // _NET_WM_NAME carries the UTF-8 as it is.
    XChangeProperty(m_display, m_window, m_backend.Intern("_NET_WM_NAME"), m_backend.Intern("UTF8_STRING"), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(utf8.data()),
                    static_cast<int>(utf8.size()));
    XFlush(m_display);
}

std::wstring X11Window::GetComposition(size_t& caret) const {
    // The caret is clamped to the text, since the callbacks store any position the method names.
    caret = std::min(m_preeditCaret, m_preedit.size());
    return m_preedit;
}

void X11Window::SetTextInputRect(const Rect& rc) {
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

XIC X11Window::InputContext(WindowHandle handle) {
    XIM im = m_backend.GetInputMethod();
    // The context is made once; with no input method it stays null.
    if (m_ic || !im) return m_ic;
    m_handle = handle;
    XIMStyles* styles = nullptr;
    // XGetIMValues returns the name of the first argument it failed on and null on success, so a
    // failure leaves no styles.
    if (XGetIMValues(im, XNQueryInputStyle, &styles, nullptr) != nullptr) styles = nullptr;
    auto offers = [&](XIMStyle style) {
        for (unsigned short i = 0; styles && i < styles->count_styles; ++i)
            if (styles->supported_styles[i] == style) return true;
        return false;
    };
    // In order of preference: drawing the composition ourselves through callbacks, then the
    // method's text at a spot, then elsewhere, then none.
    const XIMStyle preferred[] = {XIMPreeditCallbacks | XIMStatusNothing,
                                  XIMPreeditPosition | XIMStatusNothing, XIMPreeditNothing | XIMStatusNothing,
                                  XIMPreeditNone | XIMStatusNone};
    // The fallback when the method offers none of these or the query failed.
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
        // The callbacks carry this object's address, so the context must not outlive it; the
        // destructor destroys m_ic first.
        const auto self = reinterpret_cast<XPointer>(this);
        m_callbacks[0] = {self, &PreeditStart};
        m_callbacks[1] = {self, &PreeditDone};
        m_callbacks[2] = {self, &PreeditDraw};
        m_callbacks[3] = {self, &PreeditCaret};
        preedit = XVaCreateNestedList(0, XNPreeditStartCallback, &m_callbacks[0], XNPreeditDoneCallback,
                                      &m_callbacks[1], XNPreeditDrawCallback, &m_callbacks[2],
                                      XNPreeditCaretCallback, &m_callbacks[3], nullptr);
    } else if (m_style & XIMPreeditPosition) {
        // The spot-based style needs a spot at creation; SetTextInputRect moves it later.
        preedit = XVaCreateNestedList(0, XNSpotLocation, &spot, nullptr);
    }
    if (preedit) {
        m_ic = XCreateIC(im, XNInputStyle, m_style, XNClientWindow, m_window, XNFocusWindow, m_window,
                         XNPreeditAttributes, preedit, nullptr);
        XFree(preedit);
    } else {
        m_ic =
            XCreateIC(im, XNInputStyle, m_style, XNClientWindow, m_window, XNFocusWindow, m_window, nullptr);
    }
    return m_ic;
}

void X11Window::BeginMove(int rootX, int rootY) {
    // The grab from the button press is released so the window manager can take the pointer for
    // the move.
    XUngrabPointer(m_display, CurrentTime);
    // The data are the root position, action 8 (move), the button held and source 1 for an
    // ordinary application.
    SendToRoot(m_backend.Intern("_NET_WM_MOVERESIZE"), {rootX, rootY, 8 /* move */, Button1, 1});
}

Bool X11Window::PreeditStart(XIC, XPointer self, XPointer) {
    reinterpret_cast<X11Window*>(self)->SetPreedit({}, 0);
    return -1;  // no limit on its length
}

Bool X11Window::PreeditDone(XIC, XPointer self, XPointer) {
    reinterpret_cast<X11Window*>(self)->SetPreedit({}, 0);
    return True;
}

Bool X11Window::PreeditDraw(XIC, XPointer self, XPointer data) {
    auto* w = reinterpret_cast<X11Window*>(self);
    auto* d = reinterpret_cast<XIMPreeditDrawCallbackStruct*>(data);
    if (!d) return True;
    std::wstring text = w->m_preedit;
    // The changed range is clamped into the current text, so replace cannot throw: with "abc",
    // first 1 and length 5 replace "bc".
    const size_t first = std::min<size_t>(static_cast<size_t>(std::max(0, d->chg_first)), text.size());
    const size_t length =
        std::min<size_t>(static_cast<size_t>(std::max(0, d->chg_length)), text.size() - first);
    text.replace(first, length, PreeditText(d->text));
    // The caret is stored unclamped; GetComposition clamps it when read.
    w->SetPreedit(std::move(text), static_cast<size_t>(std::max(0, d->caret)));
    return True;
}

Bool X11Window::PreeditCaret(XIC, XPointer self, XPointer data) {
    auto* w = reinterpret_cast<X11Window*>(self);
    auto* d = reinterpret_cast<XIMPreeditCaretCallbackStruct*>(data);
    // Only absolute caret positions are followed; other directions leave the caret where it is.
    if (d && d->direction == XIMAbsolutePosition)
        w->SetPreedit(w->m_preedit, static_cast<size_t>(std::max(0, d->position)));
    return True;
}

void X11Window::SetPreedit(std::wstring text, size_t caret) {
    // An unchanged text and caret post nothing, so repeated callbacks do not flood the loop.
    if (text == m_preedit && caret == m_preeditCaret) return;
    m_preedit = std::move(text);
    m_preeditCaret = caret;
    // The message carries only the window and its type; the text and caret are read through
    // GetComposition.
    MessageLoop::Instance().PostInput({m_handle, wm::Composition, 0, 0});
}

void X11Window::SendToRoot(unsigned long type, std::array<long, 5> data) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = m_window;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    for (size_t i = 0; i < data.size(); ++i) e.xclient.data.l[i] = data[i];
    // Sent to the root with the substructure masks, the request reaches the window manager rather
    // than this window.
    XSendEvent(m_display, DefaultRootWindow(m_display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(m_display);
}

void X11Window::ApplyShape(int kind, Size round) {
    const int w = m_size.cx, h = m_size.cy;
    Surface mask(w, h);
    // The mask is the rounded content drawn opaque, with smoothed corners whose coverage is in the
    // alpha channel.
    Painter::Create(mask)->FillRoundRect({0, 0, w, h}, round.cx, round.cy, 0xFF000000);
    std::vector<XRectangle> rows;
    for (int y = 0; y < h; ++y) {
        const uint32_t* px = mask.Row(y);
        int left = 0, right = w;
        while (left < w && (px[left] >> 24) < 128) ++left;
        while (right > left && (px[right - 1] >> 24) < 128) --right;
        // Pixels at least half covered (alpha 128 or more) count, and each row keeps one span from
        // its first to its last such pixel; rows with none add nothing.
        if (right > left)
            rows.push_back({static_cast<short>(left), static_cast<short>(y),
                            static_cast<unsigned short>(right - left), 1});
    }
    // The spans are offset by the margins so the shape covers the content inside the larger X
    // window; rows one pixel high in rising y satisfy YXBanded.
    XShapeCombineRectangles(m_display, m_window, kind, m_margins.left, m_margins.top, rows.data(),
                            static_cast<int>(rows.size()), ShapeSet, YXBanded);
}

}  // namespace toolkit
