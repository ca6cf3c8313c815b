#pragma once

#include <optional>
#include <string_view>

namespace toolkit {

// The factor windows are drawn at on a desktop: GDK_SCALE when it holds a
// whole number, else the font resolution the desktop sets (Xft.dpi), else
// the display's own resolution, each read as a whole multiple of 96 dpi (so
// 192 dpi is 2), and always within 1 to 4: a setting of 0 or 50 would make
// the window vanish or far outgrow any screen.
int ChooseDesktopScale(std::optional<std::string_view> gdkScale, std::optional<std::string_view> xftDpi,
                       std::optional<double> displayDpi);

}  // namespace toolkit
