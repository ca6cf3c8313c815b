#pragma once
// Shared by the cairo engine's files only (see cairo_painter.h).

#include <cairo.h>

#include "toolkit/surface.h"

namespace toolkit {

// Cairo's view of a surface's pixels: the same memory, the same layout
// (premultiplied ARGB32, rows of width * 4 bytes), so nothing is copied.
// Cairo only reads a picture it draws from, although it asks for writable
// memory. The caller destroys the view.
cairo_surface_t* CairoView(const Surface& surface);

}  // namespace toolkit
