/*
 * Draws a paint manager's controls into surfaces and saves them as PNG. RenderWindow makes a new
 * surface of the full scaled size and marks the whole client area dirty. RepaintDirty then takes
 * the dirty rectangle, which runs any pending layout, and paints only inside it, clipped to the
 * window's rounded corners.
 */
#include "toolkit/offscreen.h"

#include <fstream>

#include "toolkit/paint_manager.h"
#include "toolkit/painter.h"

namespace toolkit {

Rect RepaintDirty(PaintManager& manager, Surface* backing) {
    Rect dirty = manager.TakeDirty();
    if (dirty.Empty() || !backing) return dirty;
    const std::unique_ptr<Painter> painter = Painter::Create(*backing);
    painter->PushClip(dirty);
    // Clear acts only within the dirty clip, so the backing keeps its old pixels everywhere else.
    painter->Clear();
    Size client = manager.GetClientSize();
    Size round = manager.GetWindowInfo().roundCorner;
    painter->PushRoundClip({0, 0, client.cx, client.cy}, round.cx, round.cy);
    manager.Paint(*painter, dirty);
    painter->PopClip();
    painter->PopClip();
    return dirty;
}

SurfacePtr RenderWindow(PaintManager& manager, int scale) {
    manager.SetScale(scale);
    // Clears earlier dirty state, so the full invalidation below is the only area painted.
    manager.TakeDirty();
    Size client = manager.GetClientSize();
    auto surface = std::make_unique<Surface>(client.cx * scale, client.cy * scale, scale);
    manager.Invalidate({0, 0, client.cx, client.cy});
    RepaintDirty(manager, surface.get());
    return surface;
}

std::string EncodePng(const Surface& surface) { return Drawing().EncodePng(surface); }

bool WritePng(const Surface* surface, const std::filesystem::path& path) {
    if (!surface) return false;
    const std::string png = EncodePng(*surface);
    if (png.empty()) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(png.data(), static_cast<std::streamsize>(png.size()));
    out.close();
    return static_cast<bool>(out);
}

}  // namespace toolkit
