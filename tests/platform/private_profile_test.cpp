/*
 * Tests for the private profile functions, both on in-memory text and on real files in a scratch
 * folder. FindProfileValue is checked on parsing: header and key matching, trimming, quotes and
 * malformed lines. The read functions are checked on the fallback for a missing file and on
 * cutting results to the caller's buffer. The write function is checked on editing a file in
 * place, deleting keys and sections, and refusing a value with line breaks.
 */
#include "platform/PrivateProfile.h"

#include "common/test_files.h"

#include <gtest/gtest.h>
#include <filesystem>

namespace fs = std::filesystem;
using Platform::FindProfileValue;

TEST(PrivateProfile, Lookup) {
    // The text opens with a UTF-8 byte order mark and a comment line. A header has blanks around
    // it and inside its brackets, and a lowercase key has spaces around its `=`. "[Next" lacks its
    // closing bracket, so "Key=v" after it still belongs to Install.
    const std::string content =
        "\xEF\xBB\xBF; comment\r\n"
        "[Other]\r\nDownloadType=9\r\n"
        "  [ install ]  \r\n"
        "  downloadtype = 2 \r\n"
        "Quoted=\"  spaced  \"\r\n"
        "Empty=\r\n"
        "NoEquals\r\n"
        "DownloadType=3\r\n"
        "[Next\n"
        "Key=v\n";
    // An empty `value` means the lookup must find no key at all.
    struct Case {
        const char* section;
        const char* key;
        std::optional<std::string> value;
    } cases[] = {
        {"Install", "DownloadType", "2"},  // case-insensitive, first wins, blanks trimmed
        {"INSTALL", "quoted", "  spaced  "},   {"Install", "Empty", ""},
        {"Install", "NoEquals", std::nullopt}, {"Install", "Key", "v"},  // "[Next" is no header
        {"Other", "DownloadType", "9"},        {"Next", "Key", std::nullopt},
        {"Missing", "Key", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(FindProfileValue(content, c.section, c.key), c.value) << c.key;
}

TEST(PrivateProfile, ReadsCutToTheBufferAndDefaults) {
    fs::path dir = lexivar::test::ScratchDir("ProfileRead");
    std::string path = (dir / "a.ini").string();
    // With no file at all, the fallback comes back unchanged.
    EXPECT_EQ(Platform::GetPrivateProfileStringW(L"S", L"K", L"def", 260, path), L"def");  // no file
#if defined(_WIN32)
    const std::string utf8 = "\xEF\xBB\xBF";  // without its mark the system reads the ANSI page
#else
    // Elsewhere the layer reads UTF-8 without a mark, so none is written.
    const std::string utf8;
#endif
    lexivar::test::WriteFile(path,
                             utf8 + "[S]\nK=" + std::string(300, 'x') + "\nW=\xE4\xB8\xAD\xE6\x96\x87\n");
    // A buffer of 260 keeps 259 characters plus the terminator, so the 300 x's are cut to 259.
    // Lowercase "s" and "k" still match "[S]" and "K".
    EXPECT_EQ(Platform::GetPrivateProfileStringW(L"s", L"k", L"", 260, path), std::wstring(259, L'x'));
    // The buffer of 2 counts wide characters, one plus the terminator. The three UTF-8 bytes of 中
    // are one wide character, so it fits whole.
    EXPECT_EQ(Platform::GetPrivateProfileStringW(L"S", L"W", L"", 2, path), L"中");  // characters, not bytes
    // The narrow variant cuts the same way: a buffer of 5 gives four characters.
    EXPECT_EQ(Platform::GetPrivateProfileStringA("S", "K", "", 5, path), "xxxx");
}

TEST(PrivateProfile, WritesKeepOtherLines) {
    fs::path dir = lexivar::test::ScratchDir("ProfileWrite");
    std::string path = (dir / "set.ini").string();
    std::wstring v1 = L"C:/x", v2 = L"zh-CN";
    std::wstring k1 = L"InstallPath", k2 = L"Language";
    ASSERT_TRUE(Platform::WritePrivateProfileStringW(L"Install", &k1, &v1, path));  // creates the file
    EXPECT_EQ(lexivar::test::ReadFile(path), "[Install]\r\nInstallPath=C:/x\r\n");

#if defined(_WIN32)
    // The system lays every line out anew when it writes (see the oracle's tables).
    const std::string other = "Other=1\r\n", gap;
#else
    const std::string other = "Other = 1\r\n", gap = "\r\n";
#endif
    lexivar::test::WriteFile(
        path, "; keep me\r\n[Install]\r\ninstallpath=old\r\n" + other + gap + "[Tail]\r\nX=1\r\n");
    // The lowercase section name finds "[Install]". The existing lowercase key keeps its spelling
    // and only its value is replaced.
    ASSERT_TRUE(Platform::WritePrivateProfileStringW(L"install", &k1, &v1, path));
    // A new key goes after the section's last key, ahead of the blank gap before "[Tail]".
    ASSERT_TRUE(Platform::WritePrivateProfileStringW(L"Install", &k2, &v2, path));
    // A section that does not exist yet is appended at the end of the file.
    ASSERT_TRUE(Platform::WritePrivateProfileStringW(L"New", &k2, &v2, path));
    EXPECT_EQ(lexivar::test::ReadFile(path), "; keep me\r\n[Install]\r\ninstallpath=C:/x\r\n" + other +
                                                 "Language=zh-CN\r\n" + gap +
                                                 "[Tail]\r\nX=1\r\n[New]\r\nLanguage=zh-CN\r\n");

    // A null value removes only that key's line.
    ASSERT_TRUE(Platform::WritePrivateProfileStringW(L"Install", &k2, nullptr, path));   // delete a key
    // A null key removes the header and all of its lines.
    ASSERT_TRUE(Platform::WritePrivateProfileStringW(L"Tail", nullptr, nullptr, path));  // delete a section
    EXPECT_EQ(lexivar::test::ReadFile(path),
              "; keep me\r\n[Install]\r\ninstallpath=C:/x\r\n" + other + gap + "[New]\r\nLanguage=zh-CN\r\n");

    std::wstring injected = L"x\r\n[Evil]\r\nk=v";
    // A value carrying CR LF could plant a new section, so the write is refused. The read below
    // shows the file kept its old value.
    EXPECT_FALSE(Platform::WritePrivateProfileStringW(L"Install", &k1, &injected, path));
    EXPECT_EQ(Platform::GetPrivateProfileStringW(L"Install", L"InstallPath", L"", 260, path), L"C:/x");
}
