// The cairo engine's half of the X11 backend: see x11_present.h.
#include <cairo-xlib.h>

#include "toolkit/cairo_painter.h"
#include "toolkit/cairo_view.h"
#include "toolkit/x11_present.h"

namespace toolkit {
namespace {

// Turns the opaque pointer kept in m_target back into the cairo surface it holds.
cairo_surface_t* Target(void* target) { return static_cast<cairo_surface_t*>(target); }

}  // namespace

// frame is in window pixels. The device scale makes later drawing use layout units, so at scale 2
// a 10 unit rect covers 20 pixels.
X11Presenter::X11Presenter(Display* display, ::Window window, Visual* visual, Size frame, int scale)
    : m_display(display),
      m_scale(scale),
      m_target(cairo_xlib_surface_create(display, window, visual, frame.cx, frame.cy)) {
    cairo_surface_set_device_scale(Target(m_target), scale, scale);
}

X11Presenter::~X11Presenter() { cairo_surface_destroy(Target(m_target)); }

void X11Presenter::Present(const Surface& content, const Surface* shadow, const Rect& margins,
                           const Rect& area) {
    cairo_t* cr = cairo_create(Target(m_target));
    // The content is in layout pixels; the shadow's margins are whole
    // layout pixels too.
    cairo_translate(cr, margins.left / m_scale, margins.top / m_scale);
    // Only area, in content coordinates, is repainted.
    cairo_rectangle(cr, area.left, area.top, area.Width(), area.Height());
    cairo_clip(cr);
    // SOURCE replaces the window's pixels instead of blending with them. With a shadow, the shadow
    // replaces them and the content is then blended OVER it; without one, the content replaces
    // them directly.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    if (shadow) {
        cairo_surface_t* s = CairoView(*shadow);
        // The shadow is placed back at the window's origin, undoing the margin translation.
        cairo_set_source_surface(cr, s, -margins.left / m_scale, -margins.top / m_scale);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_surface_destroy(s);
    }
    cairo_surface_t* c = CairoView(content);
    cairo_set_source_surface(cr, c, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(c);
    // Flushing cairo and then Xlib sends the drawing to the X server right away.
    cairo_surface_flush(Target(m_target));
    XFlush(m_display);
}

}  // namespace toolkit
