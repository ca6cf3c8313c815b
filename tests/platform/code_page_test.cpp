#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <string>

// UTF-8 over the whole text follows the page's rules for damaged bytes, and a
// zero character stays in the text where the page would stop at it.
TEST(CodePage, Utf8OverTheWholeText) {
    const std::wstring text = L"温馨提示 Lexivar \U0001F600";
    EXPECT_EQ(Platform::Utf8ToWide(Platform::WideToUtf8(text)), text);

    struct Case {
        std::string bytes;
        std::wstring wide;
    };
    const Case cases[] = {
        {"a\xC3", L"a\xFFFD"},  // cut short by the end
        {"\xFF\xFE", L"\xFFFD\xFFFD"},
        {std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
        {std::string("\xC3\0z", 3), std::wstring(L"\xFFFD\0z", 3)},  // cut short by a zero
    };
    for (const Case& c : cases) EXPECT_EQ(Platform::Utf8ToWide(c.bytes), c.wide) << c.bytes;
    EXPECT_EQ(Platform::WideToUtf8(std::wstring(L"\x4E2D\0\x6587", 3)),
              std::string("\xE4\xB8\xAD\0\xE6\x96\x87", 7));

    EXPECT_EQ(Platform::MultiByteToWide(std::string("a\0b", 3), Platform::kCodePageUtf8), L"a");
    EXPECT_EQ(Platform::WideToMultiByte(std::wstring(L"a\0b", 3), Platform::kCodePageUtf8), "a");
}
