#pragma once
// Desktop and application-menu entries (freedesktop.org desktop entries) for
// the installed product.
#include <filesystem>
#include <string>

namespace lexivar::package {

// The product's icon in the user's icon theme, and the class of its window,
// which the entries name so that desktops match the window to them.
inline constexpr const char* kIconName = "lexivar";
inline constexpr const char* kIconSize = "128x128";
inline constexpr const char* kIconInPackage = "share/icons/lexivar.png";
inline constexpr const char* kWindowClass = "Lexivar";

// $XDG_DESKTOP_DIR, else the desktop folder of the user's user-dirs.dirs,
// else ~/Desktop.
std::filesystem::path DesktopFolder();
std::filesystem::path ApplicationMenuFolder();
// "<data>/icons/hicolor/128x128/apps".
std::filesystem::path IconThemeFolder();

// The text of a desktop entry starting the product in folder.
std::string DesktopEntryText(const std::filesystem::path& folder);

// Writes the entry into dir (created when missing); false on failure.
bool WriteDesktopEntry(const std::filesystem::path& dir, const std::filesystem::path& folder,
                       std::filesystem::path& written);

}  // namespace lexivar::package
