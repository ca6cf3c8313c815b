// The Win32 services that have no POSIX twin to share a test with: accounts,
// known folders and path parts, the system's version.
#include "platform/Accounts.h"
#include "platform/Paths.h"
#include "platform/WindowsVersion.h"

#include <windows.h>

#include <shlobj.h>

#include <gtest/gtest.h>
#include <filesystem>

namespace fs = std::filesystem;

TEST(Accounts, Queries) {
    EXPECT_EQ(Platform::IsProcessAdmin(), IsUserAnAdmin() != FALSE);
    EXPECT_FALSE(Platform::IsAdminAccount("no-such-user-lexivar"));
    EXPECT_FALSE(Platform::IsAdminAccount(""));
    std::string console;
    EXPECT_TRUE(Platform::GetConsoleUserName(console));
    EXPECT_FALSE(console.empty());
}

TEST(Paths, KnownFoldersAreFullPathsThatExist) {
    using Platform::KnownFolder;
    for (KnownFolder folder : {KnownFolder::AppData, KnownFolder::LocalAppData, KnownFolder::ProgramFiles,
                               KnownFolder::Temp, KnownFolder::Config, KnownFolder::Runtime}) {
        const std::string path = Platform::GetKnownFolder(folder);
        ASSERT_GT(path.size(), 3u) << static_cast<int>(folder);
        EXPECT_EQ(path[1], ':') << path;
        EXPECT_FALSE(Platform::IsPathSeparator(path.back())) << path;
        EXPECT_TRUE(fs::is_directory(fs::u8path(path))) << path;
    }
    EXPECT_EQ(Platform::FileNamePart(Platform::ExecutablePath()), "platform_test.exe");
}

TEST(Paths, PartsSplitAtEitherSeparatorAndKeepRoots) {
    struct Case {
        const char* path;
        const char* directory;
        const char* file;
    } cases[] = {
        {"C:\\Program Files\\Lexivar\\lexivar.exe", "C:\\Program Files\\Lexivar", "lexivar.exe"},
        {"C:/data/set.ini", "C:/data", "set.ini"},
        {"C:\\set.ini", "C:\\", "set.ini"},
        {"C:\\dir\\", "C:\\dir", ""},
        {"\\\\server\\share\\f.txt", "\\\\server\\share", "f.txt"},
        {"set.ini", "", "set.ini"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Platform::DirectoryPart(c.path), c.directory) << c.path;
        EXPECT_EQ(Platform::FileNamePart(c.path), c.file) << c.path;
    }
}

TEST(WindowsVersion, TheSystemsOwnNumbers) {
    const auto version = Platform::GetWindowsVersion();
    ASSERT_TRUE(version);
    EXPECT_GE(version->major, 5u);
    EXPECT_GT(version->build, 0u);
}
