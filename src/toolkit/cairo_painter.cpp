/*
 * Implements the Painter and DrawingEngine interfaces on cairo, with Pango laying out the text.
 * Each cairo surface here is a view made by CairoView over a Surface's own pixel memory, so a
 * CairoPainter draws straight into its target and flushes it when destroyed. Drawing, measuring
 * and caret positions all build their text through MakeLayout; measuring runs on a per-thread 1x1
 * context. CairoDrawing hands out one static CairoEngine. Its PNG decoding gives cairo's pixel
 * buffer to a Surface, which destroys the cairo surface when it is released.
 */
#include "toolkit/cairo_painter.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/CodePage.h"
#include "toolkit/cairo_view.h"

namespace toolkit {
namespace {

// Lets unique_ptr release Pango objects through Pango's own free functions.
struct LayoutDeleter {
    void operator()(PangoLayout* l) const { g_object_unref(l); }
};
struct FontDescDeleter {
    void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
};

// The layouts name a Windows font; the CJK font we ship with stands in for it
// so that both scripts render with one consistent face.
std::string FamilyList(const std::wstring& name) {
    // An empty name falls back to a fixed first family. Pango reads the comma-separated list as
    // families to try in order.
    std::string family = Platform::WideToUtf8(name);
    if (family.empty()) family = "微软雅黑";
    return family + ",WenQuanYi Micro Hei,Noto Sans CJK SC,sans-serif";
}

// A CRLF pair becomes one newline and a lone CR becomes a newline, so "a\r\nb\rc" gives "a\nb\nc".
// With kTextSingleLine those newlines become spaces instead.
std::string PrepareText(std::wstring_view text, unsigned style) {
    std::wstring t;
    t.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') continue;
        wchar_t c = text[i] == L'\r' ? L'\n' : text[i];
        if (c == L'\n' && (style & kTextSingleLine)) c = L' ';
        t += c;
    }
    return Platform::WideToUtf8(t);
}

// width is in layout pixels. A width of 0 or less leaves the layout unbounded, so it neither wraps
// nor ellipsizes.
std::unique_ptr<PangoLayout, LayoutDeleter> MakeLayout(cairo_t* cr, std::wstring_view text,
                                                       const FontInfo& font, unsigned style, int width) {
    std::unique_ptr<PangoLayout, LayoutDeleter> layout(pango_cairo_create_layout(cr));
    std::unique_ptr<PangoFontDescription, FontDescDeleter> desc(pango_font_description_new());
    pango_font_description_set_family(desc.get(), FamilyList(font.name).c_str());
    // The size is absolute, in pixels, at least 1, and converted to Pango units of PANGO_SCALE per
    // pixel.
    pango_font_description_set_absolute_size(desc.get(), std::max(1, font.size) * PANGO_SCALE);
    pango_font_description_set_weight(desc.get(), font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(desc.get(), font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_layout_set_font_description(layout.get(), desc.get());
    std::string utf8 = PrepareText(text, style);
    pango_layout_set_text(layout.get(), utf8.c_str(), static_cast<int>(utf8.size()));
    if (font.underline) {
        // The layout takes its own reference to the attribute list, so dropping ours right after
        // does not free it.
        PangoAttrList* attrs = pango_attr_list_new();
        pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        pango_layout_set_attributes(layout.get(), attrs);
        pango_attr_list_unref(attrs);
    }
    if (style & kTextSingleLine) pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
    if (width > 0) {
        pango_layout_set_width(layout.get(), width * PANGO_SCALE);
        // Without word breaking a width would still make Pango wrap; an
        // ellipsis keeps such a text on its line instead.
        if (style & kTextWordBreak)
            pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
        else
            pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
    }
    // Centre beats right when both bits are set; with neither bit the text is left aligned.
    PangoAlignment align = (style & kTextCenter)  ? PANGO_ALIGN_CENTER
                           : (style & kTextRight) ? PANGO_ALIGN_RIGHT
                                                  : PANGO_ALIGN_LEFT;
    pango_layout_set_alignment(layout.get(), align);
    return layout;
}

cairo_t* MeasuringContext() {
    // One tiny surface per thread: measuring needs font metrics, not pixels.
    thread_local struct Holder {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        cairo_t* cr = cairo_create(surface);
        // Runs when the thread exits, destroying the context before the surface it draws on.
        ~Holder() {
            cairo_destroy(cr);
            cairo_surface_destroy(surface);
        }
    } holder;
    return holder.cr;
}

class CairoPainter final : public Painter {
public:
    // The painter owns both the view and its context and destroys each exactly once, which is why
    // copying is deleted.
    explicit CairoPainter(Surface& target) : m_target(CairoView(target)), m_cr(cairo_create(m_target)) {}
    ~CairoPainter() override {
        cairo_destroy(m_cr);
        // Flushing before the view is destroyed makes sure every drawn pixel has reached the
        // Surface's memory.
        cairo_surface_flush(m_target);
        cairo_surface_destroy(m_target);
    }
    CairoPainter(const CairoPainter&) = delete;
    CairoPainter& operator=(const CairoPainter&) = delete;

    void FillRect(const Rect& rc, uint32_t argb) override;
    void FillRoundRect(const Rect& rc, int rx, int ry, uint32_t argb) override;
    void DrawBorder(const Rect& rc, int size, uint32_t argb, int rx, int ry) override;
    void DrawImage(const Surface* image, const Rect& control, const ImageDesc& desc) override;
    void DrawText(const Rect& rc, std::wstring_view text, const FontInfo& font, uint32_t argb,
                  unsigned style) override;
    void Clear() override;
    void PushClip(const Rect& rc) override;
    void PushRoundClip(const Rect& rc, int rx, int ry) override;
    void PopClip() override;

    static void AddRoundRectPath(cairo_t* cr, const Rect& rc, int rx, int ry);

private:
    void SetColour(uint32_t argb);
    void DrawPart(cairo_surface_t* image, const Rect& src, const Rect& dst, const ImageDesc& desc);
    cairo_surface_t* m_target;
    cairo_t* m_cr;
};

void CairoPainter::SetColour(uint32_t argb) {
    // Channels are read from 0xAARRGGBB, so 0x80FF0000 is pure red at alpha 128/255.
    cairo_set_source_rgba(m_cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                          (argb & 0xFF) / 255.0, (argb >> 24) / 255.0);
}

// rx and ry are corner diameters, so rx 8 gives a 4 pixel radius. Each radius is capped at half
// the side, so a 10 wide rect with rx 30 gets 5. A radius of zero or less on either axis draws a
// plain rectangle.
void CairoPainter::AddRoundRectPath(cairo_t* cr, const Rect& rc, int rx, int ry) {
    double w = rc.Width(), h = rc.Height();
    double ax = std::min(rx / 2.0, w / 2.0), ay = std::min(ry / 2.0, h / 2.0);
    if (ax <= 0 || ay <= 0) {
        cairo_rectangle(cr, rc.left, rc.top, w, h);
        return;
    }
    cairo_new_sub_path(cr);
    // Each corner is a unit arc scaled into an ellipse. The save/restore keeps that scale off the
    // path already built and off any later drawing.
    auto corner = [&](double cx, double cy, double from, double to) {
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, ax, ay);
        cairo_arc(cr, 0, 0, 1, from, to);
        cairo_restore(cr);
    };
    const double pi = 3.14159265358979323846;
    // The corners run clockwise from the top right, so the arcs join into one outline that
    // close_path seals.
    corner(rc.right - ax, rc.top + ay, -pi / 2, 0);
    corner(rc.right - ax, rc.bottom - ay, 0, pi / 2);
    corner(rc.left + ax, rc.bottom - ay, pi / 2, pi);
    corner(rc.left + ax, rc.top + ay, pi, 3 * pi / 2);
    cairo_close_path(cr);
}

void CairoPainter::FillRect(const Rect& rc, uint32_t argb) {
    // A fully transparent colour or an empty rect draws nothing.
    if ((argb >> 24) == 0 || rc.Empty()) return;
    SetColour(argb);
    cairo_rectangle(m_cr, rc.left, rc.top, rc.Width(), rc.Height());
    cairo_fill(m_cr);
}

void CairoPainter::FillRoundRect(const Rect& rc, int rx, int ry, uint32_t argb) {
    if ((argb >> 24) == 0 || rc.Empty()) return;
    SetColour(argb);
    AddRoundRectPath(m_cr, rc, rx, ry);
    cairo_fill(m_cr);
}

void CairoPainter::DrawBorder(const Rect& rc, int size, uint32_t argb, int rx, int ry) {
    if (size <= 0 || (argb >> 24) == 0 || rc.Empty()) return;
    SetColour(argb);
    // The path is shrunk by size and shifted by half of it, so the stroke, centred on the path,
    // stays inside rc. Size 2 on 0..10 gives a path at 1..9 and ink over 0..10.
    cairo_set_line_width(m_cr, size);
    double half = size / 2.0;
    cairo_save(m_cr);
    cairo_translate(m_cr, half, half);
    AddRoundRectPath(m_cr, {rc.left, rc.top, rc.right - size, rc.bottom - size}, rx, ry);
    // The path is already stored in device coordinates, so restoring before the stroke drops the
    // translation without moving the path.
    cairo_restore(m_cr);
    cairo_stroke(m_cr);
}

void CairoPainter::Clear() {
    cairo_save(m_cr);
    // The CLEAR operator makes every pixel inside the current clip transparent, whatever the
    // source.
    cairo_set_operator(m_cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(m_cr);
    cairo_restore(m_cr);
}

void CairoPainter::PushClip(const Rect& rc) {
    // Each push saves the cairo state and PopClip restores it, so pushes and pops must pair up. A
    // new clip also intersects any clip already pushed.
    cairo_save(m_cr);
    cairo_rectangle(m_cr, rc.left, rc.top, rc.Width(), rc.Height());
    cairo_clip(m_cr);
}

void CairoPainter::PushRoundClip(const Rect& rc, int rx, int ry) {
    cairo_save(m_cr);
    AddRoundRectPath(m_cr, rc, rx, ry);
    cairo_clip(m_cr);
}

void CairoPainter::PopClip() { cairo_restore(m_cr); }

// Copies the src part of image into dst, stretched to fit, or repeated at its natural size along a
// tiled axis.
void CairoPainter::DrawPart(cairo_surface_t* image, const Rect& src, const Rect& dst, const ImageDesc& desc) {
    if (src.Empty() || dst.Empty()) return;
    cairo_surface_t* part =
        cairo_surface_create_for_rectangle(image, src.left, src.top, src.Width(), src.Height());
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(part);
    // For example, src 10 wide into dst 40 gives sx 4. The matrix maps user x to (x - dst.left) /
    // 4, so dst.left + 20 samples source x 5.
    double sx = desc.xtiled ? 1.0 : static_cast<double>(dst.Width()) / src.Width();
    double sy = desc.ytiled ? 1.0 : static_cast<double>(dst.Height()) / src.Height();
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, 1.0 / sx, 1.0 / sy);
    cairo_matrix_translate(&m, -dst.left, -dst.top);
    cairo_pattern_set_matrix(pattern, &m);
    // PAD repeats the edge pixels, so filtering does not fade a stretched part to transparent at
    // its borders.
    cairo_pattern_set_extend(pattern, (desc.xtiled || desc.ytiled) ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
    // Pixel for pixel only when the picture has the target's own scale.
    double imageScale = 1, targetScale = 1, unused = 1;
    cairo_surface_get_device_scale(image, &imageScale, &unused);
    cairo_surface_get_device_scale(cairo_get_target(m_cr), &targetScale, &unused);
    const bool exact = sx == 1.0 && sy == 1.0 && imageScale == targetScale;
    cairo_pattern_set_filter(pattern, exact ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    // Clipping to dst stops a repeating or padded pattern from filling past the part.
    cairo_save(m_cr);
    cairo_rectangle(m_cr, dst.left, dst.top, dst.Width(), dst.Height());
    cairo_clip(m_cr);
    cairo_set_source(m_cr, pattern);
    // fade is an alpha of 0..255 for the whole image; at 255 the extra alpha pass is skipped.
    if (desc.fade == 255)
        cairo_paint(m_cr);
    else
        cairo_paint_with_alpha(m_cr, desc.fade / 255.0);
    cairo_restore(m_cr);
    cairo_pattern_destroy(pattern);
    // part only refers into image, which stays alive until the caller destroys it.
    cairo_surface_destroy(part);
}

void CairoPainter::DrawImage(const Surface* picture, const Rect& control, const ImageDesc& desc) {
    // desc.source is in image pixels and is cut down to the image. desc.dest is relative to the
    // control's top-left corner.
    if (!picture || desc.fade == 0) return;
    Rect whole{0, 0, picture->Width(), picture->Height()};
    Rect src = desc.source ? desc.source->Intersect(whole) : whole;
    Rect dst = desc.dest ? desc.dest->Offset(control.left, control.top) : control;
    if (src.Empty() || dst.Empty()) return;
    const Rect& c = desc.corner;
    // Any positive corner selects nine-patch drawing. Corners that together are wider or taller
    // than the source fall back to a single stretched draw.
    bool nine = c.left > 0 || c.top > 0 || c.right > 0 || c.bottom > 0;
    cairo_surface_t* image = CairoView(*picture);
    if (!nine || c.left + c.right > src.Width() || c.top + c.bottom > src.Height()) {
        DrawPart(image, src, dst, desc);
        cairo_surface_destroy(image);
        return;
    }
    // Nine-patch: corners keep their size, edges stretch along one axis and
    // the centre along both (or is left out when the description has a hole).
    int sxs[4] = {src.left, src.left + c.left, src.right - c.right, src.right};
    int sys[4] = {src.top, src.top + c.top, src.bottom - c.bottom, src.bottom};
    int dxs[4] = {dst.left, dst.left + c.left, dst.right - c.right, dst.right};
    int dys[4] = {dst.top, dst.top + c.top, dst.bottom - c.bottom, dst.bottom};
    // When dst is narrower than both corners together, the two inner edges meet at the middle.
    // Corners of 4 and 4 into width 6 put both edges at left + 3, so each corner shrinks to 3
    // pixels and the middle column is empty.
    if (dxs[1] > dxs[2]) dxs[1] = dxs[2] = (dst.left + dst.right) / 2;
    if (dys[1] > dys[2]) dys[1] = dys[2] = (dst.top + dst.bottom) / 2;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            if (desc.hole && row == 1 && col == 1) continue;
            DrawPart(image, {sxs[col], sys[row], sxs[col + 1], sys[row + 1]},
                     {dxs[col], dys[row], dxs[col + 1], dys[row + 1]}, desc);
        }
    cairo_surface_destroy(image);
}

void CairoPainter::DrawText(const Rect& rc, std::wstring_view text, const FontInfo& font, uint32_t argb,
                            unsigned style) {
    if (text.empty() || rc.Empty() || (argb >> 24) == 0) return;
    // The layout width is the rect width, so text without kTextWordBreak is ellipsized at the
    // right edge instead of overflowing.
    auto layout = MakeLayout(m_cr, text, font, style, rc.Width());
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout.get(), &w, &h);
    double y = rc.top;
    // Placement uses the laid-out height: a 14 pixel layout in a 20 pixel rect with kTextVCenter
    // starts at top + 3. Text taller than the rect is centred and clipped at both edges.
    if (style & kTextVCenter)
        y = rc.top + (rc.Height() - h) / 2.0;
    else if (style & kTextBottom)
        y = rc.bottom - h;
    cairo_save(m_cr);
    cairo_rectangle(m_cr, rc.left, rc.top, rc.Width(), rc.Height());
    cairo_clip(m_cr);
    SetColour(argb);
    // y is truncated to a whole pixel before the layout is drawn.
    cairo_move_to(m_cr, rc.left, static_cast<int>(y));
    pango_cairo_show_layout(m_cr, layout.get());
    cairo_restore(m_cr);
}

// The ellipsis bit is dropped, and a width is passed only with kTextWordBreak. Single-line text
// therefore reports its full natural width, and wrapped text its height at maxWidth.
Size MeasureWithPango(std::wstring_view text, const FontInfo& font, unsigned style, int maxWidth) {
    auto layout = MakeLayout(MeasuringContext(), text, font, style & ~kTextEndEllipsis,
                             (style & kTextWordBreak) ? maxWidth : 0);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout.get(), &w, &h);
    return {w, h};
}

std::vector<int> CaretStopsWithPango(std::wstring_view text, const FontInfo& font) {
    // One layout for the whole text: each position is looked up by the byte
    // offset its character starts at in the UTF-8 the layout holds.
    const std::string utf8 = Platform::WideToUtf8(text);
    auto layout = MakeLayout(MeasuringContext(), L"", font, kTextSingleLine, 0);
    pango_layout_set_text(layout.get(), utf8.c_str(), static_cast<int>(utf8.size()));
    // The result always has text.size() + 1 entries, starting at 0 for the position before the
    // first character.
    std::vector<int> stops{0};
    stops.reserve(text.size() + 1);
    int offset = 0;
    for (wchar_t c : text) {
        const auto u = static_cast<uint32_t>(c);
        const bool invalid = u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF);  // written as U+FFFD
        // Counts UTF-8 bytes per character, so "aé€" gives offsets 1, 3 and 6.
        offset += u < 0x80 ? 1 : u < 0x800 ? 2 : (u < 0x10000 || invalid) ? 3 : 4;
        PangoRectangle pos;
        pango_layout_index_to_pos(layout.get(), offset, &pos);
        // Each stop is the pixel x at which the next character starts, kept no smaller than the
        // previous stop so the list never goes down.
        stops.push_back(std::max(stops.back(), PANGO_PIXELS(pos.x)));
    }
    return stops;
}

// Read cursor over the PNG bytes, passed to cairo's stream reader as its closure.
struct ByteReader {
    std::span<const uint8_t> bytes;
    size_t offset = 0;
};

cairo_status_t ReadBytes(void* closure, unsigned char* data, unsigned int length) {
    auto* r = static_cast<ByteReader*>(closure);
    // A request past the end fails the read instead of returning a short buffer.
    if (r->bytes.size() - r->offset < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, r->bytes.data() + r->offset, length);
    r->offset += length;
    return CAIRO_STATUS_SUCCESS;
}

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
    // Gathers cairo's PNG output into the string; this callback never reports failure.
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

class CairoEngine final : public DrawingEngine {
public:
    std::unique_ptr<Painter> CreatePainter(Surface& target) const override {
        return std::make_unique<CairoPainter>(target);
    }
    Size MeasureText(std::wstring_view text, const FontInfo& font, unsigned style,
                     int maxWidth) const override {
        return MeasureWithPango(text, font, style, maxWidth);
    }
    std::vector<int> CaretStops(std::wstring_view text, const FontInfo& font) const override {
        return CaretStopsWithPango(text, font);
    }

    // A failed or empty decode, any other pixel format, or rows with padding all give nullptr.
    SurfacePtr DecodePng(std::span<const uint8_t> bytes) const override {
        ByteReader reader{bytes};
        cairo_surface_t* decoded = cairo_image_surface_create_from_png_stream(ReadBytes, &reader);
        const cairo_format_t format = cairo_image_surface_get_format(decoded);
        const int w = cairo_image_surface_get_width(decoded), h = cairo_image_surface_get_height(decoded);
        // Cairo's rows of these formats are exactly the surface's, so the
        // decoded pixels are taken over as they are.
        if (cairo_surface_status(decoded) != CAIRO_STATUS_SUCCESS ||
            (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) || w < 1 || h < 1 ||
            cairo_image_surface_get_stride(decoded) != w * 4) {
            cairo_surface_destroy(decoded);
            return nullptr;
        }
        // Cairo must be flushed before its pixel data is touched directly.
        cairo_surface_flush(decoded);
        auto* pixels = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(decoded));
        // A picture without alpha leaves the top byte undefined: it is opaque.
        if (format == CAIRO_FORMAT_RGB24)
            for (size_t i = 0, n = static_cast<size_t>(w) * static_cast<size_t>(h); i < n; ++i)
                pixels[i] |= 0xFF000000u;
        // The Surface borrows cairo's buffer. The deleter receives decoded as its owner and
        // destroys it when the Surface is released.
        return std::make_unique<Surface>(
            w, h, pixels, [](void* owner) { cairo_surface_destroy(static_cast<cairo_surface_t*>(owner)); },
            decoded);
    }

    // An empty string means the encoding failed.
    std::string EncodePng(const Surface& surface) const override {
        cairo_surface_t* s = CairoView(surface);
        std::string out;
        if (cairo_surface_write_to_png_stream(s, AppendBytes, &out) != CAIRO_STATUS_SUCCESS) out.clear();
        cairo_surface_destroy(s);
        return out;
    }
};

}  // namespace

// One engine for the whole program, built on first use; it holds no state of its own.
const DrawingEngine& CairoDrawing() {
    static const CairoEngine engine;
    return engine;
}

cairo_surface_t* CairoView(const Surface& surface) {
    cairo_surface_t* s =
        cairo_image_surface_create_for_data(const_cast<unsigned char*>(surface.Bytes()), CAIRO_FORMAT_ARGB32,
                                            surface.PixelWidth(), surface.PixelHeight(), surface.Stride());
    // The device scale is copied, so on a scale 2 surface a 10 unit rect covers 20 pixels and
    // callers draw in layout units.
    cairo_surface_set_device_scale(s, surface.Scale(), surface.Scale());
    return s;
}

}  // namespace toolkit
