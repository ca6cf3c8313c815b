// The Win32 services that have no POSIX twin to share a test with: accounts,
// the single-instance lock, known folders and path parts, the system's
// version, the process list, the shell and the crash filter.
#include "platform/Accounts.h"
#include "platform/CrashHandler.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/ProcessList.h"
#include "platform/ShellOpen.h"
#include "platform/SingleInstance.h"
#include "platform/WindowsVersion.h"

#include "common/test_files.h"

#include <windows.h>

#include <shlobj.h>

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <exception>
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

// A second instance is told apart from a lock that could not be made at all.
TEST(SingleInstance, OtherHolderOrFailure) {
    const std::string suffix = std::to_string(GetCurrentProcessId());
    const std::string name = "D1A547DB89C0BC61_Installer_Lexivar_test_" + suffix;
    Platform::SingleInstanceLock first, second;
    EXPECT_TRUE(first.Acquire(name));
    EXPECT_FALSE(second.Acquire(name));
    EXPECT_TRUE(second.HeldElsewhere());
    first.Release();
    EXPECT_TRUE(second.Acquire(name));

    // The name already belongs to an object of another kind: no mutex can be made under it.
    const std::string taken = "lexivar_test_event_" + suffix;
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, taken.c_str());
    ASSERT_NE(event, nullptr);
    Platform::SingleInstanceLock third;
    EXPECT_FALSE(third.Acquire(taken));
    EXPECT_FALSE(third.HeldElsewhere());
    EXPECT_NE(third.Failure().find("CreateMutexW failed"), std::string::npos) << third.Failure();
    CloseHandle(event);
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

namespace {
// The layer speaks UTF-8; a path's u8string is of another character type.
std::string Utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}
}  // namespace

// The process list names programs by their file names, compared exactly; the
// user's own processes are found with `ownOnly` too.
TEST(ProcessList, FindsTheChildByItsExactImageName) {
    const fs::path exe = lexivar::test::ScratchDir("ProcessList") / "Lexivar_un_asa.exe";
    fs::copy_file(fs::u8path(LEXIVAR_BUILD_DIR "/tests/utils/test_child.exe"), exe);
    Platform::Handle inRead, inWrite, outRead, outWrite;
    ASSERT_TRUE(Platform::CreatePipe(inRead, inWrite));
    ASSERT_TRUE(Platform::CreatePipe(outRead, outWrite));
    Platform::ChildProcess child;
    ASSERT_EQ(Platform::Spawn({Utf8(exe), "wait"}, inRead, outWrite, Platform::kNullHandle, "", child), 0);
    Platform::CloseHandle(inRead);
    Platform::CloseHandle(outWrite);
    char ready[6] = {};
    size_t got = 0;
    ASSERT_TRUE(Platform::ReadFile(outRead, ready, sizeof ready, got));  // it runs the program now

    const auto has = [&child](const std::vector<uint32_t>& found) {
        return std::find(found.begin(), found.end(), static_cast<uint32_t>(child.processId)) != found.end();
    };
    EXPECT_TRUE(has(Platform::FindProcessesByImageName("Lexivar_un_asa.exe")));
    EXPECT_TRUE(has(Platform::FindProcessesByImageName("Lexivar_un_asa.exe", true)));
    EXPECT_FALSE(has(Platform::FindProcessesByImageName("lexivar_un_asa.exe")));  // exact case
    EXPECT_FALSE(has(Platform::FindProcessesByImageName("Lexivar_un_asa")));
    EXPECT_TRUE(Platform::FindProcessesByImageName("").empty());
    Platform::CloseHandle(inWrite);  // its input ends, and so does it
    Platform::WaitForExit(child);
    Platform::CloseHandle(outRead);
    EXPECT_FALSE(has(Platform::FindProcessesByImageName("Lexivar_un_asa.exe")));
    Platform::ReleaseChild(child);
}

// Only web addresses reach the shell, which would start a program as readily.
TEST(ShellOpen, OnlyWebAddressesGoToTheShell) {
    for (const char* text : {"", "-x", "C:\\windows\\system32\\cmd.exe", "file:///C:/windows/notepad.exe",
                             "javascript:alert(1)", "HTTPS//x"})
        EXPECT_FALSE(Platform::OpenUrl(text)) << text;
    const fs::path marker = lexivar::test::ScratchDir("ShellOpen");
    EXPECT_FALSE(Platform::StartDetached("", {}, Utf8(marker)));
    EXPECT_TRUE(Platform::StartDetached(LEXIVAR_BUILD_DIR "/tests/utils/test_child.exe", {"exit", "0"},
                                        Utf8(marker)));
}

// The hook runs once, then the process ends with the crash's own code; a hook
// that hangs is cut off after its time.
TEST(CrashHandlerDeathTest, HookRunsThenTheProcessEndsWithTheCrashCode) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Platform::InstallCrashHandlers([] {
                std::fputs("crash reported\n", stderr);
                std::fflush(stderr);  // the C runtime buffers it when it is a pipe
            });
            RaiseException(0xE0424242, EXCEPTION_NONCONTINUABLE, 0, nullptr);
        },
        ::testing::ExitedWithCode(static_cast<int>(0xE0424242)), "crash reported");
    EXPECT_EXIT(
        {
            Platform::InstallCrashHandlers([] {
                std::fputs("terminate reported\n", stderr);
                std::fflush(stderr);
            });
            std::terminate();
        },
        ::testing::ExitedWithCode(3), "terminate reported");
    EXPECT_EXIT(
        {
            Platform::InstallCrashHandlers([] {
                std::fputs("hook hangs\n", stderr);
                std::fflush(stderr);
                for (;;) Sleep(1000);
            });
            std::terminate();
        },
        ::testing::ExitedWithCode(3), "hook hangs");
}
