/*
 * Decodes PNG files with the toolkit and measures how far two pictures differ, counting only the
 * pixels that are fully opaque in the first.
 */
#include "common/png_compare.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "toolkit/image.h"

namespace lexivar::test {

toolkit::SurfacePtr ReadPng(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return toolkit::DecodePng(bytes);
}

double PngDifference(const std::filesystem::path& a, const std::filesystem::path& b) {
    auto sa = ReadPng(a), sb = ReadPng(b);
    if (!sa || !sb) return 1.0;
    const int w = sa->PixelWidth(), h = sa->PixelHeight();
    if (w != sb->PixelWidth() || h != sb->PixelHeight()) return 1.0;
    long counted = 0, differing = 0;
    for (int y = 0; y < h; ++y) {
        const uint32_t* ra = sa->Row(y);
        const uint32_t* rb = sb->Row(y);
        for (int x = 0; x < w; ++x) {
            // Only the alpha of `a` decides which pixels count; a pixel that is opaque in `a` but
            // not in `b` is still compared.
            if ((ra[x] >> 24) != 0xFF) continue;  // outside the rounded region
            ++counted;
            // The three colour bytes are checked one by one. Example: 100 against 107 differs by 7
            // and counts; 100 against 106 does not.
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
