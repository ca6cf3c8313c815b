#include "platform/CodePage.h"

#include <windows.h>

#include <climits>

namespace Platform {
namespace {

// Like the system converters with a length of -1, the text ends at its first zero.
template <typename Char>
std::basic_string_view<Char> UpToZero(std::basic_string_view<Char> text) {
    auto zero = text.find(Char(0));
    text = zero == std::basic_string_view<Char>::npos ? text : text.substr(0, zero);
    return text.size() > INT_MAX ? std::basic_string_view<Char>() : text;
}

}  // namespace

std::wstring MultiByteToWide(std::string_view bytes, unsigned int codePage) {
    bytes = UpToZero(bytes);
    if (bytes.empty()) return {};
    const int length = static_cast<int>(bytes.size());
    const int n = MultiByteToWideChar(codePage, 0, bytes.data(), length, nullptr, 0);
    if (n <= 0) return {};
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), length, out.data(), n);
    return out;
}

std::string WideToMultiByte(std::wstring_view text, unsigned int codePage) {
    text = UpToZero(text);
    if (text.empty()) return {};
    const int length = static_cast<int>(text.size());
    // A character the page lacks becomes '?', never a look-alike: a best-fit
    // mapping would turn, say, a fraction slash into a path separator.
    const DWORD flags = codePage == CP_UTF8 || codePage == CP_UTF7 ? 0 : WC_NO_BEST_FIT_CHARS;
    const int n = WideCharToMultiByte(codePage, flags, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(codePage, flags, text.data(), length, out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace Platform
