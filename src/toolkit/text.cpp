/*
 * Implements the total helpers behind layout attributes: case folding with towlower one character
 * at a time, a saturating integer reader, a strict fixed-count integer list built on that reader,
 * and a hex colour reader. Each one returns a default or nothing on bad input and never throws.
 */
#include "toolkit/text.h"

#include <algorithm>
#include <climits>
#include <cwctype>

namespace toolkit {

bool EqualsNoCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i])))
            return false;
    return true;
}

std::wstring ToLower(std::wstring_view text) {
    std::wstring out(text);
    for (auto& c : out) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return out;
}

int ToInt(std::wstring_view text) {
    size_t i = 0;
    while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) negative = text[i++] == L'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        value = value * 10 + (text[i] - L'0');
        // Because value is a long long, checking after each digit catches the step past INT_MAX
        // before anything overflows; "-99999999999" gives INT_MIN, and "-2147483648" also gives
        // INT_MIN.
        if (value > INT_MAX) return negative ? INT_MIN : INT_MAX;
    }
    return static_cast<int>(negative ? -value : value);
}

std::optional<std::vector<int>> ParseIntList(std::wstring_view text, size_t count) {
    std::vector<int> out;
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && (text[i] == L' ' || text[i] == L'\t')) ++i;
    };
    while (out.size() < count) {
        skipBlanks();
        size_t start = i;
        if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) ++i;
        size_t digits = i;
        while (i < text.size() && text[i] >= L'0' && text[i] <= L'9' && i - digits < 9) ++i;
        if (i == digits || (i < text.size() && text[i] >= L'0' && text[i] <= L'9')) return std::nullopt;
        out.push_back(std::clamp(ToInt(text.substr(start, i - start)), -kMaxCoordinate, kMaxCoordinate));
        skipBlanks();
        if (out.size() < count) {
            // A comma is required between values, but none may follow the last one, because
            // leftover text fails the final check. With count 2, "1 , 2" gives {1, 2}, while
            // "1,2," and "1" both fail.
            if (i >= text.size() || text[i] != L',') return std::nullopt;
            ++i;
        }
    }
    if (i != text.size()) return std::nullopt;
    return out;
}

bool IsTrue(std::wstring_view text) { return EqualsNoCase(text, L"true"); }

std::optional<uint32_t> ParseColour(std::wstring_view text) {
    if (text.starts_with(L"#"))
        text.remove_prefix(1);
    else if (text.starts_with(L"0x") || text.starts_with(L"0X"))
        text.remove_prefix(2);
    if (text.size() != 8 && text.size() != 6) return std::nullopt;
    uint32_t value = 0;
    for (wchar_t c : text) {
        int digit = c >= L'0' && c <= L'9'   ? c - L'0'
                    : c >= L'a' && c <= L'f' ? c - L'a' + 10
                    : c >= L'A' && c <= L'F' ? c - L'A' + 10
                                             : -1;
        if (digit < 0) return std::nullopt;
        value = (value << 4) | static_cast<uint32_t>(digit);
    }
    // Six digits carry no alpha, so full opacity is ORed in: "#336699" gives 0xFF336699.
    if (text.size() == 6) value |= 0xFF000000u;
    return value;
}

}  // namespace toolkit
