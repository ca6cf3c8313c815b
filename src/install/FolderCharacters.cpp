#include "install/FolderCharacters.h"

#include <cstdint>

namespace Install {

std::optional<UnusableCharacter> FindUnusableCharacter(std::wstring_view folder) {
    for (const wchar_t c : folder) {
        const auto code = static_cast<uint32_t>(c);
        if (c == L'"') return UnusableCharacter{UnusableKind::Quote, c};
        // Besides the two of the C0 range, the line breaks Unicode knows.
        if (c == L'\n' || c == L'\r' || code == 0x85 || code == 0x2028 || code == 0x2029)
            return UnusableCharacter{UnusableKind::LineBreak, c};
        if (c == L'\t') return UnusableCharacter{UnusableKind::Tab, c};
        if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) return UnusableCharacter{UnusableKind::Control, c};
    }
    return std::nullopt;
}

}  // namespace Install
