// The built package installer and uninstaller run as real child processes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/child_process.h"
#include "package/ini_file.h"

namespace fs = std::filesystem;
using lexivar::test::ProcessResult;
using lexivar::test::RunProcess;

namespace {

// Every test runs this built installer as a child process, and the uninstall tests run an
// uninst.ep.
const fs::path kPackage = fs::path(LEXIVAR_BUILD_DIR) / "package/LexivarSetup.exe";

class SetupTest : public testing::Test {
protected:
    void SetUp() override {
        // Each test gets its own folder, named after the test and containing a blank, so every
        // installed path has a blank in it. remove_all first clears whatever an interrupted
        // earlier run left behind.
        m_root = fs::path(testing::TempDir()) /
                 ("setup test " + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_root);
        fs::create_directories(m_root / "home");
        // The child gets a home inside m_root, with the XDG variables set but empty. The tests
        // then expect its files under that home, such as home/.local/share/applications.
        m_env = lexivar::test::EnvironmentWithout(
            {"HOME", "XDG_DATA_HOME", "XDG_DESKTOP_DIR", "XDG_CONFIG_HOME"});
        m_env.insert(m_env.end(), {"HOME=" + (m_root / "home").string(),
                                   "XDG_DATA_HOME=", "XDG_DESKTOP_DIR=", "XDG_CONFIG_HOME="});
    }
    void TearDown() override { fs::remove_all(m_root); }

    // shortcuts switches -dsc and -ssc together; with false, the tests expect no Desktop folder.
    // An empty lang leaves out -inslang, and a later test expects en-US to be recorded then.
    ProcessResult Install(const fs::path& folder, bool shortcuts, const std::string& lang = "") {
        std::vector<std::string> argv = {kPackage.string(),
                                         "/S",
                                         "-console=show",
                                         "-version=1.0.0",
                                         "-adminact=false",
                                         "-authorizationact=false",
                                         shortcuts ? "-dsc=true" : "-dsc=false",
                                         shortcuts ? "-ssc=true" : "-ssc=false"};
        if (!lang.empty()) argv.push_back("-inslang=" + lang);
        // The folder goes in twice: whole after -instdir, and as the pieces of an unquoted /D=
        // value.
        argv.push_back("-instdir=" + folder.string());
        // The folder typed unquoted after "/D=", as by hand: it arrives split at its blanks.
        std::string d = "/D=" + folder.string();
        // Each pass emits the text before the next blank and keeps the rest. For the folder /t/a
        // b/c the arguments are /D=/t/a and then b/c, with the last piece pushed after the loop.
        // Two blanks in a row would give an empty argument.
        for (std::size_t pos; (pos = d.find(' ')) != std::string::npos; d = d.substr(pos + 1))
            argv.push_back(d.substr(0, pos));
        argv.push_back(d);
        return RunProcess(argv, Options());
    }

    // program need not be inside folder, because _?= names the folder to act on. So a copied
    // uninstaller still removes the install.
    ProcessResult Uninstall(const fs::path& program, const fs::path& folder) {
        return RunProcess({program.string(), "/S", "-adminact=false", "-authorizationact=false",
                           "-console=show", "_?=" + folder.string()},
                          Options());
    }

    lexivar::test::RunOptions Options() const {
        lexivar::test::RunOptions options;
        options.environment = m_env;
        return options;
    }

    fs::path m_root;
    std::vector<std::string> m_env;
};

}  // namespace

TEST_F(SetupTest, InstallsIntoFolderWithBlanksAndUninstallRemovesExactlyThat) {
    const fs::path folder = m_root / "my apps/Lexivar";
    auto r = Install(folder, true, "zh-CN");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    // rfind from position 0 can match only at the start, so this checks that the output begins
    // with these two lines.
    EXPECT_EQ(r.out.rfind("Encode=UTF8\nProgress=0.000\n", 0), 0u) << r.out;
    for (const std::string& line :
         {"InstPath=" + folder.string(), "ExePath=" + (folder / "lexivar.exe").string(),
          "UninstEp=" + (folder / "uninst.ep").string(), std::string("StartupStyle=UserStartup")})
        EXPECT_NE(r.out.find(line + "\n"), std::string::npos) << line;
    EXPECT_TRUE(r.out.ends_with("State=Success\n"));

    EXPECT_TRUE(fs::exists(folder / "lexivar.exe"));
    // The uninstaller must be executable by its owner, because the copy made below is run
    // directly.
    EXPECT_NE(fs::status(folder / "uninst.ep").permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_EQ(lexivar::package::IniRead(folder / "config.ini", "Install", "Language", ""), "zh-CN");
    EXPECT_EQ(lexivar::package::IniRead(folder / "set.ini", "Uninstall", "IsOverride", ""), "true");
    const fs::path desktop = m_root / "home/Desktop/lexivar.desktop";
    const fs::path menu = m_root / "home/.local/share/applications/lexivar.desktop";
    ASSERT_TRUE(fs::exists(desktop));
    ASSERT_TRUE(fs::exists(menu));
    std::ifstream entry(desktop);
    std::string text((std::istreambuf_iterator<char>(entry)), {});
    EXPECT_NE(text.find("Exec=\"" + (folder / "lexivar.exe").string() + "\""), std::string::npos) << text;

    // A file of the user's in the folder survives; the uninstaller runs from a copy elsewhere.
    std::ofstream(folder / "notes.txt") << "mine";
    // The copy lies outside the folder, so removing the folder's files does not remove the running
    // uninstaller.
    fs::copy_file(folder / "uninst.ep", m_root / "Lexivar_un_asa.exe");
    auto u = Uninstall(m_root / "Lexivar_un_asa.exe", folder);
    ASSERT_EQ(u.exitCode, 0) << u.out;
    EXPECT_TRUE(u.out.ends_with("State=Success\n")) << u.out;
    EXPECT_FALSE(fs::exists(desktop));
    EXPECT_FALSE(fs::exists(menu));
    std::vector<fs::path> left;
    // The recursive iterator lists a directory before its contents. Getting exactly the folder and
    // then notes.txt means everything installed is gone, while the user's file, and with it the
    // folder, stayed.
    for (const auto& e : fs::recursive_directory_iterator(m_root / "my apps")) left.push_back(e.path());
    EXPECT_EQ(left, std::vector<fs::path>({folder, folder / "notes.txt"}));
}

// The uninstaller takes the installer's record of its folder with it (and the
// folder, now empty); a record of another folder is another installation's.
TEST_F(SetupTest, UninstallForgetsTheRecordOfItsOwnFolder) {
    // A registry-style record under the fake home's .config, written by hand below so that each
    // pass controls which folder it names.
    const fs::path store = m_root / "home/.config/ZeRinSoft/Lexivar.reg";
    for (bool own : {true, false}) {
        SCOPED_TRACE(own ? "its own folder" : "another folder");
        // Both passes install into the same folder, and each expects its uninstall to remove it,
        // so the second pass starts fresh.
        const fs::path folder = m_root / "apps/Lexivar";
        const fs::path recorded = own ? folder : m_root / "elsewhere/Lexivar";
        ASSERT_EQ(Install(folder, false).exitCode, 0);
        fs::create_directories(store.parent_path());
        // InstallPath ends in a slash, so the record must still match a folder given without one.
        // Language names no folder and must survive in both passes.
        std::ofstream(store) << "# HKEY_CURRENT_USER\\Software\\ZeRinSoft\\Lexivar\n"
                             << "InstallPath\tREG_SZ\t" << recorded.string() << "/\n"
                             << "UnInstallEp\tREG_SZ\t" << (recorded / "uninst.ep").string() << "\n"
                             << "Language\tREG_SZ\tzh-CN\n";
        auto u = Uninstall(folder / "uninst.ep", folder);
        ASSERT_EQ(u.exitCode, 0) << u.out;
        EXPECT_FALSE(fs::exists(folder));
        std::ifstream in(store);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(text.find("InstallPath") == std::string::npos, own) << text;
        EXPECT_EQ(text.find("UnInstallEp") == std::string::npos, own) << text;
        EXPECT_NE(text.find("Language\tREG_SZ\tzh-CN"), std::string::npos) << text;
    }
}

// The entries carry the product's icon (installed into the user's icon theme)
// and its window class; the desktop entry goes to the desktop folder the
// user's user-dirs.dirs names, made when missing. The uninstaller takes them all.
TEST_F(SetupTest, EntriesFindTheUsersDesktopAndTheProductsIcon) {
    const fs::path home = m_root / "home";
    fs::create_directories(home / ".config");
    // The desktop folder is named through $HOME in user-dirs.dirs. The installer must expand it
    // and create 桌面, which does not exist yet.
    std::ofstream(home / ".config/user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                   << "XDG_DOWNLOAD_DIR=\"$HOME/下载\"\n"
                                                   << "XDG_DESKTOP_DIR=\"$HOME/桌面\"\n";
    const fs::path folder = m_root / "Lexivar";
    auto r = Install(folder, true);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const fs::path desktop = home / "桌面/lexivar.desktop";
    const fs::path menu = home / ".local/share/applications/lexivar.desktop";
    const fs::path icon = home / ".local/share/icons/hicolor/128x128/apps/lexivar.png";
    for (const fs::path& entry : {desktop, menu}) {
        SCOPED_TRACE(entry.string());
        std::ifstream in(entry);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        EXPECT_NE(text.find("\nIcon=lexivar\n"), std::string::npos) << text;
        EXPECT_NE(text.find("\nStartupWMClass=Lexivar\n"), std::string::npos) << text;
    }
    EXPECT_FALSE(fs::exists(home / "Desktop"));
    std::ifstream png(icon, std::ios::binary);
    // The first eight bytes must be the PNG file signature, showing that the icon is a real image
    // and not an empty file.
    std::string magic(8, '\0');
    png.read(magic.data(), 8);
    EXPECT_EQ(magic, "\x89PNG\r\n\x1a\n");

    auto u = Uninstall(folder / "uninst.ep", folder);
    ASSERT_EQ(u.exitCode, 0) << u.out;
    EXPECT_FALSE(fs::exists(desktop));
    EXPECT_FALSE(fs::exists(menu));
    EXPECT_FALSE(fs::exists(icon));
}

TEST_F(SetupTest, ReinstallKeepsIsOverrideAndDefaultsTheLanguage) {
    const fs::path folder = m_root / "Lexivar";
    // A set.ini already in the folder, whose IsOverride value the installer must keep instead of
    // writing true.
    fs::create_directories(folder);
    lexivar::package::IniWrite(folder / "set.ini", "Uninstall", "IsOverride", "false");
    auto r = Install(folder, false);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(lexivar::package::IniRead(folder / "set.ini", "Uninstall", "IsOverride", ""), "false");
    EXPECT_EQ(lexivar::package::IniRead(folder / "config.ini", "Install", "Language", ""), "en-US");
    EXPECT_FALSE(fs::exists(m_root / "home/Desktop"));
}

TEST_F(SetupTest, UnwritableFolderReportsErrorAndFail) {
    std::ofstream(m_root / "a file") << "x";
    // The target's parent is a regular file, so the folder cannot be made; an Error= line and
    // State=Fail must follow.
    auto r = Install(m_root / "a file/Lexivar", false);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("\nError="), std::string::npos) << r.out;
    EXPECT_TRUE(r.out.ends_with("State=Fail\n")) << r.out;
}

TEST_F(SetupTest, UninstallWithoutRecordTouchesNothing) {
    const fs::path folder = m_root / "not installed";
    fs::create_directories(folder);
    std::ofstream(folder / "lexivar.exe") << "someone else's";
    // The build folder's uninstaller is pointed at a folder it never installed into. The file
    // named like the program must survive the refusal.
    auto u = Uninstall(fs::path(LEXIVAR_BUILD_DIR) / "package/uninst.ep", folder);
    EXPECT_EQ(u.exitCode, 1);
    EXPECT_NE(u.out.find("\nError="), std::string::npos) << u.out;
    EXPECT_TRUE(fs::exists(folder / "lexivar.exe"));
}
