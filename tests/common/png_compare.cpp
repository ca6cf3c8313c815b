#include "common/png_compare.h"

#include <cairo.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace lexivar::test {

double PngDifference(const std::filesystem::path& a, const std::filesystem::path& b) {
    auto load = [](const std::filesystem::path& p) {
        return std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>(
            cairo_image_surface_create_from_png(p.c_str()), cairo_surface_destroy);
    };
    auto sa = load(a), sb = load(b);
    if (cairo_surface_status(sa.get()) || cairo_surface_status(sb.get())) return 1.0;
    const int w = cairo_image_surface_get_width(sa.get()), h = cairo_image_surface_get_height(sa.get());
    if (w != cairo_image_surface_get_width(sb.get()) || h != cairo_image_surface_get_height(sb.get()))
        return 1.0;
    long counted = 0, differing = 0;
    for (int y = 0; y < h; ++y) {
        auto* ra = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(sa.get()) +
                                                     y * cairo_image_surface_get_stride(sa.get()));
        auto* rb = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(sb.get()) +
                                                     y * cairo_image_surface_get_stride(sb.get()));
        for (int x = 0; x < w; ++x) {
            if ((ra[x] >> 24) != 0xFF) continue;  // outside the rounded region
            ++counted;
            for (int shift = 0; shift < 24; shift += 8)
                if (std::abs(int((ra[x] >> shift) & 0xFF) - int((rb[x] >> shift) & 0xFF)) > 6) {
                    ++differing;
                    break;
                }
        }
    }
    return counted ? double(differing) / counted : 1.0;
}

}  // namespace lexivar::test
