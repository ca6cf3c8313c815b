/*
 * Turns the "shadow..." attributes of a layout's root into clamped shadow settings, and draws that
 * shadow into its own surface. The margins say how far the shadow reaches past each window edge
 * and so give the surface's size. Rendering measures, for each pixel, its distance outside the
 * window's rounded outline moved by the offset, and fades the colour's alpha over the shadow size
 * by a power curve. Pixels are stored premultiplied.
 */
#include "toolkit/shadow.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "toolkit/paint_manager.h"
#include "toolkit/text.h"

namespace toolkit {

std::optional<Shadow> Shadow::FromWindow(const WindowInfo& info) {
    auto text = [&](const wchar_t* name) {
        const std::wstring* v = info.Attribute(name);
        return v ? *v : std::wstring();
    };
    // Without a true "showshadow" the other attributes are not read.
    if (!IsTrue(text(L"showshadow"))) return std::nullopt;
    Shadow s;
    // A shadow wider than a few dozen pixels is a damaged layout, not a look.
    s.size = std::clamp(ToInt(text(L"shadowsize")), 0, 64);
    s.sharpness = std::clamp(ToInt(text(L"shadowsharpness")), 0, 255);
    s.darkness = std::clamp(ToInt(text(L"shadowdarkness")), 0, 255);
    // A position needs two numbers; otherwise the offset stays (0, 0).
    if (auto v = ParseIntList(text(L"shadowposition"), 2))
        s.offset = {std::clamp((*v)[0], -64, 64), std::clamp((*v)[1], -64, 64)};
    // A colour that does not parse becomes 0, whose zero alpha makes every level 0, so nothing is
    // drawn.
    s.colour = ParseColour(text(L"shadowcolor")).value_or(0);
    // Checked after parsing, so an absent or zero size means no shadow at all.
    if (s.size == 0) return std::nullopt;
    return s;
}

// Worked example: size 10 and offset (3, 4) give left 7, top 6, right 13, bottom 14; an offset
// past the size leaves that side at 0.
Rect Shadow::Margins() const {
    return {std::max(0, size - offset.x), std::max(0, size - offset.y), std::max(0, size + offset.x),
            std::max(0, size + offset.y)};
}

SurfacePtr RenderShadow(const Shadow& shadow, Size body, Size roundCorner, int scale) {
    const Rect m = shadow.Margins();
    const int w = (body.cx + m.left + m.right) * scale, h = (body.cy + m.top + m.bottom) * scale;
    auto surface = std::make_unique<Surface>(w, h, scale);
    // The colour's alpha is scaled by darkness / 10 and capped at 1; alpha 128 with darkness 10
    // gives about 0.5, with darkness 20 it gives 1.
    const double alpha = std::clamp((shadow.colour >> 24) / 255.0 * shadow.darkness / 10.0, 0.0, 1.0);
    // Sharpness 20 gives 0.5, a slow fade; 0 is treated as 1 and gives 10, the fastest.
    const double falloff = 10.0 / std::max(1, shadow.sharpness);  // the exponent of the fade
    const double radius = std::min(roundCorner.cx, roundCorner.cy) / 2.0;
    // The outline the shadow follows, in layout pixels of the surface.
    const double left = m.left + shadow.offset.x, top = m.top + shadow.offset.y;
    const double cx = left + body.cx / 2.0, cy = top + body.cy / 2.0;
    // Half the sides of the outline's straight part, for the usual distance to a rounded box.
    const double hx = body.cx / 2.0 - radius, hy = body.cy / 2.0 - radius;
    // Straight under the body nothing shows, apart from its rounded corners.
    const double hiddenLeft = m.left + radius + 1, hiddenRight = m.left + body.cx - radius - 1;
    const double hiddenTop = m.top + radius + 1, hiddenBottom = m.top + body.cy - radius - 1;

    std::vector<uint8_t> levels(256);
    for (int i = 0; i < 256; ++i) levels[i] = static_cast<uint8_t>(std::lround(i * alpha));
    const uint32_t r = (shadow.colour >> 16) & 0xFF, g = (shadow.colour >> 8) & 0xFF,
                   b = shadow.colour & 0xFF;
    for (int py = 0; py < h; ++py) {
        uint32_t* row = surface->Row(py);
        const double y = (py + 0.5) / scale;
        const bool middleRow = y > hiddenTop && y < hiddenBottom;
        for (int px = 0; px < w; ++px) {
            const double x = (px + 0.5) / scale;
            if (middleRow && x > hiddenLeft && x < hiddenRight) continue;
            // Distance outside the rounded outline (negative inside).
            const double qx = std::abs(x - cx) - hx, qy = std::abs(y - cy) - hy;
            const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
            // d is the signed distance to the rounded outline; with size 10 and falloff 1, a pixel
            // 5 outside gets level 0.5.
            const double d = outside + std::min(std::max(qx, qy), 0.0) - radius;
            double level = d <= 0 ? 1.0 : d >= shadow.size ? 0.0 : std::pow(1.0 - d / shadow.size, falloff);
            // The table turns the fade level into the final alpha, the colour's strength included.
            const uint32_t a = levels[static_cast<size_t>(std::lround(level * 255))];
            // A pixel whose alpha rounds to 0 is left as the surface had it.
            if (a == 0) continue;
            // Premultiplied, as the surface keeps its pixels.
            row[px] = (a << 24) | ((r * a / 255) << 16) | ((g * a / 255) << 8) | (b * a / 255);
        }
    }
    return surface;
}

}  // namespace toolkit
