/*
 * Tests ParseOptions on installer and uninstaller command lines, along with IniRead and IniWrite
 * on a small temporary file. ParseOptions takes the argument list and the switch that starts the
 * trailing folder. The result exposes silent and console flags, named values through Get and Flag,
 * and the folder that follows the switch.
 */
#include <gtest/gtest.h>

#include "package/ini_file.h"
#include "package/options.h"

#include <filesystem>
#include <fstream>

using lexivar::package::ParseOptions;

TEST(PackageOptions, InstallerCommandLineWithBlankFolderAfterD) {
    // The folder after "/D=" is spread over two arguments because it contains a blank; they are
    // joined with one space, so "/D=/opt/my" and "apps/Lexivar" become "/opt/my apps/Lexivar", the
    // same as instdir.
    auto o = ParseOptions({"/S", "-console=show", "-version=1.0.0", "-adminact=true",
                           "-authorizationact=false", "-dsc=true", "-ssc=false", "-inslang=zh-TW", "--extra",
                           "-instdir=/opt/my apps/Lexivar", "/D=/opt/my", "apps/Lexivar"},
                          "/D=");
    EXPECT_TRUE(o.m_silent);
    EXPECT_TRUE(o.m_console);
    EXPECT_TRUE(o.Flag("adminact"));
    EXPECT_FALSE(o.Flag("authorizationact"));
    EXPECT_TRUE(o.Flag("dsc"));
    EXPECT_FALSE(o.Flag("ssc"));
    EXPECT_EQ(o.Get("inslang"), "zh-TW");
    EXPECT_EQ(o.Get("instdir"), "/opt/my apps/Lexivar");
    ASSERT_TRUE(o.m_hasTailFolder);
    EXPECT_EQ(o.m_tailFolder, "/opt/my apps/Lexivar");
}

// Once "_?=" is seen, every later argument belongs to the folder, even one that looks like a
// switch: "/a", "b" and "/D=c" join into "/a b /D=c".
TEST(PackageOptions, UninstallerFolderAfterQuestionSwitchTakesTheRest) {
    auto o = ParseOptions(
        {"/S", "-adminact=false", "-authorizationact=true", "-console=show", "_?=/a", "b", "/D=c"}, "_?=");
    EXPECT_TRUE(o.m_console);
    EXPECT_EQ(o.m_tailFolder, "/a b /D=c");
    // With only "/S" there is no tail switch, so no folder is recorded and console stays off.
    auto none = ParseOptions({"/S"}, "_?=");
    EXPECT_FALSE(none.m_hasTailFolder);
    EXPECT_FALSE(none.m_console);
    EXPECT_FALSE(none.Flag("dsc"));  // only the exact text "true" counts
}

TEST(PackageIni, WritesKeepOtherLinesAndMatchNamesIgnoringCase) {
    auto file = std::filesystem::path(testing::TempDir()) / "pkg_ini_test.ini";
    {
        std::ofstream out(file, std::ios::trunc);
        // The sections are written "[install]" and "[Uninstall]", so the lookups through
        // "INSTALL", "Install" and "isoverride" below pass only if section and key names match
        // regardless of case.
        out << "; note\n[install]\nlanguage = en-US\nOther=1\n\n[Uninstall]\nIsOverride=false\n";
    }
    EXPECT_EQ(lexivar::package::IniRead(file, "Uninstall", "isoverride", "true"), "false");
    ASSERT_TRUE(lexivar::package::IniWrite(file, "Install", "Language", "zh-CN"));
    ASSERT_TRUE(lexivar::package::IniWrite(file, "New", "Key", "v"));
    EXPECT_EQ(lexivar::package::IniRead(file, "INSTALL", "Language", ""), "zh-CN");
    EXPECT_EQ(lexivar::package::IniRead(file, "Install", "Other", ""), "1");
    EXPECT_EQ(lexivar::package::IniRead(file, "New", "Key", ""), "v");
    // A section that does not exist yields the default given by the caller.
    EXPECT_EQ(lexivar::package::IniRead(file, "Missing", "Key", "dflt"), "dflt");
    std::ifstream in(file);
    std::string first;
    std::getline(in, first);
    // The leading comment line is still first after two writes.
    EXPECT_EQ(first, "; note");
    std::filesystem::remove(file);
}
