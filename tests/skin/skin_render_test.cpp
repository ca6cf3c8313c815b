// The skin drawn at twice the scale, as on a 192 dpi screen: twice the
// pixels, with text and pictures drawn at that size rather than enlarged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/Resources.h"
#include "toolkit/control.h"
#include "toolkit/layout_builder.h"
#include "toolkit/offscreen.h"
#include "toolkit/paint_manager.h"
#include "toolkit/skin_archive.h"
#include "ui/SequenceControls.h"

namespace {

using toolkit::Rect;

// Grey levels of a surface, one per pixel.
struct Grey {
    int width = 0, height = 0;
    std::vector<double> v;
    double At(int x, int y) const { return v[static_cast<size_t>(y) * width + x]; }
};

Grey Crop(cairo_surface_t* s, Rect r) {
    cairo_surface_flush(s);
    Grey g{r.Width(), r.Height(), {}};
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const uint32_t p =
                reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) + y * stride)[x];
            g.v.push_back(0.299 * ((p >> 16) & 0xFF) + 0.587 * ((p >> 8) & 0xFF) + 0.114 * (p & 0xFF));
        }
    return g;
}

// The small picture enlarged to the size of the large one, by repeating
// pixels or by blending neighbours.
Grey Enlarge(const Grey& small, bool blend) {
    Grey big{small.width * 2, small.height * 2, {}};
    for (int y = 0; y < big.height; ++y)
        for (int x = 0; x < big.width; ++x) {
            if (!blend) {
                big.v.push_back(small.At(x / 2, y / 2));
                continue;
            }
            const double sx = std::clamp((x - 0.5) / 2, 0.0, small.width - 1.0);
            const double sy = std::clamp((y - 0.5) / 2, 0.0, small.height - 1.0);
            const int x0 = static_cast<int>(sx), y0 = static_cast<int>(sy);
            const int x1 = std::min(x0 + 1, small.width - 1), y1 = std::min(y0 + 1, small.height - 1);
            const double fx = sx - x0, fy = sy - y0;
            big.v.push_back((small.At(x0, y0) * (1 - fx) + small.At(x1, y0) * fx) * (1 - fy) +
                            (small.At(x0, y1) * (1 - fx) + small.At(x1, y1) * fx) * fy);
        }
    return big;
}

Grey Shrink(const Grey& big) {
    Grey small{big.width / 2, big.height / 2, {}};
    for (int y = 0; y < small.height; ++y)
        for (int x = 0; x < small.width; ++x)
            small.v.push_back((big.At(2 * x, 2 * y) + big.At(2 * x + 1, 2 * y) + big.At(2 * x, 2 * y + 1) +
                               big.At(2 * x + 1, 2 * y + 1)) /
                              4);
    return small;
}

// The part of `r` where something is drawn on its background (the grey most
// of it has), so that a comparison is not mostly empty space.
Rect Ink(cairo_surface_t* s, Rect r) {
    const Grey g = Crop(s, r);
    std::vector<double> sorted = g.v;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const double background = sorted[sorted.size() / 2];
    Rect ink{r.right, r.bottom, r.left, r.top};
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            if (std::abs(g.At(x, y) - background) > 40)
                ink = {std::min(ink.left, r.left + x), std::min(ink.top, r.top + y),
                       std::max(ink.right, r.left + x + 1), std::max(ink.bottom, r.top + y + 1)};
    return ink;
}

double MeanDifference(const Grey& a, const Grey& b) {
    double sum = 0;
    for (size_t i = 0; i < a.v.size(); ++i) sum += std::abs(a.v[i] - b.v[i]);
    return sum / static_cast<double>(a.v.size());
}

void CheckTwiceTheScaleIsDrawnNotEnlarged(const std::shared_ptr<toolkit::SkinArchive>& skin) {
    ASSERT_TRUE(skin);
    toolkit::SurfacePtr one, two;
    Rect title, logo;
    for (int scale : {1, 2}) {
        toolkit::PaintManager manager;
        manager.SetArchive(skin);
        toolkit::BuildOptions options;
        options.factory = CreateSequenceControl;
        manager.AttachRoot(toolkit::BuildLayout(*skin->ReadLayout(L"mainWnd.xml"), manager, options));
        manager.TakeDirty();
        manager.GetRoot()->FindControl([&](toolkit::Control* c) {
            if (c->GetText() == L"Lexivar") title = c->GetPos();
            if (c->GetBkImage() == L"res\\mainWnd\\logo.png") logo = c->GetPos();
            return false;
        });
        (scale == 1 ? one : two) = toolkit::RenderWindow(manager, scale);
    }
    ASSERT_EQ(cairo_image_surface_get_width(one.get()), 600);
    ASSERT_EQ(cairo_image_surface_get_height(one.get()), 400);
    ASSERT_EQ(cairo_image_surface_get_width(two.get()), 1200);
    ASSERT_EQ(cairo_image_surface_get_height(two.get()), 800);
    ASSERT_FALSE(title.Empty() || logo.Empty());

    for (const Rect& area : {title, logo}) {
        SCOPED_TRACE(area == title ? "the title's text" : "the logo");
        // (Inside the window's outline, which runs along the title's ends.)
        const Rect r = Ink(one.get(), area.Deflate({4, 0, 4, 0}));
        ASSERT_FALSE(r.Empty());
        const Grey small = Crop(one.get(), r);
        const Grey large = Crop(two.get(), {2 * r.left, 2 * r.top, 2 * r.right, 2 * r.bottom});
        // The same picture: shrunk back it is the small one...
        const double same = MeanDifference(Shrink(large), small);
        EXPECT_LT(same, 1.0);
        // ...but with detail that no enlargement of the small one has: each
        // is several times further from it than that.
        for (bool blend : {false, true})
            EXPECT_GT(MeanDifference(large, Enlarge(small, blend)), 3 * same + 0.5);
    }
}

}  // namespace

// Both ways of opening the skin: read whole, and as the linked skin the
// windows share, whose sharper pictures are read when first asked for.
TEST(SkinRendering, TwiceTheScaleIsDrawnNotEnlarged) {
    const auto bytes = std::as_bytes(Platform::FindResourceBytes("ZIPRES", 147));
    {
        SCOPED_TRACE("read whole");
        CheckTwiceTheScaleIsDrawnNotEnlarged(toolkit::SkinArchive::FromMemory(bytes));
    }
    {
        SCOPED_TRACE("the shared skin");
        CheckTwiceTheScaleIsDrawnNotEnlarged(toolkit::OpenSharedSkinArchive(bytes));
    }
}
