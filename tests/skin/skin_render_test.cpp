// The skin drawn at twice the scale, as on a 192 dpi screen: twice the
// pixels, with text and pictures drawn at that size rather than enlarged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/Resources.h"
#include "toolkit/container.h"
#include "toolkit/control.h"
#include "toolkit/label.h"
#include "toolkit/layout_builder.h"
#include "toolkit/offscreen.h"
#include "toolkit/paint_manager.h"
#include "toolkit/skin_archive.h"
#include "ui/SequenceControls.h"
#include "utils/Text.h"

namespace {

using toolkit::Rect;

// Grey levels of a surface, one per pixel.
struct Grey {
    int width = 0, height = 0;
    std::vector<double> v;
    double At(int x, int y) const { return v[static_cast<size_t>(y) * width + x]; }
};

Grey Crop(const toolkit::Surface* s, Rect r) {
    Grey g{r.Width(), r.Height(), {}};
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const uint32_t p = s->Pixel(x, y);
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
Rect Ink(const toolkit::Surface* s, Rect r) {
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
    ASSERT_EQ(one->PixelWidth(), 600);
    ASSERT_EQ(one->PixelHeight(), 400);
    ASSERT_EQ(two->PixelWidth(), 1200);
    ASSERT_EQ(two->PixelHeight(), 800);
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

namespace {

// Relative luminance and contrast ratio as the accessibility guidelines define them.
double Luminance(uint32_t rgb) {
    auto channel = [](uint32_t c) {
        const double v = c / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel((rgb >> 16) & 0xFF) + 0.7152 * channel((rgb >> 8) & 0xFF) +
           0.0722 * channel(rgb & 0xFF);
}

double Contrast(uint32_t a, uint32_t b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colours that make up at least a fiftieth of `r` each (a gradient gives
// several), as drawn.
std::vector<uint32_t> Backgrounds(const toolkit::Surface* s, Rect r) {
    r = {std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, s->PixelWidth()),
         std::min(r.bottom, s->PixelHeight())};
    std::map<uint32_t, int> counts;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) ++counts[s->Pixel(x, y) & 0xFFFFFF];
    std::vector<uint32_t> out;
    for (const auto& [colour, n] : counts)
        if (n * 50 >= r.Width() * r.Height()) out.push_back(colour);
    return out;
}

// Every control of `root` whose page is the one shown, with its own
// visibility left aside (a hint the window shows later counts too).
void ShownControls(toolkit::Control* control, std::vector<toolkit::Control*>& out) {
    out.push_back(control);
    auto* container = dynamic_cast<toolkit::Container*>(control);
    if (!container) return;
    const auto* tab = dynamic_cast<toolkit::TabLayout*>(container);
    for (size_t i = 0; i < container->GetCount(); ++i)
        if (!tab || static_cast<int>(i) == tab->GetCurSel()) ShownControls(container->GetItemAt(i), out);
}

std::string Hex(uint32_t rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "%06X", rgb & 0xFFFFFF);
    return text;
}

}  // namespace

// Each page of each tab of every window in turn (the other tabs on their
// first), with the controls shown there: `visit(manager, tab, page, controls)`,
// `tab` null for the pages as the window opens.
template <typename Visit>
void ForEveryPageOfEveryWindow(Visit visit) {
    const auto skin =
        toolkit::SkinArchive::FromMemory(std::as_bytes(Platform::FindResourceBytes("ZIPRES", 147)));
    ASSERT_TRUE(skin);
    for (const wchar_t* layout : {L"mainWnd.xml", L"MessageBox1Wnd.xml", L"MessageBox2Wnd.xml",
                                  L"NetworkTipWnd.xml", L"exitTipWnd.xml", L"InstalledPathTipWnd.xml"}) {
        SCOPED_TRACE(std::string(layout, layout + std::wcslen(layout)));
        toolkit::PaintManager manager;
        manager.SetArchive(skin);
        toolkit::BuildOptions options;
        options.factory = CreateSequenceControl;
        const auto xml = skin->ReadLayout(layout);
        ASSERT_TRUE(xml);
        manager.AttachRoot(toolkit::BuildLayout(*xml, manager, options));
        std::vector<toolkit::TabLayout*> tabs;
        manager.GetRoot()->FindControl([&](toolkit::Control* c) {
            if (auto* tab = dynamic_cast<toolkit::TabLayout*>(c)) tabs.push_back(tab);
            return false;
        });
        std::vector<std::pair<toolkit::TabLayout*, int>> views{{nullptr, 0}};
        for (toolkit::TabLayout* tab : tabs)
            for (size_t page = 1; page < tab->GetCount(); ++page)
                views.emplace_back(tab, static_cast<int>(page));
        for (const auto& [tab, page] : views) {
            for (toolkit::TabLayout* each : tabs) each->SelectItem(each == tab ? page : 0, false);
            std::vector<toolkit::Control*> controls;
            ShownControls(manager.GetRoot(), controls);
            visit(manager, tab, page, controls);
        }
    }
}

// Every text of every window, on every page, is readable: its colour has at
// least 4.5:1 against each colour of the background it is drawn on (measured
// with the text taken away, so only the background is left).
TEST(SkinRendering, EveryTextMeetsTheContrastMinimum) {
    int checked = 0;
    ForEveryPageOfEveryWindow([&](toolkit::PaintManager& manager, toolkit::TabLayout* tab, int page,
                                  const std::vector<toolkit::Control*>& controls) {
        for (toolkit::Control* c : controls) {
            auto* label = dynamic_cast<toolkit::Label*>(c);
            // A picture without words keeps the default black it never uses.
            if (!label || !c->IsEnabled() ||
                (c->GetText().empty() && c->GetTextId().empty() && label->GetTextColor() == 0xFF000000))
                continue;
            const std::wstring text = c->GetText();
            const bool visible = c->IsVisible();
            c->SetText(L"");
            c->SetVisible(true);
            manager.TakeDirty();
            const toolkit::SurfacePtr drawn = toolkit::RenderWindow(manager, 1);
            // Where the text goes: the middle of its box, away from outlines and corners.
            const Rect pos = c->GetPos();
            const Rect padding = label->GetTextPadding();
            const Rect box{pos.left + padding.left, pos.top + padding.top, pos.right - padding.right,
                           pos.bottom - padding.bottom};
            const Rect band{box.left + box.Width() / 10, box.top + box.Height() / 4,
                            box.right - box.Width() / 10, box.bottom - box.Height() / 4};
            const uint32_t colour = label->GetTextColor() & 0xFFFFFF;
            for (uint32_t background : Backgrounds(drawn.get(), band))
                EXPECT_GE(Contrast(colour, background), 4.5)
                    << (tab ? Utils::ToNarrow(tab->GetName(), 65001) : "") << " page " << page << ", "
                    << std::string(c->GetName().begin(), c->GetName().end()) << " \""
                    << Utils::ToNarrow(text, 65001) << "\": #" << Hex(colour) << " on #" << Hex(background);
            c->SetText(text);
            c->SetVisible(visible);
            ++checked;
        }
    });
    EXPECT_GT(checked, 20);
}

// Every control the keyboard can reach shows where the keyboard is: focused,
// it is drawn with a ring whose pixels stand out at least 3:1 from what is
// under them, enough of them to go round the control (its two sides and, on
// a wide control, a stretch of the top and bottom), on every page of every
// window.
TEST(SkinRendering, EveryFocusRingStandsOut) {
    int checked = 0;
    ForEveryPageOfEveryWindow([&](toolkit::PaintManager& manager, toolkit::TabLayout* tab, int page,
                                  const std::vector<toolkit::Control*>& controls) {
        for (toolkit::Control* c : controls) {
            if (!c->IsFocusable() || !c->IsEnabled() || !toolkit::IsControlShown(c)) continue;
            const std::string name = std::string(c->GetName().begin(), c->GetName().end()) + " on " +
                                     (tab ? Utils::ToNarrow(tab->GetName(), 65001) : "") + " page " +
                                     std::to_string(page);
            manager.SetFocus(nullptr);
            const toolkit::SurfacePtr plain = toolkit::RenderWindow(manager, 1);
            manager.SetFocus(c);
            ASSERT_EQ(manager.GetFocus(), c) << name;
            const toolkit::SurfacePtr ringed = toolkit::RenderWindow(manager, 1);
            const Rect r = c->GetPos();
            int standsOut = 0;
            for (int y = std::max(0, r.top); y < std::min(r.bottom, plain->PixelHeight()); ++y)
                for (int x = std::max(0, r.left); x < std::min(r.right, plain->PixelWidth()); ++x) {
                    const auto at = [&](const toolkit::Surface& s) { return s.Pixel(x, y); };
                    if (Contrast(at(*plain), at(*ringed)) >= 3.0) ++standsOut;
                }
            const int needed = 2 * (r.Height() + std::min(r.Width(), 2 * r.Height()));
            EXPECT_GE(standsOut, needed) << name;
            ++checked;
        }
    });
    EXPECT_GE(checked, 15);
}
