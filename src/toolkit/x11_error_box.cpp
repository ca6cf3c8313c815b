#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstdio>
#include <string>

#include "platform/CodePage.h"
#include "toolkit/painter.h"
#include "toolkit/x11_backend.h"
#include "toolkit/x11_window.h"

namespace toolkit {

// The toolkit's own message, shown when the skin itself is unusable: plain
// text and an OK button in a window of its own, closed by a click, Return or
// Escape. The text also goes to standard error for logs and for users
// without a desktop in front of them.
void X11Backend::ShowErrorBox(const std::wstring& text, const std::wstring& caption) {
    const std::string t = Platform::WideToUtf8(text), c = Platform::WideToUtf8(caption);
    std::fprintf(stderr, "%s: %s\n", c.c_str(), t.c_str());

    constexpr int kWidth = 380, kHeight = 150;
    constexpr Rect kButton{kWidth - 100, kHeight - 44, kWidth - 16, kHeight - 14};
    Surface surface(kWidth, kHeight);
    {
        // The desktop's ordinary sans-serif face at 10 points.
        const FontInfo font{L"Sans", 13};
        const std::unique_ptr<Painter> painter = Painter::Create(surface);
        painter->FillRect({0, 0, kWidth, kHeight}, 0xFFFFFFFF);
        painter->DrawText({16, 16, kWidth - 16, kHeight}, text, font, 0xFF1A1A1A, kTextWordBreak);
        painter->FillRect(kButton, 0xFFD9DEE6);
        painter->DrawText(kButton.Offset(0, 7), L"OK", font, 0xFF1A1A1A, kTextCenter | kTextSingleLine);
    }

    auto box = CreateNativeWindow(0, caption, WindowShape{{kWidth, kHeight}, {}, 1, std::nullopt});
    if (!box) return;
    auto& native = static_cast<X11Window&>(*box);
    ::Window xid = native.Id();
    native.Show(true);
    native.Present(surface, {0, 0, kWidth, kHeight});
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
                native.Present(surface, {0, 0, kWidth, kHeight});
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
