#include <gtest/gtest.h>

#include <regex>

#include "common/test_files.h"
#include "install/Records.h"
#include "platform/Paths.h"
#include "platform/PrivateProfile.h"
#include "utils/Text.h"

#if defined(_WIN32)
#include "common/user_hive.h"
#else
#include "utils/scoped_env.h"
#endif

namespace fs = std::filesystem;

namespace {

// The records join names to folders with the system's own separator: a
// backslash on Windows, where the uninstaller and the product read them.
const std::wstring kSep(1, static_cast<wchar_t>(Platform::kPathSeparator));

// Points the registry and the application data folder at a scratch folder:
// the records file and the XDG folders here; on Windows a private key for
// the current user's hive, in which the shell's "AppData" folder is
// redirected as a user's own can be.
class RecordsTest : public testing::Test {
protected:
    RecordsTest() {
#if defined(_WIN32)
        // A user's application data folder exists; the shell names no folder that does not.
        fs::create_directories(m_root / "data");
        m_hive.RedirectShellFolder(L"AppData", Path("data"));
#endif
    }
    std::wstring Path(const std::string& relative) const {
        return (m_root / relative).make_preferred().wstring();
    }
    std::string Ini(const std::string& file, const char* section, const char* key) const {
        return Platform::GetPrivateProfileStringA(section, key, "<none>", 300, (m_root / file).string());
    }

    fs::path m_root = lexivar::test::ScratchDir(
        "records " + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
#if defined(_WIN32)
    lexivar::test::ScopedUserHive m_hive;
#else
    lexivar::test::ScopedEnv m_config{"XDG_CONFIG_HOME", (m_root / "config").string()};
    lexivar::test::ScopedEnv m_data{"XDG_DATA_HOME", (m_root / "data").string()};
    lexivar::test::ScopedEnv m_home{"HOME", (m_root / "home").string()};
#endif
};

}  // namespace

TEST_F(RecordsTest, NoRecordsMeansDefaultFolderFromTheAdminFlags) {
    const InstallRecords none = ReadInstallRecords();
    EXPECT_TRUE(none.registeredInstallPath.empty());
    EXPECT_TRUE(none.registeredUninstEp.empty());
    EXPECT_EQ(GetDefaultInstallDir(none, true, true), Path("data/kavro/Lexivar"));
    const std::wstring programFiles = GetDefaultInstallDir(none, true, false);
    EXPECT_EQ(programFiles, GetDefaultInstallDir(none, false, true));
    const std::wstring base =
        Utils::ToWide(Platform::GetKnownFolder(Platform::KnownFolder::ProgramFiles), Utils::kCodePageUtf8);
#if defined(_WIN32)
    EXPECT_FALSE(base.empty());
#else
    EXPECT_TRUE(base.ends_with(L"opt")) << Utils::Narrow(base);
#endif
    EXPECT_EQ(programFiles, base + kSep + L"Lexivar") << Utils::Narrow(programFiles);
}

TEST_F(RecordsTest, RegistryRoundTripAndUninstallerFallback) {
    const std::wstring folder = Path("my apps/Lexivar");
    std::wstring uninst;
    WriteInstallRegistry(folder, uninst);  // no uninstaller there yet: only the folder is recorded
    EXPECT_EQ(uninst, folder + kSep + L"uninst.ep");
    InstallRecords r = ReadInstallRecords();
    EXPECT_EQ(r.registeredInstallPath, folder);
    EXPECT_EQ(r.registeredUninstEp, folder + kSep + L"uninst.ep");
#if defined(_WIN32)
    // In the registry itself, where the uninstaller and the product read them.
    const wchar_t* key = L"Software\\ZeRinSoft\\Lexivar";
    EXPECT_EQ(m_hive.Read(key, L"InstallPath"), folder);
    EXPECT_EQ(m_hive.Read(key, L"UnInstallEp"), L"<none>");
#endif
    // The recorded folder is the default only while its uninstaller exists.
    EXPECT_EQ(GetDefaultInstallDir(r, true, true), Path("data/kavro/Lexivar"));
    fs::create_directories(m_root / "my apps/Lexivar/bin");
    lexivar::test::WriteFile(m_root / "my apps/Lexivar/uninst.ep", "x");
    EXPECT_EQ(GetDefaultInstallDir(r, true, true), folder);

    std::wstring reported = Path("my apps/Lexivar/bin/remove");
    lexivar::test::WriteFile(m_root / "my apps/Lexivar/bin/remove", "x");
    WriteInstallRegistry(folder, reported);
    EXPECT_EQ(ReadInstallRecords().registeredUninstEp, reported);
#if defined(_WIN32)
    EXPECT_EQ(m_hive.Read(key, L"UnInstallEp"), reported);
#endif
}

TEST_F(RecordsTest, FolderComparisonsAndKeepingThePreviousVersion) {
    EXPECT_TRUE(IsDefaultInstallDir(L"/opt/Lexivar/", L"/opt/Lexivar"));
    EXPECT_TRUE(IsDefaultInstallDir(L"/opt/./Lexivar", L"/opt/Lexivar"));
    EXPECT_FALSE(IsDefaultInstallDir(L"/opt/Lexivar/sub", L"/opt/Lexivar"));
#if defined(_WIN32)
    // Its file systems name a folder by any case of its name, and by either separator.
    EXPECT_TRUE(IsDefaultInstallDir(L"/opt/lexivar", L"/opt/Lexivar"));
    EXPECT_TRUE(IsDefaultInstallDir(L"c:/program files/lexivar/", L"C:\\Program Files\\Lexivar"));
    EXPECT_FALSE(IsDefaultInstallDir(L"D:\\Program Files\\Lexivar", L"C:\\Program Files\\Lexivar"));
#else
    EXPECT_FALSE(IsDefaultInstallDir(L"/opt/lexivar", L"/opt/Lexivar"));
#endif

    const std::wstring folder = Path("inst");
    fs::create_directories(m_root / "inst");
    struct Case {
        const char* setIni;  // nullptr: no file
        std::wstring registered, target;
        bool keeps;
    };
    const Case cases[] = {
        {"[Uninstall]\nIsOverride=false\n", folder, folder + L"/", true},
        {"[Uninstall]\nIsOverride=true\n", folder, folder, false},
        {"[Uninstall]\n", folder, folder, false},
        {nullptr, folder, folder, false},
        {"[Uninstall]\nIsOverride=false\n", folder, Path("elsewhere"), false},
        {"[Uninstall]\nIsOverride=false\n", L"", folder, false},
        {"\x01\xFF[[garbage\nIsOverride=false\n", folder, folder, false},
    };
    for (const auto& c : cases) {
        fs::remove(m_root / "inst/set.ini");
        if (c.setIni) lexivar::test::WriteFile(m_root / "inst/set.ini", c.setIni);
        EXPECT_EQ(KeepsPreviousVersion(c.registered, c.target), c.keeps) << (c.setIni ? c.setIni : "(none)");
    }
}

TEST_F(RecordsTest, SetIniAndAnalyticsTimestamp) {
    fs::create_directories(m_root / "inst");
    lexivar::test::WriteFile(m_root / "inst/set.ini", "[Uninstall]\nIsOverride=false\n");
    WriteSetIni(Path("inst"), L"lexivar-setup");
    EXPECT_EQ(Ini("inst/set.ini", "Install", "APPStore"), "lexivar-setup");
    EXPECT_EQ(Ini("inst/set.ini", "Install", "AppName"), "Lexivar");
    EXPECT_TRUE(std::regex_match(Ini("inst/set.ini", "Install", "DeviceID"),
                                 std::regex("[0-9A-F]{12}[0-9a-f]{4}[0-9A-F]{16}")));
    EXPECT_EQ(Ini("inst/set.ini", "Uninstall", "IsOverride"), "false");
    const std::wstring analytics = GetAnalyticsDataDir();
    EXPECT_EQ(analytics, Path("data/ZeRinData/Lexivar"));
    EXPECT_EQ(Ini("inst/set.ini", "Install", "ZRAnalyticsIni"),
              Utils::Narrow(Path("data/ZeRinData/Lexivar/ZRAnalytics.ini")));
    EXPECT_TRUE(std::regex_match(Ini("data/ZeRinData/Lexivar/ZRAnalytics.ini", "Init", "UpdateTime"),
                                 std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));
    // The user's say about usage statistics reaches the product, and a later write changes it.
    EXPECT_EQ(Ini("inst/set.ini", "Install", "IsEnableAppSensors"), "true");
    WriteSetIni(Path("inst"), L"lexivar-setup", false);
    EXPECT_EQ(Ini("inst/set.ini", "Install", "IsEnableAppSensors"), "false");
}

TEST_F(RecordsTest, AnalyticsEntriesSkippedWhenTheFolderCannotBeMade) {
    fs::remove(m_root / "data");
    lexivar::test::WriteFile(m_root / "data", "a file where the folder should be");
    fs::create_directories(m_root / "inst");
    WriteSetIni(Path("inst"), L"setup");
    EXPECT_EQ(Ini("inst/set.ini", "Install", "AppName"), "Lexivar");
    EXPECT_EQ(Ini("inst/set.ini", "Install", "ZRAnalyticsIni"), "<none>");
}
