/*
 * Looks up interface texts in the loaded language table, falling back to their built-in wording.
 * Also fills named fields into text patterns and formats byte counts for display.
 */
#include "ui/UiTexts.h"

#include <cmath>
#include <cstdio>

#include "toolkit/language_texts.h"

std::wstring LocalText(const UiText& text) {
    // The table is keyed by the id's decimal digits, so kTipCaption is looked up as "201".
    std::optional<std::wstring> found = toolkit::FindLanguageText(std::to_wstring(text.id));
    return found && !found->empty() ? std::move(*found) : std::wstring(text.builtIn);
}

std::wstring FillFields(std::wstring_view pattern,
                        const std::vector<std::pair<std::wstring_view, std::wstring>>& fields) {
    std::wstring out;
    size_t at = 0;
    while (at < pattern.size()) {
        bool replaced = false;
        // A field matches only where a '{' starts it, and the first entry of `fields` whose name
        // begins there wins. A brace that no name matches is copied as it is.
        if (pattern[at] == L'{')
            for (const auto& [name, value] : fields)
                if (pattern.substr(at).starts_with(name)) {
                    out += value;
                    at += name.size();
                    replaced = true;
                    break;
                }
        if (!replaced) out += pattern[at++];
    }
    return out;
}

std::wstring SizeText(uint64_t bytes) {
    constexpr double kKB = 1024.0, kMB = kKB * 1024.0, kGB = kMB * 1024.0;
    const double b = static_cast<double>(bytes);
    wchar_t text[32];
    // For example, 1536 bytes gives "2 KB" because KB are rounded up, 1572864 gives "1.5 MB", and
    // 0 gives "0 KB".
    if (b >= kGB)
        std::swprintf(text, 32, L"%.1f GB", b / kGB);
    else if (b >= kMB)
        std::swprintf(text, 32, L"%.1f MB", b / kMB);
    else
        std::swprintf(text, 32, L"%.0f KB", std::ceil(b / kKB));
    return text;
}
