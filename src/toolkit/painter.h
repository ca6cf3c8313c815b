#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/geometry.h"
#include "toolkit/image_desc.h"
#include "toolkit/surface.h"
#include "toolkit/text_style.h"

namespace toolkit {

struct FontInfo {
    std::wstring name = L"微软雅黑";
    int size = 12;  // pixels
    bool bold = false;
    bool underline = false;
    bool italic = false;
};

// Draws onto one surface, in layout pixels (the surface's scale maps them to
// its pixels). Colours are 0xAARRGGBB; a colour with zero alpha draws
// nothing. Clips nest: every Push has its Pop. What was drawn is in the
// surface's pixels once the painter is gone.
class Painter {
public:
    virtual ~Painter() = default;

    virtual void FillRect(const Rect& rc, uint32_t argb) = 0;
    virtual void FillRoundRect(const Rect& rc, int rx, int ry, uint32_t argb) = 0;
    virtual void DrawBorder(const Rect& rc, int size, uint32_t argb, int rx, int ry) = 0;
    // Draws a decoded picture inside the control rectangle as the description
    // asks (dest, source, nine-patch corners, hole, tiling, fade).
    virtual void DrawImage(const Surface* image, const Rect& control, const ImageDesc& desc) = 0;
    virtual void DrawText(const Rect& rc, std::wstring_view text, const FontInfo& font, uint32_t argb,
                          unsigned style) = 0;
    // Makes everything inside the current clip transparent.
    virtual void Clear() = 0;

    virtual void PushClip(const Rect& rc) = 0;
    virtual void PushRoundClip(const Rect& rc, int rx, int ry) = 0;
    virtual void PopClip() = 0;

    // A painter for `target`, from the drawing engine of this build.
    static std::unique_ptr<Painter> Create(Surface& target);

    // Width and height of a text in a font; multi-line texts wrap at maxWidth
    // when it is positive.
    static Size MeasureText(std::wstring_view text, const FontInfo& font, unsigned style, int maxWidth = 0);

    // The x of every caret position in a one-line text (size + 1 of them,
    // the first 0), as drawn in the font. Clicks are placed by them too.
    static std::vector<int> CaretStops(std::wstring_view text, const FontInfo& font);
};

// What one way of drawing offers the toolkit: painters, the text metrics
// they draw by, and the picture format of the skin. Each build has exactly
// one, chosen where the build's platform is known (drawing.cpp).
class DrawingEngine {
public:
    virtual ~DrawingEngine() = default;
    virtual std::unique_ptr<Painter> CreatePainter(Surface& target) const = 0;
    virtual Size MeasureText(std::wstring_view text, const FontInfo& font, unsigned style,
                             int maxWidth) const = 0;
    virtual std::vector<int> CaretStops(std::wstring_view text, const FontInfo& font) const = 0;
    // Premultiplied pixels of a PNG at scale 1; null when it cannot be decoded.
    virtual SurfacePtr DecodePng(std::span<const uint8_t> bytes) const = 0;
    // The surface's pixels as a PNG; empty when it could not be encoded.
    virtual std::string EncodePng(const Surface& surface) const = 0;
};

const DrawingEngine& Drawing();

}  // namespace toolkit
