#pragma once
// Conversions between wide text and numbered code pages. The ANSI code page is
// UTF-8 on POSIX systems, where other numbered pages (936, 950, 1252, ...) go
// through iconv; on Windows every page is the system's own.
#include <string>
#include <string_view>

namespace Platform {

inline constexpr unsigned int kCodePageAnsi = 0;
inline constexpr unsigned int kCodePageUtf8 = 65001;

// The numbered page that kCodePageAnsi stands for.
unsigned int AnsiCodePage();

// Malformed bytes are replaced as the system converter replaces them: U+FFFD
// in UTF-8, "?" for a double-byte page's unknown pair.
std::wstring MultiByteToWide(std::string_view bytes, unsigned int codePage);
// Characters the page cannot represent become '?'.
std::string WideToMultiByte(std::wstring_view text, unsigned int codePage);

// The UTF-8 page's rules over the whole text: a zero character does not end
// it but stays a zero, for text that is not a C string.
std::wstring Utf8ToWide(std::string_view bytes);
std::string WideToUtf8(std::wstring_view text);

}  // namespace Platform
