#include "platform/CodePage.h"

#include <windows.h>

#include <climits>

namespace Platform {
namespace {

// The text up to its first zero, with that zero: the converters are called
// with a length of -1. Given an explicit length, some implementations of the
// converter drop what follows a multi-byte sequence cut short by the end of
// the count ("a\xE4z" loses its "z"); ended by a zero, the same sequence is
// cut short by the next character, which is kept.
template <typename Char>
std::basic_string<Char> ZeroEnded(std::basic_string_view<Char> text) {
    const auto zero = text.find(Char(0));
    if (zero != std::basic_string_view<Char>::npos) text = text.substr(0, zero);
    if (text.size() >= INT_MAX) return {};
    return std::basic_string<Char>(text);
}

// Converts the pieces between zero characters one by one and keeps the zeros.
template <typename To, typename From, typename Convert>
std::basic_string<To> EachPiece(std::basic_string_view<From> text, Convert convert) {
    std::basic_string<To> out;
    for (;;) {
        const auto zero = text.find(From(0));
        out += convert(text.substr(0, zero));
        if (zero == std::basic_string_view<From>::npos) return out;
        out += To(0);
        text.remove_prefix(zero + 1);
    }
}

}  // namespace

unsigned int AnsiCodePage() { return GetACP(); }

std::wstring MultiByteToWide(std::string_view bytes, unsigned int codePage) {
    const std::string in = ZeroEnded(bytes);
    if (in.empty()) return {};
    const int n = MultiByteToWideChar(codePage, 0, in.c_str(), -1, nullptr, 0);
    if (n <= 1) return {};
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, in.c_str(), -1, out.data(), n);
    out.pop_back();  // the terminating zero
    return out;
}

std::string WideToMultiByte(std::wstring_view text, unsigned int codePage) {
    const std::wstring in = ZeroEnded(text);
    if (in.empty()) return {};
    // A character the page lacks becomes '?', never a look-alike: a best-fit
    // mapping would turn, say, a fraction slash into a path separator.
    const DWORD flags = codePage == CP_UTF8 || codePage == CP_UTF7 ? 0 : WC_NO_BEST_FIT_CHARS;
    const int n = WideCharToMultiByte(codePage, flags, in.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return {};
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(codePage, flags, in.c_str(), -1, out.data(), n, nullptr, nullptr);
    out.pop_back();
    return out;
}

std::wstring Utf8ToWide(std::string_view bytes) {
    return EachPiece<wchar_t>(bytes, [](std::string_view piece) { return MultiByteToWide(piece, CP_UTF8); });
}

std::string WideToUtf8(std::wstring_view text) {
    return EachPiece<char>(text, [](std::wstring_view piece) { return WideToMultiByte(piece, CP_UTF8); });
}

}  // namespace Platform
