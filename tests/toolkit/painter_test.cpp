// What the toolkit relies on from whichever drawing engine the build has:
// surfaces in layout pixels at their scale, nested clips, pictures by their
// layout size, PNG pixels as they are, and text metrics that agree with each
// other. The pixel tests of whole windows rest on these.
#include <gtest/gtest.h>

#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "toolkit/image.h"
#include "toolkit/offscreen.h"
#include "toolkit/painter.h"

using namespace toolkit;

namespace {

// Channel by channel within one step: engines may round a blend either way.
::testing::AssertionResult Near(uint32_t got, uint32_t want) {
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > 1)
            return ::testing::AssertionFailure() << std::hex << got << " is not " << want;
    return ::testing::AssertionSuccess();
}

std::span<const uint8_t> BytesOf(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

}  // namespace

TEST(Painter, DrawsInLayoutPixelsAtTheSurfaceScaleWithinNestedClips) {
    for (int scale : {1, 2, 3}) {
        SCOPED_TRACE(scale);
        Surface s(10 * scale, 10 * scale, scale);
        ASSERT_EQ(s.Width(), 10);
        {
            const auto p = Painter::Create(s);
            p->FillRect({0, 0, 10, 10}, 0xFF0000FF);
            p->PushClip({2, 2, 8, 8});
            p->FillRect({0, 0, 5, 10}, 0xFFFF0000);
            p->PushClip({3, 3, 4, 4});
            p->Clear();
            p->PopClip();
            p->PopClip();
            p->FillRect({9, 9, 10, 10}, 0x80FFFFFF);
            p->FillRect({0, 9, 1, 10}, 0x00FFFFFF);  // no alpha: nothing
        }
        // The first and the last surface pixel of a layout pixel.
        auto first = [&](int x, int y) { return s.Pixel(x * scale, y * scale); };
        auto last = [&](int x, int y) { return s.Pixel(x * scale + scale - 1, y * scale + scale - 1); };
        EXPECT_EQ(last(1, 5), 0xFF0000FFu);  // left of the outer clip
        EXPECT_EQ(first(2, 5), 0xFFFF0000u);
        EXPECT_EQ(last(4, 5), 0xFFFF0000u);
        EXPECT_EQ(first(5, 5), 0xFF0000FFu);
        EXPECT_EQ(last(4, 1), 0xFF0000FFu);  // above it
        EXPECT_EQ(first(3, 3), 0u);          // cleared inside the inner clip only
        EXPECT_EQ(last(3, 3), 0u);
        EXPECT_EQ(first(4, 3), 0xFFFF0000u);
        EXPECT_EQ(first(2, 3), 0xFFFF0000u);
        EXPECT_TRUE(Near(first(9, 9), 0xFF8080FFu));  // premultiplied white at half over blue
        EXPECT_EQ(first(0, 9), 0xFF0000FFu);
    }
}

TEST(Painter, DrawsPicturesByTheirLayoutSizeAndPixelForPixelAtTheirOwnScale) {
    // A 2x2 picture in layout pixels, from its twice-as-large version.
    Surface sharp(4, 4, 2);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) sharp.Row(y)[x] = (x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u | (x << 4 | y);
    ASSERT_EQ(sharp.Width(), 2);

    Surface same(8, 8, 2);
    Painter::Create(same)->DrawImage(&sharp, {1, 1, 3, 3}, ImageDesc{});
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(same.Pixel(2 + x, 2 + y), sharp.Pixel(x, y)) << x << "," << y;
    EXPECT_EQ(same.Pixel(1, 1), 0u);
    EXPECT_EQ(same.Pixel(6, 6), 0u);

    // At scale 1 it covers 2x2 pixels, and a fade makes it half as strong.
    Surface small(4, 4, 1);
    ImageDesc faded;
    faded.fade = 128;
    Painter::Create(small)->DrawImage(&sharp, {1, 1, 3, 3}, faded);
    EXPECT_EQ(small.Pixel(0, 0), 0u);
    EXPECT_EQ(small.Pixel(3, 3), 0u);
    for (int y = 1; y < 3; ++y)
        for (int x = 1; x < 3; ++x) {
            EXPECT_GE(small.Pixel(x, y) >> 24, 0x7Fu);
            EXPECT_LE(small.Pixel(x, y) >> 24, 0x81u);
        }
}

TEST(Painter, TextStaysInsideItsBoxInItsColour) {
    Surface s(80, 30);
    FontInfo font;
    font.size = 16;
    Painter::Create(s)->DrawText({10, 0, 40, 30}, L"WWWWWWWWWW", font, 0xFF000000,
                                 kTextSingleLine | kTextVCenter);
    int inked = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 80; ++x) {
            const uint32_t p = s.Pixel(x, y);
            if (p == 0) continue;
            ++inked;
            EXPECT_TRUE(x >= 10 && x < 40) << x;
            EXPECT_EQ(p & 0xFFFFFF, 0u);  // black, however covered
        }
    EXPECT_GT(inked, 30);
}

TEST(TextMetrics, CaretStopsAgreeWithTheMeasuredWidth) {
    FontInfo font;
    font.size = 14;
    for (const std::wstring text :
         {L"", L"Lexivar", L"a b", L"立即安装", L"简体 and English", L"x\U0001F600y"}) {
        SCOPED_TRACE(testing::PrintToString(text));
        const std::vector<int> stops = Painter::CaretStops(text, font);
        ASSERT_EQ(stops.size(), text.size() + 1);
        EXPECT_EQ(stops.front(), 0);
        for (size_t i = 1; i < stops.size(); ++i) EXPECT_GT(stops[i], stops[i - 1]) << i;
        const Size measured = Painter::MeasureText(text, font, kTextSingleLine);
        EXPECT_NEAR(stops.back(), measured.cx, 1);
        if (!text.empty()) {
            EXPECT_GT(measured.cy, font.size / 2);
        }
    }
    FontInfo large = font;
    large.size = 28;
    EXPECT_GT(Painter::MeasureText(L"Lexivar", large, kTextSingleLine).cx,
              Painter::MeasureText(L"Lexivar", font, kTextSingleLine).cx * 3 / 2);
    // A width wraps a text that may break into more lines, each within it.
    const Size one = Painter::MeasureText(L"install the product now", font, kTextWordBreak);
    const Size wrapped = Painter::MeasureText(L"install the product now", font, kTextWordBreak, one.cx / 2);
    EXPECT_LE(wrapped.cx, one.cx / 2);
    EXPECT_GE(wrapped.cy, one.cy * 2);
}

TEST(Png, KeepsPremultipliedPixelsBothWays) {
    Surface s(4, 1);
    s.Row(0)[0] = 0xFF102030;
    s.Row(0)[1] = 0x80402010;  // half-transparent, its colour premultiplied
    s.Row(0)[2] = 0;
    s.Row(0)[3] = 0xFFFFFFFF;
    const std::string png = EncodePng(s);
    const SurfacePtr back = DecodePng(BytesOf(png));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->PixelWidth(), 4);
    ASSERT_EQ(back->PixelHeight(), 1);
    EXPECT_EQ(back->Scale(), 1);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(back->Pixel(x, 0), s.Pixel(x, 0)) << x;

    EXPECT_FALSE(DecodePng(BytesOf(png.substr(0, png.size() / 2))));  // cut short
    EXPECT_FALSE(DecodePng(BytesOf("GIF89a not a png")));
}

TEST(Png, PictureWithoutAlphaIsOpaqueAndItsMaskColourBecomesTransparent) {
    // 2x1, colour type 2 (RGB, no alpha): #102030 and #FF00FF.
    static const uint8_t kRgb[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d,
                                   0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01,
                                   0x08, 0x02, 0x00, 0x00, 0x00, 0x7b, 0x40, 0xe8, 0xdd, 0x00, 0x00, 0x00,
                                   0x0f, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0x10, 0x50, 0x30, 0xf8,
                                   0xcf, 0xf0, 0x1f, 0x00, 0x05, 0xc3, 0x02, 0x5f, 0xe2, 0xe0, 0x2d, 0x12,
                                   0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    const SurfacePtr s = DecodePng(kRgb);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Pixel(0, 0), 0xFF102030u);
    EXPECT_EQ(s->Pixel(1, 0), 0xFFFF00FFu);
    ApplyMask(*s, 0xFF00FF);
    EXPECT_EQ(s->Pixel(0, 0), 0xFF102030u);
    EXPECT_EQ(s->Pixel(1, 0), 0u);
}
