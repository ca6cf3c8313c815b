#pragma once

#include <filesystem>
#include <string>

#include "toolkit/geometry.h"
#include "toolkit/surface.h"

namespace toolkit {

class PaintManager;

// Paints a whole window into a new surface the size of its client area at
// `scale` (which the manager draws its pictures for), with the window
// region's rounded corners left transparent.
SurfacePtr RenderWindow(PaintManager& manager, int scale = 1);
// Repaints only the dirty area of an existing backing surface; returns that area.
Rect RepaintDirty(PaintManager& manager, Surface* backing);
// The surface as PNG bytes (empty when it cannot be encoded), or as a file.
std::string EncodePng(const Surface& surface);
bool WritePng(const Surface* surface, const std::filesystem::path& path);

}  // namespace toolkit
