#pragma once
// What both systems' Base64 decoders accept: the standard alphabet in groups
// of four, '=' only as the last one or two characters, nothing else. Their own
// decoders are more forgiving (blanks, line breaks), which a signature file
// has no use for.
#include <string_view>

namespace Platform {

inline bool IsStandardBase64(std::string_view text) {
    if (text.size() % 4 != 0) return false;
    size_t data = text.size();
    if (data > 0 && text[data - 1] == '=') --data;
    if (data > 0 && text[data - 1] == '=' && data + 1 == text.size()) --data;
    for (size_t i = 0; i < data; ++i) {
        const char c = text[i];
        const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                              c == '+' || c == '/';
        if (!alphabet) return false;
    }
    return true;
}

// How many zero bytes the padding of valid Base64 stands for.
inline size_t Base64Padding(std::string_view text) {
    size_t padding = 0;
    for (size_t i = text.size(); i > 0 && text[i - 1] == '=' && padding < 2; --i) ++padding;
    return padding;
}

}  // namespace Platform
