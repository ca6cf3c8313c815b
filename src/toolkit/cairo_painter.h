#pragma once
// Drawing with cairo, and text with Pango: the engine of the Linux build.
// Only this engine's own files see cairo or Pango; everything else goes
// through the Painter and DrawingEngine of painter.h.

#include "toolkit/painter.h"

namespace toolkit {

const DrawingEngine& CairoDrawing();

}  // namespace toolkit
