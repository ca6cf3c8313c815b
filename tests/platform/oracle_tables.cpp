/*
 * Runs four kinds of case through a Subject: command-line splits, private-profile reads,
 * private-profile writes, and conversions both ways between bytes and wide text. Each result
 * becomes one Answer whose text is printable ASCII. The read files are written into the folder
 * before any read, and each write case starts from its own file, so both implementations see the
 * same bytes. Answers come out in table order, splits first and narrow conversions last, so two
 * runs line up case by case. Texts over the shown limit become their length and digest.
 */
#include "platform/oracle_tables.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>

namespace oracle {
namespace {

// Long answers (the hostile inputs) are compared by length and digest.
constexpr size_t kMaxShownChars = 300;

// Uppercase hex padded with zeros to at least `digits` places; a longer value keeps all its
// digits, so Hex(0x1F600, 4) gives "1F600".
std::string Hex(unsigned value, int digits) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%0*X", digits, value);
    return buffer;
}

// Backslash and bar are left out because they start an escape and separate fields. Every control
// character, tab and line ends included, falls below 0x20, so an answer stays on one line and
// holds no tab of its own.
bool Plain(unsigned c) { return c >= 0x20 && c < 0x7F && c != '\\' && c != '|'; }

// A text of 301 or more characters becomes "len=", its size, " fnv=" and sixteen hex digits. Two
// long answers then differ on the line when their lengths or digests differ, without printing
// either.
std::string Shorten(std::string text) {
    if (text.size() <= kMaxShownChars) return text;
    // FNV-1a: each byte is XORed in, then the hash is multiplied by the 64-bit FNV prime, wrapping
    // modulo 2^64.
    uint64_t hash = 0xCBF29CE484222325ull;  // FNV-1a
    for (unsigned char c : text) hash = (hash ^ c) * 0x100000001B3ull;
    // The 64-bit digest is printed as its high and low 32-bit halves, each padded to eight digits,
    // because Hex takes an unsigned int.
    return "len=" + std::to_string(text.size()) + " fnv=" + Hex(static_cast<unsigned>(hash >> 32), 8) +
           Hex(static_cast<unsigned>(hash), 8);
}

// Wide text as UTF-16 units, whatever the width of wchar_t, so both sides print alike.
std::string ShowWide(const std::wstring& text) {
    std::string out;
    auto unit = [&out](unsigned u) {
        out += Plain(u) ? std::string(1, static_cast<char>(u)) : "\\u" + Hex(u, 4);
    };
    for (wchar_t wc : text) {
        auto c = static_cast<uint32_t>(wc);
        // Only a 32-bit wchar_t holds a value above 0xFFFF; it is split into the surrogate pair a
        // 16-bit side would hold. For U+1F600, c - 0x10000 is 0xF600: its top bits 0x3D give
        // 0xD83D and its low ten bits 0x200 give 0xDE00.
        if (c > 0xFFFF) {
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            unit(c);
        }
    }
    return out;
}

// Each byte outside the plain range is shown as a backslash, x and two hex digits, so a zero byte,
// a CR or a UTF-8 lead byte each stays visible in the answer.
std::string ShowBytes(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) out += Plain(c) ? std::string(1, static_cast<char>(c)) : "\\x" + Hex(c, 2);
    return out;
}

// Returns nothing when the file cannot be opened, so a write case can tell a missing file from one
// that exists but is empty.
std::optional<std::string> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Binary mode keeps CR LF and LF exactly as given, and trunc drops any earlier content, so the
// file holds just these bytes.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// ---- command lines --------------------------------------------------------

struct SplitCase {
    const char* name;
    std::wstring line;
    const char* deliberate = nullptr;
};

std::vector<SplitCase> SplitCases() {
    // Pieces are appended until the line reaches 40000 characters. Every seventh piece (i = 0, 7,
    // 14 and so on) is a quoted argument holding a blank and an escaped quote; the others are
    // -keyN=v options. The answer is over the shown limit, so it is compared by length and digest.
    std::wstring huge = L"setup.exe";
    for (int i = 0; huge.size() < 40000; ++i)
        huge += i % 7 == 0 ? L" \"a b\\\"c\"" : L" -key" + std::to_wstring(i) + L"=v";
    return {
        {"plain", L"p a b"},
        {"tabs", L"p\ta\t\tb"},
        {"trailing-blanks", L"p a  \t"},
        {"leading-blanks", L"   p a"},
        {"leading-tab", L"\tp a"},
        {"only-blanks", L"   "},
        {"empty", L"",
         "an empty text names no program; the system answers with the path of the calling executable, "
         "which says nothing about the text"},
        {"quoted-program", L"\"C:\\Program Files\\x.exe\" a"},
        {"quoted-program-glued", L"\"C:\\Program Files\\x.exe\"-a b"},
        {"program-backslash-quote", L"\"C:\\dir\\\\\" a"},
        {"program-inner-quote", L"C:\\a\"b c\"\\x.exe d"},
        {"program-unterminated", L"\"C:\\dangling"},
        {"quoted-arg", L"p \"a b c\" d"},
        {"escaped-quote", L"p ab\\\"c"},
        {"two-backslashes-quote", L"p a\\\\\"b c\" d"},
        {"three-backslashes-quote", L"p a\\\\\\\"b c"},
        {"four-backslashes-quote", L"p a\\\\\\\\\"b c\" d"},
        {"backslashes-alone", L"p a\\\\\\b c\\"},
        {"doubled-quote-inside", L"p \"a\"\"b\" c"},
        {"doubled-quote-outside", L"p a\"\"b c"},
        {"tripled-quotes", L"p \"\"\"a\"\"\" b"},
        {"four-quotes", L"p \"\"\"\" b"},
        {"six-quotes", L"p \"\"\"\"\"\" b"},
        {"empty-args", L"p \"\" \"\""},
        {"unterminated-arg", L"p \"unterminated arg"},
        {"quote-glued", L"p d\"e f\"g h"},
        {"newline-is-not-blank", L"p a\nb c\rd"},
        {"unicode", L"p \x4E2D\x6587 \"\xE9 \xFC\""},
        {"option-values", L"setup.exe \"-instcmd=/S /D=x\" -url=a=b /D=C:\\my apps\\x"},
        {"forty-thousand-chars", huge},
    };
}

std::string ShowArguments(const std::vector<std::wstring>& args) {
    // The count comes first, then each argument after a bar. ShowWide escapes any bar inside an
    // argument, so {"p", "a b"} prints as 2|p|a b, and an empty argument still shows as an empty
    // field.
    std::string out = std::to_string(args.size());
    for (const std::wstring& arg : args) out += "|" + ShowWide(arg);
    return out;
}

// ---- private-profile files ------------------------------------------------

struct ProfileFile {
    const char* name;
    std::string bytes;
};

std::vector<ProfileFile> ProfileFiles() {
    return {
        {"main.ini",
         "; leading comment\n"
         "[Install]\n"
         "DownloadType=2\n"
         "  Spaced Key  =  spaced value  \n"
         "Tabbed\t=\tx\t\n"
         "Quoted=\"quoted value\"\n"
         "QuotedBlanks=\"  inner  \"\n"
         "Single='single'\n"
         "Mixed=\"mixed'\n"
         "HalfQuote=\"open\n"
         "Empty=\n"
         "NoEquals\n"
         ";Commented=hidden\n"
         "#Hashed=shown\n"
         "Dup=first\n"
         "Dup=second\n"
         "Eq=a=b\n"
         "=novalue\n"
         "Long=abcdefghij\n"
         "[Other]\n"
         "Key=other\n"
         "[install]\n"
         "Dup=third\n"
         "OnlyInSecond=second section\n"
         "[Broken\n"
         "InBroken=in broken\n"
         "[ Padded ]\n"
         "K=padded\n"
         "[Trailer] junk\n"
         "T=trailer\n"
         "[]\n"
         "EmptyName=yes\n"},
        {"crlf.ini", "[S]\r\nA=1\r\nB = two words \r\n\r\n[T]\r\nA=t\r\n"},
        {"noeol.ini", "[S]\nLast=no line end"},
        {"bom.ini", "\xEF\xBB\xBF[S]\nWide=\xE4\xB8\xAD\xE6\x96\x87\nAstral=a\xF0\x9F\x98\x80z\n"},
        {"utf8.ini", "[S]\nWide=\xE4\xB8\xAD\xE6\x96\x87\n"},
        {"nul.ini", std::string("[S]\nZero=ab\0cd\nAfter=1\n", 23)},
        {"empty.ini", ""},
        {"big.ini", "[S]\nBig=" + std::string(10u * 1024u * 1024u, 'x') + "\nAfter=1\n"},
    };
}

// Differences that come from this platform itself: UTF-8 as its ANSI page and
// 32-bit wide characters. Our Windows implementation calls the system and
// shares neither, so there both sides must agree.
#if defined(_WIN32)
constexpr const char* kUtf8Files = nullptr;
constexpr const char* kWideIs32Bits = nullptr;
constexpr const char* kFileLayout = nullptr;
#else
constexpr const char* kUtf8Files =
    "profile files are UTF-8 here (this platform's ANSI page); the system reads a file without a byte-order "
    "mark in its own ANSI page";
constexpr const char* kWideIs32Bits =
    "wide characters are 32 bits here, so a character beyond U+FFFF is one character: it takes one place in "
    "a buffer, a cut never splits it, and a page that lacks it gets one \"?\" for it";
constexpr const char* kFileLayout =
    "a write changes only its own line and writes it with the file's own line ends; the system rewrites "
    "every line of the file in its own layout (blanks around \"=\" and blank lines gone, CR LF everywhere)";
#endif

// Unlike the notes above, this one is set on every platform, so the two big-file cases never have
// to agree.
constexpr const char* kTooLarge =
    "files over 8 MiB are refused and read as having no keys, so a hostile file cannot make every read "
    "allocate and scan without bound";
struct ReadCase {
    const char* name;
    const char* file;
    std::wstring section, key, fallback;
    // The size handed to ReadProfile. The buffer-N cases set it below and around the ten
    // characters of Long=abcdefghij (0 to 3, then 10, 11, 12), and default-cut gives a
    // six-character fallback only four places.
    size_t bufferChars = 260;
    const char* deliberate = nullptr;
};

// Most cases read main.ini. Each name says which rule it probes: letter case in section and key
// names, blanks, quotes, comments, duplicates, broken headers, fallbacks, buffer sizes, line ends,
// encodings and embedded zeros.
std::vector<ReadCase> ReadCases() {
    return {
        {"plain", "main.ini", L"Install", L"DownloadType", L"def"},
        {"section-case", "main.ini", L"INSTALL", L"downloadtype", L"def"},
        {"blanks-around-key", "main.ini", L"Install", L"Spaced Key", L"def"},
        {"blanks-in-query", "main.ini", L" Install ", L" Spaced Key ", L"def"},
        {"tabs", "main.ini", L"Install", L"Tabbed", L"def"},
        {"double-quotes", "main.ini", L"Install", L"Quoted", L"def"},
        {"quotes-keep-blanks", "main.ini", L"Install", L"QuotedBlanks", L"def"},
        {"single-quotes", "main.ini", L"Install", L"Single", L"def"},
        {"mixed-quotes", "main.ini", L"Install", L"Mixed", L"def"},
        {"half-quote", "main.ini", L"Install", L"HalfQuote", L"def"},
        {"empty-value", "main.ini", L"Install", L"Empty", L"def"},
        {"no-equals", "main.ini", L"Install", L"NoEquals", L"def"},
        {"comment", "main.ini", L"Install", L";Commented", L"def"},
        {"comment-key", "main.ini", L"Install", L"Commented", L"def"},
        {"hash-is-no-comment", "main.ini", L"Install", L"#Hashed", L"def"},
        {"duplicate-key", "main.ini", L"Install", L"Dup", L"def"},
        {"duplicate-section", "main.ini", L"Install", L"OnlyInSecond", L"def"},
        {"equals-in-value", "main.ini", L"Install", L"Eq", L"def"},
        {"empty-key", "main.ini", L"Install", L"", L"def"},
        {"other-section", "main.ini", L"Other", L"Key", L"def"},
        {"unclosed-header", "main.ini", L"Broken", L"InBroken", L"def"},
        {"unclosed-header-owner", "main.ini", L"Other", L"InBroken", L"def"},
        {"padded-header", "main.ini", L"Padded", L"K", L"def"},
        {"header-with-trailer", "main.ini", L"Trailer", L"T", L"def"},
        {"empty-section-name", "main.ini", L"", L"EmptyName", L"def"},
        {"missing-key", "main.ini", L"Install", L"Nope", L"def"},
        {"missing-section", "main.ini", L"Nope", L"DownloadType", L"def"},
        {"missing-file", "absent.ini", L"S", L"K", L"def"},
        {"empty-file", "empty.ini", L"S", L"K", L"def"},
        {"default-trailing-blanks", "main.ini", L"Install", L"Nope", L"def  \t"},
        {"default-trailing-spaces", "main.ini", L"Install", L"Nope", L"def  "},
        {"default-single-quoted", "main.ini", L"Install", L"Nope", L"'def'"},
        {"default-quoted-then-spaces", "main.ini", L"Install", L"Nope", L"\"d e\"  "},
        {"default-leading-blanks", "main.ini", L"Install", L"Nope", L"  def"},
        {"default-quoted", "main.ini", L"Install", L"Nope", L"\"def\""},
        {"default-empty", "main.ini", L"Install", L"Nope", L""},
        {"default-cut", "main.ini", L"Install", L"Nope", L"abcdef", 4},
        {"buffer-0", "main.ini", L"Install", L"Long", L"def", 0},
        {"buffer-1", "main.ini", L"Install", L"Long", L"def", 1},
        {"buffer-2", "main.ini", L"Install", L"Long", L"def", 2},
        {"buffer-3", "main.ini", L"Install", L"Long", L"def", 3},
        {"buffer-10", "main.ini", L"Install", L"Long", L"def", 10},
        {"buffer-11", "main.ini", L"Install", L"Long", L"def", 11},
        {"buffer-12", "main.ini", L"Install", L"Long", L"def", 12},
        {"crlf", "crlf.ini", L"S", L"A", L"def"},
        {"crlf-blanks", "crlf.ini", L"S", L"B", L"def"},
        {"crlf-second", "crlf.ini", L"T", L"A", L"def"},
        {"no-line-end", "noeol.ini", L"S", L"Last", L"def"},
        {"bom-utf8", "bom.ini", L"S", L"Wide", L"def"},
        {"bom-astral", "bom.ini", L"S", L"Astral", L"def"},
        {"bom-astral-cut", "bom.ini", L"S", L"Astral", L"def", 3, kWideIs32Bits},
        {"utf8-without-bom", "utf8.ini", L"S", L"Wide", L"def", 260, kUtf8Files},
        {"nul-in-value", "nul.ini", L"S", L"Zero", L"def"},
        {"after-nul", "nul.ini", L"S", L"After", L"def"},
        {"ten-megabyte-line", "big.ini", L"S", L"Big", L"def", 300, kTooLarge},
        {"after-ten-megabyte-line", "big.ini", L"S", L"After", L"def", 260, kTooLarge},
    };
}

// ---- private-profile writes -----------------------------------------------

struct Write {
    // An absent key or value is passed on as a null pointer, which by the Subject's rule deletes
    // the section or the key.
    std::wstring section;
    std::optional<std::wstring> key, value;
};

struct WriteCase {
    const char* name;
    std::optional<std::string> initial;  // nothing: no file
    std::vector<Write> writes;
    const char* deliberate = nullptr;
};

constexpr const char* kLineBreaks =
    "a line break in a written key or value would plant other keys or sections in the file; ours refuses "
    "the write and leaves the file as it was";

// Each case's writes go to one file in order, so a later write sees what the earlier ones left.
std::vector<WriteCase> WriteCases() {
    // In the system's own layout, so that the cases show what a write does
    // rather than how the system lays a file out.
    const std::string settings = "; keep me\r\n[Install]\r\ninstallpath=old\r\nOther=1\r\n[Tail]\r\nX=1\r\n";
    // Many cases start from the same settings bytes, each in its own file, so they differ only in
    // the writes applied.
    return {
        {"new-file", std::nullopt, {{L"Install", L"Key", L"Value"}}},
        {"new-file-two-sections", std::nullopt, {{L"A", L"k", L"1"}, {L"B", L"k", L"2"}, {L"A", L"j", L"3"}}},
        {"replace-keeps-other-lines", settings, {{L"install", L"InstallPath", L"C:\\x"}}},
        {"add-key", settings, {{L"Install", L"Language", L"zh-CN"}}},
        {"add-section", settings, {{L"New", L"Language", L"zh-CN"}}},
        {"delete-key", settings, {{L"Install", L"InstallPath", std::nullopt}}},
        {"delete-section", settings, {{L"Install", std::nullopt, std::nullopt}}},
        {"delete-last-section", settings, {{L"Tail", std::nullopt, std::nullopt}}},
        {"delete-missing-key", settings, {{L"Install", L"Nope", std::nullopt}}},
        {"delete-missing-section", settings, {{L"Nope", std::nullopt, std::nullopt}}},
        {"delete-in-missing-file", std::nullopt, {{L"S", L"K", std::nullopt}}},
        {"hand-written-layout",
         std::string("; keep me\r\n[Install]\r\ninstallpath=old\r\n  Other = 1 \r\n\r\n[Tail]\r\nX=1\r\n"),
         {{L"Install", L"InstallPath", L"new"}},
         kFileLayout},
        {"lf-file", std::string("[S]\nA=1\n"), {{L"S", L"B", L"2"}, {L"S", L"A", L"3"}}, kFileLayout},
        {"no-line-end", std::string("[S]\r\nA=1"), {{L"S", L"B", L"2"}}},
        {"empty-value", std::string("[S]\r\nA=1\r\n"), {{L"S", L"A", L""}}},
        {"value-blanks", std::nullopt, {{L"S", L"A", L"  v  "}}},
        {"key-blanks", std::nullopt, {{L"S", L"  A  ", L"v"}}},
        {"duplicate-section",
         std::string("[S]\r\nA=1\r\n[s]\r\nA=2\r\n"),
         {{L"S", L"A", L"3"}, {L"S", L"B", L"4"}}},
        {"duplicate-key", std::string("[S]\r\nA=1\r\nA=2\r\n"), {{L"S", L"A", L"3"}}},
        {"nul-in-value", std::nullopt, {{L"S", L"A", std::wstring(L"ab\0cd", 5)}}},
        {"line-break-in-value",
         std::string("[S]\r\nA=1\r\n"),
         {{L"S", L"A", L"x\r\n[Evil]\r\nk=v"}},
         kLineBreaks},
        {"line-break-in-key", std::string("[S]\r\nA=1\r\n"), {{L"S", L"x\nk", L"v"}}, kLineBreaks},
        {"non-ascii", std::nullopt, {{L"S", L"A", L"\x4E2D\x6587"}}, kUtf8Files},
    };
}

// ---- code pages -----------------------------------------------------------

struct WideCase {
    const char* name;
    unsigned int codePage;
    // May hold a zero byte; the conversion ends there, so only the bytes before it are converted.
    std::string bytes;
    const char* deliberate = nullptr;
};

struct NarrowCase {
    const char* name;
    unsigned int codePage;
    std::wstring text;
    const char* deliberate = nullptr;
};

// Each case name begins with the code page it passes. Literals such as "a\xFF" "b" are split in
// two because a hex escape runs on through every hex digit after it, and "\xFFb" would be read as
// one escape.
std::vector<WideCase> WideCases() {
    return {
        {"65001-ascii", 65001, "plain"},
        {"65001-two-three-four", 65001, "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"},
        {"65001-invalid-byte", 65001,
         "a\xFF"
         "b"},
        {"65001-lone-continuation", 65001,
         "a\x80"
         "b"},
        {"65001-truncated", 65001, "a\xE4\xB8"},
        {"65001-truncated-middle", 65001, "\xE4\xB8z"},
        {"65001-truncated-before-ascii", 65001, "a\xE4z"},
        {"65001-overlong", 65001, "\xC0\x80\xC1\xBF"},
        {"65001-overlong-three", 65001, "\xE0\x80\xAF"},
        {"65001-surrogate", 65001, "\xED\xA0\x80"},
        {"65001-beyond-unicode", 65001, "\xF4\x90\x80\x80"},
        {"65001-five-byte", 65001, "\xF8\x88\x80\x80\x80"},
        {"65001-zero-ends", 65001, std::string("ab\0cd", 5)},
        {"1252-high", 1252, "caf\xE9 \x80\x9F"},
        {"1252-undefined", 1252, "\x81\x8D\x8F\x90\x9D"},
        {"936-chinese", 936, "\xD6\xD0\xCE\xC4"},
        {"936-euro", 936, "\x80"},
        {"936-bad-trail", 936, "\x81\x20z"},
        {"936-lone-lead-at-end", 936, "a\xD6"},
        {"936-ff", 936, "\xFF"},
        {"936-extension", 936, "\x81\x40\xFE\x4F"},
        {"936-user-defined", 936, "\xAA\xA1\xAF\xFE\xF8\xA1"},
        {"950-chinese", 950, "\xA4\xA4\xA4\xE5"},
        {"950-bad-trail", 950, "\xA4\x20z"},
        {"950-lone-lead-at-end", 950, "a\xA4"},
        {"950-80-and-ff", 950, "\x80\xFF"},
        {"950-user-defined", 950, "\xFA\x40"},
        {"950-eten", 950, "\xF9\xFE\xC6\xA1"},
    };
}

constexpr const char* kBestFit =
    "a character the page lacks becomes \"?\", never a look-alike: the system's best fit turns a fraction "
    "slash or a full-width solidus into a path separator, and a prime into a quote";

// Surrogate units such as 0xD800 are written as single wide characters to build lone, reversed and
// trailing halves. With a 32-bit wchar_t, \U0001F600 is one unit rather than a pair, which is why
// the pair cases outside 65001 carry kWideIs32Bits.
std::vector<NarrowCase> NarrowCases() {
    return {
        {"65001-ascii", 65001, L"plain"},
        {"65001-bmp-and-pair", 65001, L"\xE9\x4E2D\U0001F600"},
        {"65001-lone-high", 65001, L"a\xD800z"},
        {"65001-lone-low", 65001, L"a\xDC00z"},
        {"65001-reversed-pair", 65001, L"\xDE00\xD83D"},
        {"65001-high-at-end", 65001, L"a\xD83D"},
        {"65001-zero-ends", 65001, std::wstring(L"ab\0cd", 5)},
        {"1252-latin", 1252, L"caf\xE9 \x20AC"},
        {"1252-unmappable", 1252,
         L"a\x4E2D"
         L"b"},
        {"1252-best-fit", 1252, L"\x100\x2215\xFF0F\x2033", kBestFit},
        {"1252-pair", 1252, L"\U0001F600", kWideIs32Bits},
        {"1252-lone-surrogate", 1252, L"a\xD800"},
        {"1252-c1-controls", 1252, L"\x81\x8D"},
        {"936-chinese", 936, L"\x4E2D\x6587"},
        {"936-euro", 936, L"\x20AC"},
        {"936-unmappable", 936, L"\xE9\x0E01"},
        {"936-pair", 936, L"\U0001F600", kWideIs32Bits},
        {"936-user-defined", 936, L"\xE000\xE233\xE234"},
        {"936-lone-surrogate", 936, L"\xDC00"},
        {"950-chinese", 950, L"\x4E2D\x6587"},
        {"950-simplified-only", 950, L"\x8FD9"},
        {"950-pair", 950, L"\U0001F600", kWideIs32Bits},
        {"950-user-defined", 950, L"\xE000\xE09D"},
        {"950-lone-surrogate", 950, L"\xD800"},
    };
}

}  // namespace

std::vector<Answer> RunTables(Subject& subject, const std::string& folder) {
    std::vector<Answer> answers;
    // Every answer passes through Shorten here, so no table needs its own limit.
    auto add = [&answers](std::string name, std::string text, const char* deliberate) {
        answers.push_back({std::move(name), Shorten(std::move(text)), deliberate});
    };

    for (const SplitCase& c : SplitCases())
        add(std::string("split/") + c.name, ShowArguments(subject.SplitCommandLine(c.line)), c.deliberate);

    // All profile files are written before the first read. absent.ini is not among them, which the
    // missing-file case counts on.
    for (const ProfileFile& f : ProfileFiles()) WriteBytes(folder + f.name, f.bytes);
    for (const ReadCase& c : ReadCases())
        add(std::string("read/") + c.name,
            ShowWide(subject.ReadProfile(c.section, c.key, c.fallback, c.bufferChars, folder + c.file)),
            c.deliberate);

    for (const WriteCase& c : WriteCases()) {
        const std::string path = folder + "write-" + c.name + ".ini";
        // Removing the file first keeps one left by an earlier run from changing the starting
        // bytes; a case without initial bytes thus starts with no file.
        std::remove(path.c_str());
        if (c.initial) WriteBytes(path, *c.initial);
        std::string results;
        // One digit per write, 1 for success and 0 for failure, so three writes that all succeed
        // give "111".
        for (const Write& w : c.writes)
            results += subject.WriteProfile(w.section, w.key ? &*w.key : nullptr,
                                            w.value ? &*w.value : nullptr, path)
                           ? "1"
                           : "0";
        // The file is read back once, after every write of the case, and shown as bytes so that
        // line ends and encoding are compared exactly.
        std::optional<std::string> bytes = ReadBytes(path);
        // The digits hold only 0 and 1, and ShowBytes escapes any bar in the file, so the first
        // bar always ends the digits.
        add(std::string("write/") + c.name, results + "|" + (bytes ? ShowBytes(*bytes) : "<no file>"),
            c.deliberate);
    }

    for (const WideCase& c : WideCases())
        add(std::string("to-wide/") + c.name, ShowWide(subject.ToWide(c.bytes, c.codePage)), c.deliberate);
    for (const NarrowCase& c : NarrowCases())
        add(std::string("to-narrow/") + c.name, ShowBytes(subject.ToNarrow(c.text, c.codePage)),
            c.deliberate);
    return answers;
}

std::string FormatAnswers(const std::vector<Answer>& answers) {
    std::string out;
    // Tab separates the name from the text. Plain keeps tabs and line ends out of every text, so
    // each answer is exactly one line.
    for (const Answer& a : answers) out += a.name + "\t" + a.text + "\n";
    return out;
}

}  // namespace oracle
