#pragma once

#include <cstdint>
#include <optional>

#include "toolkit/geometry.h"
#include "toolkit/surface.h"

namespace toolkit {

struct WindowInfo;

// The drop shadow a layout asks for around its window ("showshadow" and the
// "shadow..." attributes of its root), in layout pixels: the window's rounded
// outline moved by `offset`, dark at the edge with `colour` (its alpha made
// stronger or weaker by `darkness`, 10 keeping it), fading out over `size`
// pixels, sooner the higher `sharpness` is.
struct Shadow {
    int size = 0;
    int sharpness = 0;
    int darkness = 0;
    Point offset;
    uint32_t colour = 0;

    // Nothing when the layout shows no shadow (or one of no size).
    static std::optional<Shadow> FromWindow(const WindowInfo& info);
    // How far the shadow reaches beyond each edge of the window.
    Rect Margins() const;
};

// The shadow of a window of `body` size with `roundCorner` corners, drawn at
// `scale` into a surface the size of the window and its margins (with that
// device scale). Only the part that can show is drawn: beneath the body's
// middle the surface stays empty, the body covering it.
SurfacePtr RenderShadow(const Shadow& shadow, Size body, Size roundCorner, int scale);

}  // namespace toolkit
