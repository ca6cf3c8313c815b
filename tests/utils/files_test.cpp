#include "utils/Files.h"
#include "utils/Guid.h"
#include "utils/Registry.h"
#include "utils/Text.h"
#include "utils/scoped_env.h"

#include "common/test_files.h"
#include "platform/DebugOutput.h"

#if defined(_WIN32)
#include "common/user_hive.h"
#else
#include <sys/stat.h>
#include <unistd.h>

#include "common/child_process.h"
#endif

#include <gtest/gtest.h>
#include <filesystem>
#include <functional>
#include <string_view>

namespace fs = std::filesystem;
using lexivar::test::ScopedEnv;

namespace {
std::wstring W(const fs::path& p) { return Utils::ToWide(p.string(), Utils::kCodePageUtf8); }
}  // namespace

TEST(Files, CreateDirectoriesNestedAndLimit) {
    fs::path root = lexivar::test::ScratchDir("CreateDirectories");
    EXPECT_TRUE(Utils::CreateDirectories(W(root / "a/b/c")));
    EXPECT_TRUE(fs::is_directory(root / "a/b/c"));
    EXPECT_TRUE(Utils::CreateDirectories(W(root / "a/b/c/")));  // already there

    std::wstring base = W(root / "long") + L"/";
    std::wstring tooLong = base + std::wstring(261 - base.size(), L'x');
    ASSERT_EQ(tooLong.size(), 261u);
    EXPECT_FALSE(Utils::CreateDirectories(tooLong));
    EXPECT_FALSE(fs::exists(root / "long"));
#if defined(_WIN32)
    // The system makes no folder whose path leaves no room for an 8.3 file name.
    const size_t longest = 248;
#else
    const size_t longest = 260;
#endif
    EXPECT_TRUE(Utils::CreateDirectories(tooLong.substr(0, longest)));

    lexivar::test::WriteFile(root / "file", "x");
    EXPECT_FALSE(Utils::CreateDirectories(W(root / "file/sub")));
    EXPECT_FALSE(Utils::CreateDirectories(L""));
}

TEST(Files, IsFileMeansAPlainFile) {
    const fs::path root = lexivar::test::ScratchDir("IsFile");
    lexivar::test::WriteFile(root / "plain.txt", "x");
    EXPECT_TRUE(Utils::IsFile(W(root / "plain.txt")));
    EXPECT_FALSE(Utils::IsFile(W(root)));  // a folder
    EXPECT_FALSE(Utils::IsFile(W(root / "missing")));
    EXPECT_FALSE(Utils::IsFile(L""));
#if !defined(_WIN32)
    ASSERT_EQ(mkfifo((root / "pipe").c_str(), 0600), 0);
    EXPECT_FALSE(Utils::IsFile(W(root / "pipe")));
    fs::create_symlink(root / "plain.txt", root / "link");
    EXPECT_TRUE(Utils::IsFile(W(root / "link")));  // links are followed
#endif
}

TEST(Files, FileMd5) {
    fs::path root = lexivar::test::ScratchDir("FileMd5");
    // Known answers, so the digest is checked against more than another implementation.
    const std::pair<const char*, const char*> known[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"}};
    for (const auto& [text, digest] : known) {
        lexivar::test::WriteFile(root / "known", text);
        EXPECT_EQ(Utils::FileMd5((root / "known").string()), digest) << text;
    }
    EXPECT_EQ(Utils::FileMd5((root / "missing").string()), "");
    EXPECT_EQ(Utils::FileMd5(""), "");
    EXPECT_EQ(Utils::FileMd5(root.string()), "");  // a folder is not a file

    // 3 MiB and a bit: crosses block boundaries.
    std::string expected = lexivar::test::WriteTestFile(root / "big", 3 * 1024 * 1024 + 17);
    EXPECT_EQ(Utils::FileMd5((root / "big").string()), expected);
}

#if defined(_WIN32)
// Where the system looks first for the user's temporary folder.
constexpr char kTempVariable[] = "TMP";
#else
constexpr char kTempVariable[] = "TMPDIR";
#endif

TEST(Files, TempFolderIsPrivateAndStable) {
    fs::path tmp = lexivar::test::ScratchDir("TempFolder");
    ScopedEnv env(kTempVariable, tmp.string());
    std::wstring first = Utils::GetTempFolder();
    ASSERT_FALSE(first.empty());
#if defined(_WIN32)
    EXPECT_EQ(fs::path(first), tmp / "~ZeRinTemp.92482B06FB471E17" / "");
    EXPECT_EQ(first.find(L'/'), std::wstring::npos) << "the system's own separators";
    EXPECT_TRUE(fs::is_directory(first));
    EXPECT_EQ(Utils::GetTempFolder(), first);
#else
    EXPECT_EQ(first, W(tmp) + L"/~ZeRinTemp.92482B06FB471E17." + std::to_wstring(geteuid()) + L"/");
    struct stat st {};
    ASSERT_EQ(stat(Utils::ToNarrow(first, Utils::kCodePageUtf8).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(Utils::GetTempFolder(), first);

    // A loose mode on our own folder is tightened.
    chmod(Utils::ToNarrow(first, Utils::kCodePageUtf8).c_str(), 0777);
    EXPECT_EQ(Utils::GetTempFolder(), first);
    stat(Utils::ToNarrow(first, Utils::kCodePageUtf8).c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
#endif
}

#if defined(_WIN32)
TEST(Files, TempFolderRefusesPlantedEntries) {
    fs::path tmp = lexivar::test::ScratchDir("TempFolderPlanted");
    ScopedEnv env(kTempVariable, tmp.string());
    lexivar::test::WriteFile(tmp / "~ZeRinTemp.92482B06FB471E17", "x");
    EXPECT_EQ(Utils::GetTempFolder(), L"");
}
#else
// The temporary folder is shared by every account. Whatever another account
// (or anyone) has put under the installer's names, the installer gets a folder
// of its own, made by it, private and the same on every call, and never uses
// the planted entry.
TEST(Files, TempFolderIsNeverAPlantedEntry) {
    fs::path tmp = lexivar::test::ScratchDir("TempFolderPlanted");
    ScopedEnv env(kTempVariable, tmp.string());
    const fs::path own = tmp / ("~ZeRinTemp.92482B06FB471E17." + std::to_string(geteuid()));
    const uid_t other = 1700000000u + static_cast<uid_t>(getpid());
    const auto foreignFolder = [other](const fs::path& path) {
        fs::create_directory(path);
        return chown(path.c_str(), other, other) == 0;
    };
    // The first user's folder under the one name every user once shared.
    if (geteuid() == 0) {
        ASSERT_TRUE(foreignFolder(tmp / "~ZeRinTemp.92482B06FB471E17"));
    }
    struct Case {
        const char* what;
        std::function<bool(const fs::path&)> plant;
        bool needsRoot;
    };
    const Case cases[] = {
        {"a file",
         [](const fs::path& p) {
             lexivar::test::WriteFile(p, "x");
             return true;
         },
         false},
        {"a link to a folder",
         [&](const fs::path& p) {
             fs::create_directories(tmp / "elsewhere");
             fs::create_directory_symlink(tmp / "elsewhere", p);
             return true;
         },
         false},
        {"another account's folder", foreignFolder, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && geteuid() != 0) {
            continue;  // only root can give a folder to another account
        }
        fs::remove_all(own);
        ASSERT_TRUE(c.plant(own));
        const std::wstring folder = Utils::GetTempFolder();
        ASSERT_FALSE(folder.empty());
        const std::string path = Utils::ToNarrow(folder, Utils::kCodePageUtf8);
        EXPECT_EQ(path.rfind(own.string(), 0), 0u) << path;  // in the temporary folder, named for the user
        struct stat st {};
        ASSERT_EQ(lstat(path.substr(0, path.size() - 1).c_str(), &st), 0) << path;
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_uid, geteuid());
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        EXPECT_EQ(Utils::GetTempFolder(), folder);
    }
}
#endif

TEST(Files, FreeSpace) {
    Utils::HardDiskManager disk;
    fs::path root = lexivar::test::ScratchDir("FreeSpace");
    EXPECT_TRUE(disk.CheckFreeSpace(W(root / "not/yet/created")));  // nearest existing ancestor
    EXPECT_GT(disk.m_TotalBytes, 0u);
    EXPECT_LE(disk.m_FreeBytesForCaller, disk.m_TotalFreeBytes);

    std::string logged;
    Platform::SetDebugOutputSink([&](std::string_view line) { logged = line; });
    Utils::HardDiskManager other;
    EXPECT_FALSE(other.CheckFreeSpace(L"Q:"));  // relative: not measured against the current folder
    Platform::SetDebugOutputSink({});
    EXPECT_EQ(other.m_TotalBytes, 0u);
#if defined(_WIN32)
    const char* code = "code=161";  // ERROR_BAD_PATHNAME
#else
    const char* code = "code=22";  // EINVAL
#endif
    EXPECT_NE(logged.find(std::string("HardDiskManager::CheckFreeSpace FAIL ") + code + "\r\n"),
              std::string::npos)
        << logged;
}

TEST(Registry, ValuesRoundTripInAReadableFile) {
#if defined(_WIN32)
    lexivar::test::ScopedUserHive hive;
#else
    fs::path config = lexivar::test::ScratchDir("Registry");
    ScopedEnv env("XDG_CONFIG_HOME", config.string());
#endif
    uint32_t type = 0;
    std::wstring text;
    EXPECT_FALSE(Utils::ReadRegString(L"InstallPath", type, text));

    struct Case {
        const wchar_t* name;
        std::wstring value;
    } cases[] = {{L"InstallPath", L"/opt/Lexivar 中文"}, {L"UnInstallEp", L"a\tb\nc\\d=e"}, {L"Empty", L""}};
    for (const Case& c : cases) ASSERT_TRUE(Utils::WriteRegString(c.name, c.value));
    for (const Case& c : cases) {
        ASSERT_TRUE(Utils::ReadRegString(c.name, type, text)) << c.name;
        EXPECT_EQ(type, Utils::REG_SZ);
        EXPECT_EQ(text, c.value);
    }
    ASSERT_TRUE(Utils::WriteRegString(L"installpath", L"/new"));  // names ignore case
    ASSERT_TRUE(Utils::ReadRegString(L"INSTALLPATH", type, text));
    EXPECT_EQ(text, L"/new");

#if defined(_WIN32)
    EXPECT_EQ(hive.Read(L"Software\\ZeRinSoft\\Lexivar", L"UnInstallEp"), L"a\tb\nc\\d=e");
#else
    std::string file = lexivar::test::ReadFile(config / "ZeRinSoft/Lexivar.reg");
    EXPECT_NE(file.find("UnInstallEp\tREG_SZ\ta\\tb\\nc\\\\d=e\n"), std::string::npos) << file;
#endif
}

#if !defined(_WIN32)
namespace {

struct RecordsCase {
    const char* what;
    std::string content;  // of the existing records file
    mode_t mode;
    bool writable;
};

// Writes one value over an existing records file under `config` and says what
// went wrong: 0 nothing. Root reads whatever it likes, so there the write runs
// as an account of its own that owns the records.
int WriteOverRecords(const RecordsCase& c, const fs::path& config) {
    const fs::path file = config / "ZeRinSoft/Lexivar.reg";
    fs::create_directories(file.parent_path());
    lexivar::test::WriteFile(file, c.content);
    if (chmod(file.c_str(), c.mode) != 0) return 10;
    const bool asOther = geteuid() == 0;
    const uid_t user = 1700000000u + static_cast<uid_t>(getpid());
    if (asOther) {
        for (const fs::path& p : {config, file.parent_path(), file})
            if (chown(p.c_str(), user, user) != 0) return 10;
        if (setegid(user) != 0 || seteuid(user) != 0) return 10;
    }
    std::string logged;
    bool written = false;
    {
        ScopedEnv env("XDG_CONFIG_HOME", config.string());
        Platform::SetDebugOutputSink([&](std::string_view line) { logged += line; });
        written = Utils::WriteRegString(L"InstallPath", L"/new");
        Platform::SetDebugOutputSink({});
    }
    if (asOther && (seteuid(0) != 0 || setegid(0) != 0)) return 10;
    if (written != c.writable) return 1;
    const std::string now = lexivar::test::ReadFile(file);
    if (!c.writable) return now != c.content ? 2 : logged.find("cannot be read") == std::string::npos ? 3 : 0;
    if (now.find("InstallPath\tREG_SZ\t/new\n") == std::string::npos ||
        now.find("UnInstallEp\tREG_SZ\t/home/me/.local/opt/Lexivar/uninst.ep\n") == std::string::npos)
        return 4;
    struct stat st {};
    return stat(file.c_str(), &st) != 0 || (st.st_mode & 07777) != 0600 ? 5 : 0;
}

}  // namespace

// A records file that cannot be read whole is never replaced by one holding
// only the value being written, which would lose every other value; it stays
// as it is and the log says why. One that can be read keeps its values and is
// the user's alone afterwards, whatever mode it had.
TEST(Registry, RecordsAreNeverLost) {
    const std::string records =
        "# HKEY_CURRENT_USER\\Software\\ZeRinSoft\\Lexivar\n"
        "InstallPath\tREG_SZ\t/home/me/.local/opt/Lexivar\n"
        "UnInstallEp\tREG_SZ\t/home/me/.local/opt/Lexivar/uninst.ep\n";
    const RecordsCase cases[] = {
        {"readable by others", records, 0644, true},
        {"larger than any key we write", records + "# " + std::string(5u << 20, 'x') + "\n", 0600, false},
        {"unreadable for its owner", records, 0200, false},
    };
    for (const RecordsCase& c : cases) {
        SCOPED_TRACE(c.what);
        int code = 0;
        if (geteuid() == 0) {
            // A /tmp of its own: the account the write runs as can reach it.
            code = lexivar::test::RunWithPrivateTmp([&] { return WriteOverRecords(c, "/tmp/config"); });
            if (code == lexivar::test::kNoPrivateTmp) GTEST_SKIP() << "needs a mount namespace as root";
        } else {
            code = WriteOverRecords(c, lexivar::test::ScratchDir("RecordsAreNeverLost"));
        }
        EXPECT_EQ(code, 0) << "1: written or refused wrongly, 2: a refused file changed, 3: no log line, "
                              "4: values lost, 5: not 0600, 10: set-up";
    }
}
#endif

TEST(Guid, Shape) {
    for (int i = 0; i < 20; ++i) {
        std::wstring g = Utils::CreateGuidString();
        ASSERT_EQ(g.size(), 32u);
        for (size_t k = 0; k < g.size(); ++k) {
            bool lower = k >= 12 && k < 16;
            EXPECT_TRUE(iswdigit(g[k]) ||
                        (lower ? (g[k] >= L'a' && g[k] <= L'f') : (g[k] >= L'A' && g[k] <= L'F')))
                << Utils::ToNarrow(g, Utils::kCodePageUtf8);
        }
    }
    EXPECT_NE(Utils::CreateGuidString(), Utils::CreateGuidString());
}
