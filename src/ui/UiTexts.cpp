#include "ui/UiTexts.h"

#include "toolkit/language_texts.h"

std::wstring LocalText(const UiText& text) {
    std::optional<std::wstring> found = toolkit::FindLanguageText(std::to_wstring(text.id));
    return found && !found->empty() ? std::move(*found) : std::wstring(text.builtIn);
}
