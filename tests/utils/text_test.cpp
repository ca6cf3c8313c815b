/*
 * Tests text helpers. Wide text converts to and from several code pages both ways, and invalid or
 * unmappable input has set results. The ANSI page is checked against the system's page. Trimming,
 * URL encoding, URL segment picking and ReplaceAll are covered, and number parsing reports its
 * outcome and writes a value in every case.
 */
#include "utils/Text.h"

#include "platform/CodePage.h"

#include <gtest/gtest.h>

using namespace Utils;

TEST(Text, CodePageRoundTrips) {
    struct Case {
        unsigned int codePage;
        std::string bytes;
        std::wstring text;
    } cases[] = {
        {936, "\xD6\xD0\xCE\xC4", L"中文"},
        {950, "\xA4\xA4\xA4\xE5", L"中文"},
        {1252, "caf\xE9", L"café"},
        {kCodePageUtf8, "\xE4\xB8\xAD", L"中"},
    };
    // Each case converts both ways, so bytes and text must match exactly.
    for (const Case& c : cases) {
        EXPECT_TRUE(IsValidCodePage(c.codePage)) << c.codePage;
        EXPECT_EQ(ToWide(c.bytes, c.codePage), c.text) << c.codePage;
        EXPECT_EQ(ToNarrow(c.text, c.codePage), c.bytes) << c.codePage;
    }
    // A number that is no known page is refused.
    EXPECT_FALSE(IsValidCodePage(12345));
}

TEST(Text, ConversionEdges) {
    EXPECT_EQ(ToWide("", kCodePageUtf8), L"");
    // The string's size is 5, yet conversion stops at the first zero byte.
    EXPECT_EQ(ToWide(std::string("ab\0cd", 5), kCodePageUtf8), L"ab");  // ends at the first zero
    // An invalid byte becomes U+FFFD and conversion goes on.
    EXPECT_EQ(ToWide("a\xFF"
                     "b",
                     kCodePageUtf8),
              L"a\xFFFD"
              L"b");
    // A character the page cannot hold becomes '?'.
    EXPECT_EQ(ToNarrow(L"a中b", 1252), "a?b");
    // Two leftover bytes give one replacement character, not one per byte.
    EXPECT_EQ(ToWide("\xE4\xB8", kCodePageUtf8), L"\xFFFD");  // truncated sequence
    EXPECT_EQ(ToWide("a\xE4z", kCodePageUtf8), L"a\xFFFDz");  // cut short by the next character
}

// The ANSI page is UTF-8 on POSIX systems and the system's own on Windows.
TEST(Text, AnsiPage) {
    const unsigned int ansi = Platform::AnsiCodePage();
#if !defined(_WIN32)
    EXPECT_EQ(ansi, kCodePageUtf8);
#endif
    for (const wchar_t* text : {L"plain", L"café", L"中文"}) {
        const std::string bytes = ToNarrow(text, ansi);
        // kCodePageAnsi must give the same bytes as the page's own number.
        EXPECT_EQ(ToNarrow(text, kCodePageAnsi), bytes);
        EXPECT_EQ(Utf8ToAnsi(ToNarrow(text, kCodePageUtf8)), bytes);
        // A '?' means the page lost a character, so the way back cannot match.
        if (bytes.find('?') == std::string::npos) {
            EXPECT_EQ(ToWide(bytes, kCodePageAnsi), text);
        }
    }
}

TEST(Text, Trim) {
    // The trimmed set is space, tab, CR, LF, VT and FF.
    EXPECT_EQ(Trim(L" \t\r\n\v\fa b \r\n"), L"a b");
    EXPECT_EQ(TrimLeft(L"  a "), L"a ");
    EXPECT_EQ(TrimRight(L"  a \r\n"), L"  a");
    EXPECT_EQ(Trim(L" \t "), L"");
    EXPECT_EQ(Trim(L"\x3000x"), L"\x3000x");  // only the C library's six
}

TEST(Text, UrlEncode) {
    // Space becomes '+'; non-ASCII is encoded as its UTF-8 bytes in upper-case %XX.
    EXPECT_EQ(UrlEncode(L"a b"), L"a+b");
    EXPECT_EQ(UrlEncode(L"é"), L"%C3%A9");
    // Reserved characters, '%' and '+' pass through unchanged, so encoded input is not encoded
    // twice.
    EXPECT_EQ(UrlEncode(L"http://h/p?a=1&b=%2+"), L"http://h/p?a=1&b=%2+");
    // Tab and DEL are control characters and get percent-encoded.
    EXPECT_EQ(UrlEncode(L"\t\x7F"), L"%09%7F");
}

TEST(Text, UrlParentSegment) {
    // Picks the segment just before the last one; "a/setup.exe" has no such segment, while "/x/"
    // gives "x" because its last segment is empty.
    EXPECT_EQ(UrlParentSegment("http://h/pkg/0123abcd/setup.exe"), "0123abcd");
    EXPECT_EQ(UrlParentSegment("setup.exe"), "");
    EXPECT_EQ(UrlParentSegment("a/setup.exe"), "");
    EXPECT_EQ(UrlParentSegment(""), "");
    EXPECT_EQ(UrlParentSegment("/x/"), "x");
}

TEST(Text, ReplaceAll) {
    EXPECT_EQ(ReplaceAll(L"x${ROUTE}y${ROUTE}", L"${ROUTE}", L"r"), L"xryr");
    // An empty pattern leaves the input as it is.
    EXPECT_EQ(ReplaceAll(L"abc", L"", L"z"), L"abc");
    EXPECT_EQ(ReplaceAll(L"aa", L"a", L"aa"), L"aaaa");  // a replacement holding the pattern ends
}

TEST(Text, Numbers) {
    struct Case {
        const wchar_t* text;
        NumberParse result;
        int32_t value;
    } ints[] = {
        {L"  42abc", NumberParse::Ok, 42},
        {L"-7", NumberParse::Ok, -7},
        {L"abc", NumberParse::NotANumber, 0},
        {L"", NumberParse::NotANumber, 0},
        {L"99999999999", NumberParse::OutOfRange, INT32_MAX},
        {L"-99999999999", NumberParse::OutOfRange, INT32_MIN},
    };
    for (const Case& c : ints) {
        // v starts at 12345 to show every outcome writes it: 0 for not a number, the clamped limit
        // for out of range.
        int32_t v = 12345;
        // Leading spaces are skipped and trailing text is ignored, so "  42abc" gives 42.
        EXPECT_EQ(ParseInt32(c.text, v), c.result) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    double d = 0;
    EXPECT_EQ(ParseDouble(L" 0.25x", d), NumberParse::Ok);
    EXPECT_DOUBLE_EQ(d, 0.25);
    EXPECT_EQ(ParseDouble(L"", d), NumberParse::NotANumber);
    // 1e999 is beyond a double's range.
    EXPECT_EQ(ParseDouble(L"1e999", d), NumberParse::OutOfRange);
}
