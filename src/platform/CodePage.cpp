#include "platform/CodePage.h"

#include <iconv.h>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <span>

// UTF-8, 1252 and the double-byte pages 936 and 950 follow the system
// converter's answers for malformed and unmapped input too; any other page
// goes through iconv as it is.
namespace Platform {
namespace {

constexpr wchar_t kReplacement = 0xFFFD;

std::string IconvName(unsigned int codePage) {
    switch (codePage) {
        case 20127:
            return "ASCII";
        case 54936:
            return "GB18030";
        case 1200:
            return "UTF-16LE";
        case 1201:
            return "UTF-16BE";
        default:
            return "CP" + std::to_string(codePage);
    }
}

class Converter final {
public:
    Converter(const std::string& to, const std::string& from) : m_cd(iconv_open(to.c_str(), from.c_str())) {}
    ~Converter() {
        if (Valid()) iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool Valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts the whole input; an input unit the target cannot take is
    // skipped and replaced by `replacement` (already in the target encoding).
    std::string Run(const char* in, size_t inLeft, size_t unit, std::string_view replacement) {
        std::string out;
        char buffer[4096];
        while (inLeft > 0) {
            char* dst = buffer;
            size_t dstLeft = sizeof buffer;
            char* src = const_cast<char*>(in);
            size_t rc = iconv(m_cd, &src, &inLeft, &dst, &dstLeft);
            out.append(buffer, static_cast<size_t>(dst - buffer));
            in = src;
            if (rc != static_cast<size_t>(-1)) continue;
            if (errno == E2BIG) continue;
            // EILSEQ or a truncated sequence at the end: replace one unit and go on.
            out.append(replacement);
            size_t skip = inLeft < unit ? inLeft : unit;
            in += skip;
            inLeft -= skip;
        }
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        iconv(m_cd, nullptr, nullptr, &dst, &dstLeft);
        out.append(buffer, static_cast<size_t>(dst - buffer));
        return out;
    }

    // One whole character, or nothing when the input is not exactly one the page knows.
    std::optional<std::string> One(std::string_view in) {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char buffer[16];
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        char* src = const_cast<char*>(in.data());
        size_t inLeft = in.size();
        if (iconv(m_cd, &src, &inLeft, &dst, &dstLeft) == static_cast<size_t>(-1) || inLeft != 0)
            return std::nullopt;
        return std::string(buffer, static_cast<size_t>(dst - buffer));
    }

private:
    iconv_t m_cd;
};

// Like the system converter with a length of -1, the text ends at its first zero.
template <typename Char>
std::basic_string_view<Char> UpToZero(std::basic_string_view<Char> text) {
    auto zero = text.find(Char(0));
    return zero == std::basic_string_view<Char>::npos ? text : text.substr(0, zero);
}

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// 1252: Latin-1 except 0x80-0x9F, where the five bytes the page leaves
// undefined stand for the control characters of the same value.
constexpr char16_t k1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

wchar_t Decode1252(unsigned char c) { return c >= 0x80 && c < 0xA0 ? k1252High[c - 0x80] : c; }

char Encode1252(wchar_t wc) {
    if (wc < 0x80 || (wc >= 0xA0 && wc <= 0xFF)) return static_cast<char>(wc);
    for (int i = 0; i < 32; ++i)
        if (k1252High[i] == static_cast<char16_t>(wc)) return static_cast<char>(0x80 + i);
    return '?';
}

// The user-defined areas of the double-byte pages map onto the private-use
// area, in rows of trail bytes.
struct UserArea {
    unsigned char firstLead, lastLead;
    uint32_t firstCode;
    bool lowTrails;  // trails 0x40-0x7E and 0xA1-0xFE (157 a row), else 0xA1-0xFE (94 a row)
};

constexpr UserArea k936Areas[] = {{0xAA, 0xAF, 0xE000, false}, {0xF8, 0xFE, 0xE234, false}};
constexpr UserArea k950Areas[] = {{0xFA, 0xFE, 0xE000, true}};

int TrailIndex(unsigned char trail, bool lowTrails) {
    if (trail >= 0xA1 && trail <= 0xFE) return (lowTrails ? 63 : 0) + (trail - 0xA1);
    if (lowTrails && trail >= 0x40 && trail <= 0x7E) return trail - 0x40;
    return -1;
}

int RowSize(bool lowTrails) { return lowTrails ? 157 : 94; }

std::span<const UserArea> UserAreas(unsigned int codePage) {
    if (codePage == 936) return k936Areas;
    return k950Areas;
}

std::optional<wchar_t> UserAreaCode(unsigned int codePage, unsigned char lead, unsigned char trail) {
    for (const UserArea& area : UserAreas(codePage)) {
        const int index = TrailIndex(trail, area.lowTrails);
        if (lead >= area.firstLead && lead <= area.lastLead && index >= 0)
            return static_cast<wchar_t>(area.firstCode + (lead - area.firstLead) * RowSize(area.lowTrails) +
                                        index);
    }
    return std::nullopt;
}

std::optional<std::string> UserAreaBytes(unsigned int codePage, wchar_t wc) {
    for (const UserArea& area : UserAreas(codePage)) {
        const uint32_t rows = area.lastLead - area.firstLead + 1u;
        const uint32_t row = RowSize(area.lowTrails);
        if (static_cast<uint32_t>(wc) < area.firstCode ||
            static_cast<uint32_t>(wc) >= area.firstCode + rows * row)
            continue;
        const uint32_t offset = static_cast<uint32_t>(wc) - area.firstCode;
        const uint32_t index = offset % row;
        unsigned char trail = 0;
        if (area.lowTrails)
            trail = static_cast<unsigned char>(index < 63 ? 0x40 + index : 0xA1 + (index - 63));
        else
            trail = static_cast<unsigned char>(0xA1 + index);
        return std::string{static_cast<char>(area.firstLead + offset / row), static_cast<char>(trail)};
    }
    return std::nullopt;
}

// 936 and 950: a lead byte takes the next byte with it, whatever it is; a pair
// the page lacks becomes "?", and so does a lead byte that ends the text.
std::wstring DecodeDoubleByte(std::string_view bytes, unsigned int codePage) {
    Converter conv("UTF-32LE", IconvName(codePage));
    std::wstring out;
    auto decoded = [&conv](std::string_view unit) -> std::optional<wchar_t> {
        auto utf32 = conv.Valid() ? conv.One(unit) : std::nullopt;
        if (!utf32 || utf32->size() != 4) return std::nullopt;
        const auto b = reinterpret_cast<const unsigned char*>(utf32->data());
        return static_cast<wchar_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24));
    };
    for (size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            out += static_cast<wchar_t>(c);
            ++i;
        } else if (c == 0x80 || c == 0xFF) {
            // The two bytes that lead nothing: the euro sign (936) or the control
            // character 0x80 (950), and a private-use character for 0xFF.
            if (c == 0x80)
                out += codePage == 936 ? wchar_t{0x20AC} : wchar_t{0x80};
            else
                out += codePage == 936 ? wchar_t{0xF8F5} : wchar_t{0xF8F8};
            ++i;
        } else if (i + 1 >= bytes.size()) {
            out += L'?';
            ++i;
        } else {
            const auto trail = static_cast<unsigned char>(bytes[i + 1]);
            std::optional<wchar_t> code = decoded(bytes.substr(i, 2));
            if (!code) code = UserAreaCode(codePage, c, trail);
            out += code.value_or(L'?');
            i += 2;
        }
    }
    return out;
}

std::string EncodeDoubleByte(std::wstring_view text, unsigned int codePage) {
    Converter conv(IconvName(codePage), "UTF-32LE");
    std::string out;
    for (wchar_t wc : text) {
        const auto c = static_cast<uint32_t>(wc);
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        if (auto user = UserAreaBytes(codePage, wc)) {
            out += *user;
            continue;
        }
        const char utf32[4] = {static_cast<char>(c & 0xFF), static_cast<char>((c >> 8) & 0xFF),
                               static_cast<char>((c >> 16) & 0xFF), static_cast<char>(c >> 24)};
        auto bytes = conv.Valid() ? conv.One(std::string_view(utf32, 4)) : std::nullopt;
        out += bytes ? *bytes : std::string("?");
    }
    return out;
}

}  // namespace

// A malformed sequence becomes one U+FFFD. It covers the lead byte and the
// continuation bytes read before the sequence went wrong, including the one
// that made it overlong, a surrogate or too large; the byte that is no
// continuation (or the end of the text) starts afresh.
std::wstring Utf8ToWide(std::string_view bytes) {
    std::wstring out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i++]);
        if (lead < 0x80) {
            out += static_cast<wchar_t>(lead);
            continue;
        }
        const size_t more = lead >= 0xC2 && lead <= 0xDF   ? 1
                            : lead >= 0xE0 && lead <= 0xEF ? 2
                            : lead >= 0xF0 && lead <= 0xF7 ? 3
                                                           : 0;
        if (more == 0) {  // a stray continuation byte, or a lead byte no character starts with
            out += kReplacement;
            continue;
        }
        uint32_t code = lead & (0x3Fu >> more);
        bool valid = true;
        for (size_t k = 0; k < more && valid; ++k) {
            const auto c = i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0;
            if (!IsContinuation(c)) {
                valid = false;
                break;
            }
            ++i;
            code = (code << 6) | (c & 0x3Fu);
            if (k == 0 && more == 2) valid = code >= 0x20 && (code < 0x360 || code >= 0x380);
            if (k == 0 && more == 3) valid = code >= 0x10 && code < 0x110;
        }
        out += valid ? static_cast<wchar_t>(code) : kReplacement;
    }
    return out;
}

// Surrogates cannot stand alone in UTF-8: each becomes U+FFFD.
std::string WideToUtf8(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        auto c = static_cast<uint32_t>(wc);
        if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = kReplacement;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

unsigned int AnsiCodePage() { return kCodePageUtf8; }

std::wstring MultiByteToWide(std::string_view bytes, unsigned int codePage) {
    bytes = UpToZero(bytes);
    if (bytes.empty()) return {};
    switch (codePage) {
        case kCodePageAnsi:
        case kCodePageUtf8:
            return Utf8ToWide(bytes);
        case 1252: {
            std::wstring out;
            for (char c : bytes) out += Decode1252(static_cast<unsigned char>(c));
            return out;
        }
        case 936:
        case 950:
            return DecodeDoubleByte(bytes, codePage);
        default:
            break;
    }
    Converter conv("WCHAR_T", IconvName(codePage));
    if (!conv.Valid()) return {};
    const wchar_t replacement = kReplacement;
    std::string raw =
        conv.Run(bytes.data(), bytes.size(), 1,
                 std::string_view(reinterpret_cast<const char*>(&replacement), sizeof replacement));
    std::wstring out(raw.size() / sizeof(wchar_t), L'\0');
    raw.copy(reinterpret_cast<char*>(out.data()), out.size() * sizeof(wchar_t));
    return out;
}

std::string WideToMultiByte(std::wstring_view text, unsigned int codePage) {
    text = UpToZero(text);
    if (text.empty()) return {};
    switch (codePage) {
        case kCodePageAnsi:
        case kCodePageUtf8:
            return WideToUtf8(text);
        case 1252: {
            std::string out;
            for (wchar_t wc : text) out += Encode1252(wc);
            return out;
        }
        case 936:
        case 950:
            return EncodeDoubleByte(text, codePage);
        default:
            break;
    }
    Converter conv(IconvName(codePage), "WCHAR_T");
    if (!conv.Valid()) return {};
    return conv.Run(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t),
                    sizeof(wchar_t), "?");
}

}  // namespace Platform
