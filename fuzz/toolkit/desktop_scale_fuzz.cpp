// The desktop's scale settings are text anyone can set (an environment
// variable, the X resources): whatever they hold, windows are drawn at a
// factor of 1 to 4.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "toolkit/desktop_scale.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 + sizeof(double)) return 0;
    // The first byte says which settings are present, the next eight are the
    // display's resolution, and the rest is split between the two texts.
    const uint8_t present = data[0];
    double dpi = 0;
    std::memcpy(&dpi, data + 1, sizeof dpi);
    const std::string_view rest(reinterpret_cast<const char*>(data + 1 + sizeof dpi), size - 1 - sizeof dpi);
    const size_t split = rest.find('\n');
    const std::string_view gdk = rest.substr(0, split);
    const std::string_view xft =
        split == std::string_view::npos ? std::string_view() : rest.substr(split + 1);
    const int scale = toolkit::ChooseDesktopScale((present & 1) ? std::optional(gdk) : std::nullopt,
                                                  (present & 2) ? std::optional(xft) : std::nullopt,
                                                  (present & 4) ? std::optional(dpi) : std::nullopt);
    if (scale < 1 || scale > 4) std::abort();
    return 0;
}
