// The build's drawing engine. Its painters, text metrics and picture decoder
// belong together: a text is measured by the engine that draws it.
#include "toolkit/cairo_painter.h"
#include "toolkit/painter.h"

namespace toolkit {

const DrawingEngine& Drawing() { return CairoDrawing(); }

std::unique_ptr<Painter> Painter::Create(Surface& target) { return Drawing().CreatePainter(target); }

Size Painter::MeasureText(std::wstring_view text, const FontInfo& font, unsigned style, int maxWidth) {
    return Drawing().MeasureText(text, font, style, maxWidth);
}

std::vector<int> Painter::CaretStops(std::wstring_view text, const FontInfo& font) {
    return Drawing().CaretStops(text, font);
}

}  // namespace toolkit
