#pragma once
// Putting a window's pixels on its X window. The drawing engine does it (on
// this build, cairo with its Xlib surfaces, which use the X server's render
// extension and shared memory where it has them), so the X11 backend itself
// needs no drawing library.

#include <X11/Xlib.h>

#include "toolkit/geometry.h"
#include "toolkit/surface.h"

namespace toolkit {

class X11Presenter final {
public:
    // `frame` is the whole X window in its pixels, shadow margins included.
    X11Presenter(Display* display, ::Window window, Visual* visual, Size frame, int scale);
    ~X11Presenter();
    X11Presenter(const X11Presenter&) = delete;
    X11Presenter& operator=(const X11Presenter&) = delete;

    // Replaces `area` of the window with the content, placed `margins` (screen
    // pixels) in from the window's corner, and with `shadow`, the size of the
    // whole window, beneath it when given. `area` is in layout pixels of the
    // content and may reach into the margins.
    void Present(const Surface& content, const Surface* shadow, const Rect& margins, const Rect& area);

private:
    Display* m_display;
    int m_scale;
    void* m_target;  // the engine's own handle on the window
};

}  // namespace toolkit
