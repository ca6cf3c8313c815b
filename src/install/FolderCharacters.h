#pragma once
// Characters an installation folder may not hold. The package installer is
// started from the folder (its package lies there and is the program the
// command line names first, where a quote cannot be escaped) and writes the
// folder into the desktop entries it makes, where a line break starts a new
// entry line. Control characters have no business in a folder name either,
// and the user could not see them in the folder field.
#include <optional>
#include <string_view>

namespace Install {

enum class UnusableKind { Quote, LineBreak, Tab, Control };

struct UnusableCharacter {
    UnusableKind kind;
    wchar_t character;
};

// The first character of `folder` that an installation folder may not hold, or nothing.
std::optional<UnusableCharacter> FindUnusableCharacter(std::wstring_view folder);

}  // namespace Install
