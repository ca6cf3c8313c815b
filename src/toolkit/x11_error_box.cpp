#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <string>

#include "platform/CodePage.h"
#include "toolkit/image.h"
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
