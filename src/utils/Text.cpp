/*
 * Converts between wide and narrow text through the platform's code pages and offers small text
 * helpers: trimming, URL encoding, replacement, parsing of numbers and lower-case hex. Number
 * parsing always reads "." as the decimal point, through the classic locale, and reports empty,
 * overflowing and valid input as separate outcomes.
 */
#include "utils/Text.h"

#include "platform/CodePage.h"

#include <locale.h>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cwchar>

namespace Utils {
namespace {

// Space and tab through carriage return only; other Unicode spaces are kept.
bool IsSpace(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }

// Numbers in settings use "." whatever locale a library may have switched to.
#if defined(_WIN32)
// The system's C runtime has no conversion with a locale of its own; the
// program never leaves the "C" locale there.
double ClassicWcstod(const wchar_t* text, wchar_t** end) { return std::wcstod(text, end); }
#else
double ClassicWcstod(const wchar_t* text, wchar_t** end) {
    // The locale is made once, on the first call, and reused.
    static locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return wcstod_l(text, end, classic);
}
#endif

}  // namespace

std::wstring ToWide(std::string_view bytes, unsigned int codePage) {
    return Platform::MultiByteToWide(bytes, codePage);
}

std::string ToNarrow(std::wstring_view text, unsigned int codePage) {
    return Platform::WideToMultiByte(text, codePage);
}

std::string Utf8ToAnsi(std::string_view bytes) {
    return ToNarrow(ToWide(bytes, kCodePageUtf8), kCodePageAnsi);
}

std::string Narrow(std::wstring_view text) { return ToNarrow(text, kCodePageUtf8); }

// Any byte of a page the converter knows becomes some character (U+FFFD at
// worst); only an unknown page gives nothing.
bool IsValidCodePage(unsigned int codePage) {
    // ANSI and UTF-8 are accepted without a trial conversion.
    return codePage == kCodePageAnsi || codePage == kCodePageUtf8 || !ToWide("A", codePage).empty();
}

std::wstring TrimLeft(std::wstring_view text) {
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    return std::wstring(text.substr(i));
}

std::wstring TrimRight(std::wstring_view text) {
    size_t n = text.size();
    while (n > 0 && IsSpace(text[n - 1])) --n;
    return std::wstring(text.substr(0, n));
}

std::wstring Trim(std::wstring_view text) { return TrimLeft(TrimRight(text)); }

std::wstring UrlEncode(std::wstring_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string bytes = ToNarrow(text, kCodePageUtf8);
    std::string out;
    out.reserve(bytes.size() * 3);
    for (unsigned char c : bytes) {
        // Printable ASCII passes unchanged, reserved characters included; each other UTF-8 byte
        // becomes %XX, so "é" gives "%C3%A9".
        if (c >= 33 && c <= 126) {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return ToWide(out, kCodePageUtf8);
}

// The segment before the last one: "x/dir/f.zip" gives "dir"; "a/b" and "f.zip" give empty.
std::string UrlParentSegment(std::string_view address) {
    auto last = address.rfind('/');
    if (last == std::string_view::npos) return {};
    std::string_view head = address.substr(0, last);
    auto previous = head.rfind('/');
    if (previous == std::string_view::npos) return {};
    return std::string(head.substr(previous + 1));
}

std::wstring ReplaceAll(std::wstring_view text, std::wstring_view pattern, std::wstring_view replacement) {
    std::wstring out(text);
    if (pattern.empty()) return out;
    for (size_t pos = out.find(pattern); pos != std::wstring::npos; pos = out.find(pattern, pos)) {
        out.replace(pos, pattern.size(), replacement);
        // The search resumes after the inserted text, so a replacement that contains the pattern
        // is not replaced again: "a" to "aa" in "aa" gives "aaaa".
        pos += replacement.size();
    }
    return out;
}

NumberParse ParseInt32(std::wstring_view text, int32_t& value) {
    std::wstring copy(text);
    wchar_t* end = nullptr;
    // Reset so a stale ERANGE from an earlier call is not taken for this one.
    errno = 0;
    long long parsed = std::wcstoll(copy.c_str(), &end, 10);
    // Only text with no leading number fails; trailing characters are ignored, so "12abc" gives 12
    // and Ok.
    if (end == copy.c_str()) {
        value = 0;
        return NumberParse::NotANumber;
    }
    if (errno == ERANGE || parsed < INT32_MIN || parsed > INT32_MAX) {
        // Clamped to the nearest bound: "5000000000" gives INT32_MAX and OutOfRange.
        value = parsed < 0 ? INT32_MIN : INT32_MAX;
        return NumberParse::OutOfRange;
    }
    value = static_cast<int32_t>(parsed);
    return NumberParse::Ok;
}

NumberParse ParseDouble(std::wstring_view text, double& value) {
    std::wstring copy(text);
    wchar_t* end = nullptr;
    errno = 0;
    double parsed = ClassicWcstod(copy.c_str(), &end);
    if (end == copy.c_str()) {
        value = 0.0;
        return NumberParse::NotANumber;
    }
    // Overflow; an underflow towards zero is still the number the text means.
    if (errno == ERANGE && std::isinf(parsed)) return NumberParse::OutOfRange;
    value = parsed;
    return NumberParse::Ok;
}

std::string LowerHex(const std::uint8_t* bytes, size_t size) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        // High nibble first: 0x3F gives "3f".
        out += kHex[bytes[i] >> 4];
        out += kHex[bytes[i] & 0x0F];
    }
    return out;
}

}  // namespace Utils
