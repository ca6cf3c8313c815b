// The real installer in a real window on the test display, clicked with
// xdotool, installing the demo package from a private nginx.
#include <gtest/gtest.h>

#include <csignal>

#include "common/fault_server.h"
#include "common/signing.h"
#include "mainwnd/e2e_support.h"
#include "utils/scoped_env.h"

using namespace mainwnd_e2e;

namespace {

// The demo package installed into `folder` as an earlier version, recorded as
// the installer records one.
inline void InstallEarlierVersion(const fs::path& home, const fs::path& folder) {
    const auto r = RunProcess({kBuild + "/package/LexivarSetup.exe", "/S", "-console=show", "-dsc=false",
                               "-ssc=false", "/D=" + folder.string()});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    fs::create_directories(home / ".config" / "ZeRinSoft");
    lexivar::test::WriteFile(home / ".config" / "ZeRinSoft" / "Lexivar.reg",
                             "# HKEY_CURRENT_USER\\Software\\ZeRinSoft\\Lexivar\nInstallPath\tREG_SZ\t" +
                                 folder.string() + "\nUnInstallEp\tREG_SZ\t" +
                                 (folder / "uninst.ep").string() + "\n");
}

// A display of the test's own with a window manager on it (openbox), for the
// behaviour only a managed desktop shows. DISPLAY names it while it lives.
class ManagedDesktop {
public:
    ManagedDesktop() {
        const char* caller = std::getenv("DISPLAY");
        if (caller) m_callerDisplay = caller;
        const fs::path number = ScratchDir("e2e-managed-desktop") / "display";
        m_xvfb =
            Start({"/bin/sh", "-c",
                   "exec Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>\"$0\" >/dev/null 2>&1",
                   number.string()});
        std::string n;
        for (int i = 0; i < 200 && n.find('\n') == std::string::npos; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            n = ReadFile(number);
        }
        if (n.find('\n') == std::string::npos) return;
        setenv("DISPLAY", (":" + n.substr(0, n.find('\n'))).c_str(), 1);
        m_wm = Start({"/usr/bin/openbox", "--sm-disable"});
        for (int i = 0; i < 200 && !m_ready; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            m_ready =
                RunProcess({"/usr/bin/xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).out.find("window id") !=
                std::string::npos;
        }
    }
    ~ManagedDesktop() {
        for (pid_t pid : {m_wm, m_xvfb})
            if (pid > 0) ChildGuard{pid};
        if (m_callerDisplay.empty())
            unsetenv("DISPLAY");
        else
            setenv("DISPLAY", m_callerDisplay.c_str(), 1);
    }
    bool Ready() const { return m_ready; }

private:
    std::string m_callerDisplay;
    pid_t m_xvfb = -1;
    pid_t m_wm = -1;
    bool m_ready = false;
};

std::string Property(const std::string& window, const char* name) {
    return RunProcess({"/usr/bin/xprop", "-id", window, name}).out;
}

// The installer in a mount namespace of its own in which each of `disks` is a
// fresh tmpfs of 2 GiB (lazily allocated): what the run makes there (the
// installation folder of root's default lies below /opt) never reaches the
// machine, and ShrinkDisks can fill them up while it runs. The process is
// the installer itself, found on the display by its id. Root only.
std::vector<std::string> OnPrivateDisks(const std::vector<std::string>& disks,
                                        const std::vector<std::string>& argv) {
    std::vector<std::string> wrapped{"/usr/bin/unshare",
                                     "--mount",
                                     "/bin/sh",
                                     "-c",
                                     "n=$1; shift; while [ \"$n\" -gt 0 ]; do mount -t tmpfs -o size=2g "
                                     "lexivar-test-disk \"$1\" || exit 77; "
                                     "shift; n=$((n - 1)); done; exec \"$@\"",
                                     "sh",
                                     std::to_string(disks.size())};
    wrapped.insert(wrapped.end(), disks.begin(), disks.end());
    wrapped.insert(wrapped.end(), argv.begin(), argv.end());
    return wrapped;
}

// Makes the disks of the run `pid` 3 MiB large, which they may not be while
// they hold more.
bool ShrinkDisks(pid_t pid, const std::vector<std::string>& disks) {
    std::vector<std::string> argv{"/usr/bin/timeout",
                                  "10",
                                  "/usr/bin/nsenter",
                                  "-t",
                                  std::to_string(pid),
                                  "-m",
                                  "/bin/sh",
                                  "-c",
                                  "for d; do mount -o remount,size=3m \"$d\" || exit 1; done",
                                  "sh"};
    argv.insert(argv.end(), disks.begin(), disks.end());
    return RunProcess(argv).exitCode == 0;
}

// Starts the installer in English against `url` on private disks, clicks
// "Install now" until the download has begun, and returns its id.
pid_t StartInstallingInEnglish(const std::string& url, const std::vector<std::string>& disks,
                               const fs::path& log, std::string& window) {
    UseLocale("en_US.UTF-8");
    const pid_t pid = StartInstallerLogged(
        OnPrivateDisks(disks,
                       {kSetup, "-isenableappsensors=false", "-ischecknet=false", "-downloadurl=" + url}),
        log);
    if (pid <= 0) return pid;
    window = WaitForMainWindow(pid);
    for (int attempt = 0; attempt < 4 && !window.empty(); ++attempt) {
        ClickAt(window, kDefaultInstallBtn);
        if (WaitForLogLine(log, "DL_TYPE=", 5)) break;
    }
    return pid;
}

// The box the installer shows beside `window`: its window name.
std::string BoxName(const std::string& window, pid_t pid) {
    const std::string box = WaitForOtherWindow({window}, pid);
    if (box.empty()) return "<no box>";
    std::string name = RunProcess({"/usr/bin/xdotool", "getwindowname", box}).out;
    return name.substr(0, name.find('\n'));
}

}  // namespace

TEST(MainWndE2E, DemoClicksThroughAFreshInstallation) {
    if (!HaveDisplay()) GTEST_SKIP() << "no display";
    auto nginx = ServePackage();
    const fs::path out = ScratchDir("e2e-demo");
    auto r = RunProcess({std::string(LEXIVAR_SOURCE_DIR) + "/scripts/lib/demo-clicks.sh", kBuild,
                         out.string(), "-downloadurl=" + nginx->Url(lexivar::test::kPackageRoute)});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    for (const char* page :
         {"page-0-default.png", "page-1-custom.png", "page-2-progress.png", "page-3-finished.png"})
        EXPECT_TRUE(fs::exists(out / page)) << page;
    EXPECT_NE(r.out.find("Lexivar was installed into"), std::string::npos) << r.out;
}

TEST(MainWndE2E, SecondInstanceLeavesAtOnceAndClosingFreesTheLock) {
    if (!HaveDisplay()) GTEST_SKIP() << "no display";
    UseScratchHome("e2e-instances");
    const std::vector<std::string> argv{kSetup,
                                        "-downloadurl=" + lexivar::test::RefusingUrl("/software/364")};
    const pid_t first = Start(argv);
    ASSERT_GT(first, 0);
    ChildGuard firstGuard{first};
    const std::string window = WaitForMainWindow(first);
    ASSERT_FALSE(window.empty()) << "no window";

    EXPECT_EQ(RunProcess(argv).exitCode, 255);  // -1

    // "closebtn" on the first page asks first; "是" closes.
    ClickAt(window, kMainCloseBtn);
    const std::string box = WaitForOtherWindow({window}, first);
    ASSERT_FALSE(box.empty()) << "no exit question";
    ClickAt(box, kExitTipYes);
    EXPECT_EQ(WaitExit(first, 10), 0);
    firstGuard.pid = -1;

    // The lock went with it: a new copy runs (and is closed the same way).
    const pid_t again = Start(argv);
    ASSERT_GT(again, 0);
    ChildGuard againGuard{again};
    EXPECT_FALSE(WaitForMainWindow(again).empty());
}

// Started from where a download may land, or with a home it cannot write:
// the window still opens, an installation from an awkward folder still goes
// through (its settings file beside it is read), and what cannot be done is
// said in a box instead of failing silently or ending the program.
TEST(MainWndE2E, StartsFromAwkwardPlaces) {
    if (!HaveDisplay()) GTEST_SKIP() << "no display";
    auto nginx = ServePackage();
    struct Case {
        const char* what;
        const char* folder;
        bool readOnlyFolder;
        bool unwritableHome;
    };
    const Case cases[] = {
        {"blanks and non-ASCII in the path", "下载 文件夹 (2) Ünïcode", false, false},
        {"a read-only folder", "read-only", true, false},
        {"a home that cannot be written", "plain", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UseScratchHome("e2e-awkward-home");
        UsePrivateRuntimeDir("e2e-awkward-run");
        const fs::path scratch = ScratchDir("e2e-awkward");
        const fs::path folder = scratch / c.folder;
        fs::create_directories(folder);
        fs::copy_file(kSetup, folder / "lexivar-setup");
        lexivar::test::WriteFile(folder / "ZerinInstallerConfig.ini",
                                 "[Install]\nDownloadUrl=" + nginx->Url(lexivar::test::kPackageRoute) +
                                     "\nIsCheckNet=false\nIsEnableAppSensors=false\n");
        if (c.unwritableHome) {
            // Below a plain file nothing can be made, whoever the user is.
            lexivar::test::WriteFile(scratch / "not-a-folder", "");
            const fs::path home = scratch / "not-a-folder" / "home";
            setenv("HOME", home.c_str(), 1);
            unsetenv("XDG_CONFIG_HOME");
            unsetenv("XDG_DATA_HOME");
        }
        std::vector<std::string> argv{(folder / "lexivar-setup").string()};
        if (c.readOnlyFolder) {
            // Permission bits do not stop the superuser: a read-only mount does.
            if (geteuid() == 0)
                argv = {"/usr/bin/unshare",
                        "--mount",
                        "/bin/sh",
                        "-c",
                        "mount --bind -o ro \"$0\" \"$0\" && exec \"$0/lexivar-setup\"",
                        folder.string()};
            else
                fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec,
                                fs::perm_options::replace);
        }
        const fs::path log = scratch / "stderr.txt";
        const pid_t pid = StartInstallerLogged(argv, log);
        ASSERT_GT(pid, 0);
        ChildGuard guard{pid};
        const std::string window = WaitForMainWindow(pid);
        ASSERT_FALSE(window.empty()) << "no window\n" << ReadFile(log);

        ClickAt(window, kDefaultInstallBtn);
        if (c.unwritableHome) {
            EXPECT_FALSE(WaitForOtherWindow({window}, pid).empty()) << "no box saying so\n" << ReadFile(log);
        } else {
            EXPECT_TRUE(WaitForLogLine(log, "FINISHED_PAGE", 60)) << ReadFile(log);
        }
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    }
}

// The window speaks the desktop's language: exactly what the skin renders
// for that language, and not what it renders for the other one.
TEST(MainWndE2E, WindowSpeaksTheDesktopsLanguage) {
    if (!HaveDisplay()) GTEST_SKIP() << "no display";
    UseScratchHome("e2e-language");
    UsePrivateRuntimeDir("e2e-language-run");
    const fs::path dir = ScratchDir("e2e-language-shots");
    const struct {
        const char* lang;
        const char* language;
        const char* other;
    } cases[] = {{"en_US.UTF-8", "en-US", "zh-CN"}, {"zh_CN.UTF-8", "zh-CN", "en-US"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        UseLocale(c.lang);
        RunProcess({"/usr/bin/xdotool", "mousemove", "0", "0"});  // no button under the pointer
        const pid_t pid = Start({kSetup, "-downloadurl=" + lexivar::test::RefusingUrl("/software/364")});
        ASSERT_GT(pid, 0);
        ChildGuard guard{pid};
        const std::string window = WaitForMainWindow(pid);
        ASSERT_FALSE(window.empty()) << "no window";
        const fs::path expected = Render("mainWnd.xml", c.language, dir / (std::string(c.language) + ".png"));
        EXPECT_LT(ScreenDifference(window, expected), 0.01);
        const fs::path other = Render("mainWnd.xml", c.other, dir / (std::string(c.other) + ".png"));
        EXPECT_GT(ScreenDifference(window, other, 1), 0.01);
    }
}

// Enter, the moment the window is there, installs: the default page's install
// button has the keyboard. The package installer is told the same language.
TEST(MainWndE2E, EnterRightAfterStartInstalls) {
    if (!HaveDisplay()) GTEST_SKIP() << "no display";
    auto nginx = ServePackage();
    UseScratchHome("e2e-enter");
    UsePrivateRuntimeDir("e2e-enter-run");
    UseLocale("zh_TW.UTF-8");
    const fs::path log = ScratchDir("e2e-enter-log") / "stderr.txt";
    const pid_t pid =
        StartInstallerLogged({kSetup, "-downloadurl=" + nginx->Url(lexivar::test::kPackageRoute)}, log);
    ASSERT_GT(pid, 0);
    ChildGuard guard{pid};
    const std::string window = WaitForMainWindow(pid);
    ASSERT_FALSE(window.empty()) << "no window";
    // A busy machine can lose a key pressed on a window that has only just
    // appeared: pressed again until the installation has started.
    bool started = false;
    for (int attempt = 0; attempt < 4 && !started; ++attempt) {
        PressKeys(window, {"Return"});
        started = WaitForLogLine(log, "DL_TYPE=", 5);
    }
    ASSERT_TRUE(started) << ReadFile(log);
    ASSERT_TRUE(WaitForLogLine(log, "FINISHED_PAGE", 60)) << ReadFile(log);
    EXPECT_NE(ReadFile(nginx->AccessLog()).find("GET /download_silent/"), std::string::npos);
    const fs::path installed = FinishedFolder(log);
    EXPECT_NE(ReadFile(installed / "config.ini").find("Language=zh-TW"), std::string::npos) << installed;
}

// An update started while the product runs: the installer's window shows (and
// stays usable) while it waits, nothing of the installed copy is touched until
// the product has ended, and then the update runs to its finished page.
TEST(MainWndE2E, UpdateWaitsForTheRunningProductWithItsWindowShown) {
    if (!HaveDisplay()) GTEST_SKIP() << "no display";
    UseScratchHome("e2e-update");
    UsePrivateRuntimeDir("e2e-update-runtime");
    auto nginx = ServePackage();
    const fs::path home = std::getenv("HOME");
    const fs::path folder = home / "apps" / "Lexivar";
    InstallEarlierVersion(home, folder);
    // A file only the earlier version has: the update removes it with that version.
    lexivar::test::WriteFile(folder / "old.dat", "");
    lexivar::test::WriteFile(folder / ".lexivar-installed", ReadFile(folder / ".lexivar-installed") + "F " +
                                                                (folder / "old.dat").string() + "\n");

    const pid_t product = Start({(folder / "lexivar.exe").string()});
    ASSERT_GT(product, 0);
    ChildGuard productGuard{product};
    ASSERT_FALSE(WaitForWindow("", product).empty()) << "the product did not start";

    const fs::path log = ScratchDir("e2e-update-log") / "stderr.txt";
    const pid_t setup = StartInstallerLogged({kSetup, "-insnew=true", "-isenableappsensors=false",
                                              "-downloadurl=" + nginx->Url(lexivar::test::kPackageRoute)},
                                             log);
    ASSERT_GT(setup, 0);
    ChildGuard setupGuard{setup};
    ASSERT_TRUE(WaitForLogLine(log, "waiting for lexivar.exe to end", 20)) << ReadFile(log);
    const std::string window = WaitForMainWindow(setup);
    ASSERT_FALSE(window.empty()) << "no installer window while the product runs\n" << ReadFile(log);
    EXPECT_TRUE(fs::exists(folder / "uninst.ep")) << "the old version went while the product ran";

    kill(product, SIGKILL);
    waitpid(product, nullptr, 0);
    productGuard.pid = -1;
    // Any lexivar.exe of this user counts, also one another run left behind.
    EXPECT_TRUE(WaitForLogLine(log, "FINISHED_PAGE", 60))
        << ReadFile(log)
        << "lexivar.exe still running: " << RunProcess({"/usr/bin/pgrep", "-a", "-x", "lexivar.exe"}).out;
    ClickAt(window, kMainCloseBtn);  // the finished page closes without a question
    // The guard ends an installer still running when this fails, which would
    // otherwise hold the test's output open until the test's time runs out;
    // one that was reaped is no longer the guard's to end.
    const int code = WaitExit(setup, 10);
    if (code != -2) setupGuard.pid = -1;
    EXPECT_EQ(code, 0);
    // The new version replaced the old one, and the record names it.
    EXPECT_FALSE(fs::exists(folder / "old.dat"));
    EXPECT_EQ(RunProcess({(folder / "lexivar.exe").string(), "--version"}).exitCode, 0);
    const std::string record = ReadFile(home / ".config" / "ZeRinSoft" / "Lexivar.reg");
    EXPECT_NE(record.find("InstallPath\tREG_SZ\t" + folder.string() + "\n"), std::string::npos) << record;
    EXPECT_NE(record.find("UnInstallEp\tREG_SZ\t" + (folder / "uninst.ep").string()), std::string::npos)
        << record;
}

// "安装最新版本" with the download server down: the download fails before
// anything of the installed version is touched, so the product still runs,
// its record is as it was, and no package is left in its folder.
TEST(MainWndE2E, UpdateAgainstAServerThatIsDownKeepsTheProduct) {
    if (!HaveDisplay()) GTEST_SKIP() << "no display";
    UseScratchHome("e2e-update-down");
    UsePrivateRuntimeDir("e2e-update-down-run");
    const fs::path home = std::getenv("HOME");
    const fs::path folder = home / "apps" / "Lexivar";
    InstallEarlierVersion(home, folder);
    const fs::path store = home / ".config" / "ZeRinSoft" / "Lexivar.reg";
    const std::string recordBefore = ReadFile(store);

    const fs::path log = ScratchDir("e2e-update-down-log") / "stderr.txt";
    const pid_t setup = StartInstallerLogged({kSetup, "-isenableappsensors=false", "-ischecknet=false",
                                              "-downloadurl=" + lexivar::test::RefusingUrl("/software/364")},
                                             log);
    ASSERT_GT(setup, 0);
    ChildGuard guard{setup};
    const std::string prompt = WaitForOtherWindow({}, setup);
    ASSERT_FALSE(prompt.empty()) << "no prompt for the installed copy\n" << ReadFile(log);
    PressKeys(prompt, {"Return"});  // "安装最新版本" is the prompt's default
    ASSERT_TRUE(WaitForLogLine(log, "DL_CODE_FAIL", 60)) << ReadFile(log);

    EXPECT_EQ(ReadFile(log).find("UNIST_CODE"), std::string::npos) << "the old version's uninstaller ran";
    EXPECT_EQ(RunProcess({(folder / "lexivar.exe").string(), "--version"}).out, "Lexivar 1.7.9\n");
    EXPECT_TRUE(fs::exists(folder / "uninst.ep"));
    EXPECT_FALSE(fs::exists(folder / "__Package_Lexivar.exe"));
    EXPECT_EQ(ReadFile(store), recordBefore);
}

// "立即体验" long after the finished page appeared (nothing moving on the
// screen meanwhile) starts the product at once, once for a double click, in
// the product's own folder.
TEST(MainWndE2E, OpenProductStartsItOnceAtOnce) {
    if (!HaveDisplay()) GTEST_SKIP() << "no display";
    auto nginx = ServePackage();
    UseScratchHome("e2e-open-product");
    UsePrivateRuntimeDir("e2e-open-product-run");
    const fs::path log = ScratchDir("e2e-open-product-log") / "stderr.txt";
    const pid_t setup = StartInstallerLogged({kSetup, "-isenableappsensors=false", "-ischecknet=false",
                                              "-downloadurl=" + nginx->Url(lexivar::test::kPackageRoute)},
                                             log);
    ASSERT_GT(setup, 0);
    ChildGuard guard{setup};
    const std::string window = WaitForMainWindow(setup);
    ASSERT_FALSE(window.empty()) << "no window";
    PressKeys(window, {"Return"});
    ASSERT_TRUE(WaitForLogLine(log, "FINISHED_PAGE", 60)) << ReadFile(log);
    const fs::path folder = FinishedFolder(log);
    const fs::path product = folder / "lexivar.exe";
    // The product is nobody's child: whatever the test finds, it goes when the test ends.
    struct ProductGuard {
        fs::path program;
        ~ProductGuard() {
            for (pid_t pid : ProcessesOf(program)) kill(pid, SIGKILL);
        }
    } productGuard{product};

    std::this_thread::sleep_for(std::chrono::seconds(10));
    RunProcess({"/usr/bin/xdotool", "mousemove", "--window", window, std::to_string(kOpenProductBtn.x),
                std::to_string(kOpenProductBtn.y), "click", "--repeat", "2", "--delay", "80", "1"});
    std::vector<pid_t> started;
    for (int i = 0; i < 20 && started.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        started = ProcessesOf(product);
    }
    ASSERT_EQ(started.size(), 1u) << "not started within 2 s";
    EXPECT_EQ(WaitExit(setup, 10), 0);
    guard.pid = -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::vector<pid_t> after = ProcessesOf(product);
    EXPECT_EQ(after.size(), 1u) << "started more than once";
    std::error_code ec;
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(started[0]) + "/cwd", ec), folder);
    // Its window has the class its desktop entries name, and its icon.
    ASSERT_FALSE(WaitForWindow("", started[0]).empty()) << "the product shows no window";
    std::string productWindow, classes;
    const std::string ids =
        RunProcess({"/usr/bin/xdotool", "search", "--onlyvisible", "--pid", std::to_string(started[0])}).out;
    for (size_t at = 0, end; (end = ids.find('\n', at)) != std::string::npos && productWindow.empty();
         at = end + 1) {
        const std::string id = ids.substr(at, end - at), wmClass = Property(id, "WM_CLASS");
        classes += wmClass;
        if (wmClass.find("\"Lexivar\"") != std::string::npos) productWindow = id;
    }
    ASSERT_FALSE(productWindow.empty()) << classes;
    EXPECT_NE(Property(productWindow, "_NET_WM_ICON").find("_NET_WM_ICON(CARDINAL) ="), std::string::npos);
}

namespace {

// What the desktop's clipboard holds, as UTF-8 text.
std::string ClipboardText() {
    return RunProcess({"/usr/bin/timeout", "5", "/usr/bin/xclip", "-o", "-selection", "clipboard", "-t",
                       "UTF8_STRING"})
        .out;
}

bool IsValidShortText(const std::string& utf8, size_t maxChars) {
    size_t chars = 0;
    for (size_t i = 0; i < utf8.size(); ++chars) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > utf8.size() || b < 0x20 || b == 0x7F) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(utf8[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return chars <= maxChars;
}

}  // namespace

// The folder field and the desktop's clipboard: a clipboard of megabytes or of
// binary data gives the field at most its 255 characters of valid text, what
// the field copies is on the clipboard for other programs, characters outside
// any keyboard's reach (as an input method commits them) are typed in, and a
// pasted folder is where Enter installs.
TEST(MainWndE2E, FolderFieldWorksWithTheClipboard) {
    if (!HaveDisplay() || !fs::exists("/usr/bin/xclip") || !fs::exists("/usr/bin/xmodmap"))
        GTEST_SKIP() << "no display, xclip or xmodmap";
    auto nginx = ServePackage();
    UseScratchHome("e2e-clipboard");
    UsePrivateRuntimeDir("e2e-clipboard-run");
    UseLocale("en_US.UTF-8");
    const fs::path scratch = ScratchDir("e2e-clipboard-files");
    const fs::path log = scratch / "stderr.txt";
    const pid_t pid =
        StartInstallerLogged({kSetup, "-downloadurl=" + nginx->Url(lexivar::test::kPackageRoute)}, log);
    ASSERT_GT(pid, 0);
    ChildGuard guard{pid};
    const std::string window = WaitForMainWindow(pid);
    ASSERT_FALSE(window.empty()) << "no window";
    ClickAt(window, kCustomeBtn);
    ASSERT_TRUE(WaitForLogLine(log, "page 1", 10)) << ReadFile(log);
    ClickAt(window, kInstallDirEdit);

    // Offers the file's bytes as the clipboard's text and pastes them over the field's text.
    auto paste = [&](const std::string& bytes) {
        const fs::path file = scratch / "clipboard.bin";
        lexivar::test::WriteFile(file, bytes);
        const pid_t owner = StartLogged(
            {"/usr/bin/xclip", "-quiet", "-selection", "clipboard", "-t", "UTF8_STRING", "-i", file.string()},
            scratch / "xclip.txt");
        ChildGuard ownerGuard{owner};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (ClipboardText().empty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_FALSE(ClipboardText().empty()) << "xclip offered nothing";
        const fs::path before = scratch / "before.png";
        Screenshot(window, before);
        PressKeys(window, {"ctrl+a", "ctrl+v"});
        EXPECT_TRUE(WaitForChange(window, before)) << "nothing pasted";
    };
    // What the field holds, as it copies it to the clipboard.
    auto copied = [&] {
        PressKeys(window, {"ctrl+a", "ctrl+c"});
        return ClipboardText();
    };

    paste(std::string(3 << 20, 'a'));  // sent in parts
    EXPECT_EQ(copied(), std::string(255, 'a'));

    paste("bin" + lexivar::test::MakeTestBytes(2 << 20, 7));
    const std::string binary = copied();
    EXPECT_TRUE(binary.starts_with("bin")) << binary;
    EXPECT_TRUE(IsValidShortText(binary, 255)) << binary;

    // Keys for the characters, as a Chinese keyboard layout would have them:
    // a tool that maps them only for the moment of typing races the window.
    RunProcess({"/usr/bin/xmodmap", "-e", "keycode 200 = U4E2D", "-e", "keycode 201 = U6587", "-e",
                "keycode 202 = U76EE", "-e", "keycode 203 = U5F55"});
    PressKeys(window, {"ctrl+a", "U4E2D", "U6587", "space", "U76EE", "U5F55"});
    EXPECT_EQ(copied(), "中文 目录");

    const fs::path target = scratch / "下载 (2)";
    paste(target.string() + "\n");
    PressKeys(window, {"Return"});
    ASSERT_TRUE(WaitForLogLine(log, "FINISHED_PAGE", 60)) << ReadFile(log);
    EXPECT_NE(ReadFile(log).find("FINISHED_PAGE " + (target / "Lexivar").string()), std::string::npos)
        << ReadFile(log);
    EXPECT_TRUE(fs::exists(target / "Lexivar" / "lexivar.exe"));
}

// The folder button asks the desktop's chooser (here a stand-in zenity) as a
// dialog of the installer's window, opening at the nearest existing folder of
// what the field holds.
TEST(MainWndE2E, FolderDialogBelongsToTheWindowAndOpensAtTheField) {
    if (!HaveDisplay()) GTEST_SKIP() << "no display";
    UseScratchHome("e2e-chooser");
    UsePrivateRuntimeDir("e2e-chooser-run");
    const fs::path bin = ScratchDir("e2e-chooser-bin");
    const fs::path existing = ScratchDir("e2e-chooser-files") / "apps";
    fs::create_directories(existing);
    lexivar::test::WriteScript(bin / "zenity", "printf '%s\\n' \"$@\" > \"$0.args\"\nexit 1");
    lexivar::test::ScopedEnv path("PATH", bin.string() + ":/usr/bin:/bin");
    lexivar::test::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (bin / "no-bus").string());
    const fs::path log = ScratchDir("e2e-chooser-log") / "stderr.txt";
    const pid_t pid = StartInstallerLogged(
        {kSetup, "-isenableappsensors=false", "-downloadurl=" + lexivar::test::RefusingUrl("/software/364")},
        log);
    ASSERT_GT(pid, 0);
    ChildGuard guard{pid};
    const std::string window = WaitForMainWindow(pid);
    ASSERT_FALSE(window.empty()) << "no window";
    ClickAt(window, kCustomeBtn);
    ASSERT_TRUE(WaitForLogLine(log, "page 1", 10)) << ReadFile(log);
    ClickAt(window, kInstallDirEdit);
    PressKeys(window, {"ctrl+a", "BackSpace"});
    RunProcess({"/usr/bin/xdotool", "type", "--delay", "20", (existing / "not yet").string()});
    const fs::path args = bin / "zenity.args";
    for (int attempt = 0; attempt < 3 && !fs::exists(args); ++attempt) {
        ClickAt(window, kChDirBtn);
        for (int i = 0; i < 30 * lexivar::test::kSlowdown && !fs::exists(args); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const std::string asked = ReadFile(args);
    EXPECT_NE(asked.find("\n--filename=" + existing.string() + "/\n"), std::string::npos) << asked;
    EXPECT_NE(asked.find("\n--attach=" + window + "\n"), std::string::npos) << asked;
}

// On a managed desktop the boxes are the main window's dialogs: dialog type,
// transient for it, no taskbar entry, its icon, a UTF-8 title, over its
// middle. Alt+F4 on the first page asks the exit question, as its close button does.
TEST(MainWndE2E, BoxesAreDialogsOfTheMainWindowOnAManagedDesktop) {
    if (!HaveDisplay() || !fs::exists("/usr/bin/openbox")) GTEST_SKIP() << "no display or window manager";
    ManagedDesktop desktop;
    ASSERT_TRUE(desktop.Ready()) << "no window manager on a display of our own";
    UseScratchHome("e2e-managed");
    UsePrivateRuntimeDir("e2e-managed-run");
    const pid_t setup = Start(
        {kSetup, "-isenableappsensors=false", "-downloadurl=" + lexivar::test::RefusingUrl("/software/364")});
    ASSERT_GT(setup, 0);
    ChildGuard guard{setup};
    const std::string window = WaitForMainWindow(setup);
    ASSERT_FALSE(window.empty()) << "no window";

    RunProcess({"/usr/bin/timeout", std::to_string(10 * lexivar::test::kSlowdown), "/usr/bin/xdotool",
                "windowactivate", "--sync", window, "key", "alt+F4"});
    const std::string box = WaitForOtherWindow({window}, setup);
    ASSERT_FALSE(box.empty()) << "Alt+F4 asked nothing";
    EXPECT_NE(Property(box, "_NET_WM_WINDOW_TYPE").find("_NET_WM_WINDOW_TYPE_DIALOG"), std::string::npos);
    char owner[32];
    std::snprintf(owner, sizeof owner, "0x%lx", std::stoul(window));
    EXPECT_NE(Property(box, "WM_TRANSIENT_FOR").find(owner), std::string::npos)
        << Property(box, "WM_TRANSIENT_FOR");
    EXPECT_NE(Property(box, "_NET_WM_STATE").find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos);
    EXPECT_NE(Property(box, "_NET_WM_ICON").find("_NET_WM_ICON(CARDINAL) ="), std::string::npos);
    EXPECT_NE(Property(box, "_NET_WM_NAME").find("_NET_WM_NAME(UTF8_STRING) ="), std::string::npos);
    const Geometry main = WindowGeometry(window), dialog = WindowGeometry(box);
    EXPECT_NEAR(dialog.x + dialog.w / 2, main.x + main.w / 2, 2);
    EXPECT_NEAR(dialog.y + dialog.h / 2, main.y + main.h / 2, 2);

    ClickAt(box, kExitTipYes);
    EXPECT_EQ(WaitExit(setup, 10), 0);
    guard.pid = -1;
}

// An earlier installation of this user's, recorded as the installer records
// one, whose product is a program that sleeps (so that it can be "running").
fs::path RecordSleepingProduct(const fs::path& scratch) {
    const fs::path folder = scratch / "installed";
    fs::create_directories(folder);
    fs::copy_file("/bin/sleep", folder / "lexivar.exe", fs::copy_options::overwrite_existing);
    const fs::path home = std::getenv("HOME");
    fs::create_directories(home / ".config" / "ZeRinSoft");
    lexivar::test::WriteFile(
        home / ".config" / "ZeRinSoft" / "Lexivar.reg",
        "# HKEY_CURRENT_USER\\Software\\ZeRinSoft\\Lexivar\nInstallPath\tREG_SZ\t" + folder.string() + "\n");
    return folder;
}

// With a product installed, the update question is the installer's only
// window: the taskbar lists it under the installer's name, and a second start
// brings it back in front of the window that covered it.
TEST(MainWndE2E, UpdateBoxStandsAloneAndASecondStartRaisesIt) {
    if (!HaveDisplay() || !fs::exists("/usr/bin/openbox")) GTEST_SKIP() << "no display or window manager";
    ManagedDesktop desktop;
    ASSERT_TRUE(desktop.Ready()) << "no window manager on a display of our own";
    UseScratchHome("e2e-update-box");
    UsePrivateRuntimeDir("e2e-update-box-run");
    RecordSleepingProduct(ScratchDir("e2e-update-box-product"));
    UseLocale("en_US.UTF-8");
    const std::vector<std::string> argv{kSetup, "-isenableappsensors=false", "-ischecknet=false",
                                        "-downloadurl=" + lexivar::test::RefusingUrl("/software/364")};
    const pid_t first = Start(argv);
    ASSERT_GT(first, 0);
    ChildGuard guard{first};
    const std::string box = WaitForMainWindow(first);
    ASSERT_FALSE(box.empty()) << "no update question";
    const std::string name = RunProcess({"/usr/bin/xdotool", "getwindowname", box}).out;
    EXPECT_EQ(name, "Lexivar Setup\n");
    EXPECT_EQ(Property(box, "_NET_WM_STATE").find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos);
    EXPECT_EQ(Property(box, "WM_TRANSIENT_FOR").find("window id"), std::string::npos);
    EXPECT_NE(Property(box, "WM_CLASS").find("\"LexivarSetup\""), std::string::npos)
        << Property(box, "WM_CLASS");

    // Another program's window over the whole screen takes the front.
    auto active = [] { return RunProcess({"/usr/bin/xdotool", "getactivewindow"}).out; };
    ASSERT_TRUE(lexivar::test::WaitUntil([&] { return active() == box + "\n"; }))
        << "the box never had the front";
    const pid_t cover = Start({"/usr/bin/xmessage", "-geometry", "1280x1024+0+0", "a window in front"});
    ASSERT_GT(cover, 0);
    ChildGuard coverGuard{cover};
    ASSERT_TRUE(lexivar::test::WaitUntil([&] {
        const std::string now = active();
        return !now.empty() && now != box + "\n";
    })) << "the box was never covered";

    EXPECT_EQ(RunProcess(argv).exitCode, 255);
    EXPECT_TRUE(lexivar::test::WaitUntil([&] { return active() == box + "\n"; }))
        << "the second start left the box behind the other window";
    PressKeys(box, {"Escape"});
    const int code = WaitExit(first, 10);
    if (code != -2) guard.pid = -1;
    EXPECT_EQ(code, 0);
}

// "Lexivar is running" waits instead of ending the installer: Retry with the
// product still there asks again, and once it has ended the installer goes
// on by itself to the update question.
TEST(MainWndE2E, RunningProductBoxRetriesAndGoesOnOnceItEnds) {
    if (!HaveDisplay()) GTEST_SKIP() << "no display";
    UseScratchHome("e2e-running-box");
    UsePrivateRuntimeDir("e2e-running-box-run");
    const fs::path scratch = ScratchDir("e2e-running-box");
    const fs::path folder = RecordSleepingProduct(scratch);
    const pid_t product = Start({(folder / "lexivar.exe").string(), "60"});
    ASSERT_GT(product, 0);
    ChildGuard productGuard{product};
    UseLocale("en_US.UTF-8");
    const fs::path log = scratch / "stderr.txt";
    const pid_t pid = StartInstallerLogged({kSetup, "-isenableappsensors=false", "-ischecknet=false"}, log);
    ASSERT_GT(pid, 0);
    ChildGuard guard{pid};
    const std::string running = "box InstalledPathTipWnd.xml: Lexivar is running";
    auto times = [&](const std::string& line) {
        const std::string text = ReadFile(log);
        size_t n = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
        return n;
    };
    ASSERT_TRUE(WaitForLogLine(log, running, 30)) << ReadFile(log);
    const std::string box = WaitForOtherWindow({}, pid);
    ASSERT_FALSE(box.empty()) << ReadFile(log);
    PressKeys(box, {"Return"});  // "Retry", the box's default
    ASSERT_TRUE(lexivar::test::WaitUntil([&] { return times(running) == 2; })) << ReadFile(log);

    kill(product, SIGKILL);
    waitpid(product, nullptr, 0);
    productGuard.pid = -1;
    ASSERT_TRUE(WaitForLogLine(log, "box InstalledPathTipWnd.xml: (its own text)", 20)) << ReadFile(log);
    EXPECT_EQ(times(running), 2u);
    const std::string question = WaitForOtherWindow({}, pid);
    ASSERT_FALSE(question.empty());
    PressKeys(question, {"Escape"});
    const int code = WaitExit(pid, 10);
    if (code != -2) guard.pid = -1;
    EXPECT_EQ(code, 0);
}

// A second installer started while the first one's window is minimised
// brings that window back to the front, then leaves with its usual code.
TEST(MainWndE2E, SecondInstallerRaisesTheFirst) {
    if (!HaveDisplay() || !fs::exists("/usr/bin/openbox")) GTEST_SKIP() << "no display or window manager";
    ManagedDesktop desktop;
    ASSERT_TRUE(desktop.Ready()) << "no window manager on a display of our own";
    UseScratchHome("e2e-raise");
    UsePrivateRuntimeDir("e2e-raise-run");
    const std::vector<std::string> argv{kSetup, "-isenableappsensors=false",
                                        "-downloadurl=" + lexivar::test::RefusingUrl("/software/364")};
    const pid_t first = Start(argv);
    ASSERT_GT(first, 0);
    ChildGuard guard{first};
    const std::string window = WaitForMainWindow(first);
    ASSERT_FALSE(window.empty()) << "no window";
    RunProcess({"/usr/bin/xdotool", "windowminimize", "--sync", window});
    ASSERT_NE(Property(window, "_NET_WM_STATE").find("_NET_WM_STATE_HIDDEN"), std::string::npos);

    EXPECT_EQ(RunProcess(argv).exitCode, 255);
    bool raised = false;
    for (int i = 0; i < 50 && !raised; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        raised = Property(window, "_NET_WM_STATE").find("_NET_WM_STATE_HIDDEN") == std::string::npos &&
                 RunProcess({"/usr/bin/xdotool", "getactivewindow"}).out == window + "\n";
    }
    EXPECT_TRUE(raised) << Property(window, "_NET_WM_STATE");
}

// A failed download tells its cause in the interface language, in a box named
// in that language: a server that refuses the package (404), one that refuses
// the connection, and a disk that fills up during the download, which is not
// tried again (one request) and names the folder and the space the package needs.
TEST(MainWndE2E, FailedDownloadsTellTheirCause) {
    if (!HaveDisplay()) GTEST_SKIP() << "no display";
    if (geteuid() != 0) GTEST_SKIP() << "private disks need root";
    constexpr std::uint64_t kSize = 6 << 20;
    const auto package = std::make_shared<const std::string>(lexivar::test::MakeTestBytes(kSize));
    const std::string path = "/download_silent/" + lexivar::test::Md5Hex(*package) + "/LexivarSetup.exe";
    lexivar::test::FaultServer server;
    server.Route("/missing/LexivarSetup.exe", lexivar::test::Status(404));
    lexivar::test::FaultRoute stalling = lexivar::test::Serve(package);
    stalling.stallAt = 2 << 20;  // two blocks of the file are on the disk by then
    stalling.stallFor = std::chrono::milliseconds(4000);
    server.Route(path, stalling);
    struct Case {
        const char* what;
        std::string url;
        bool fillDisk;
        std::string box;
    };
    const Case cases[] = {
        {"404", server.Url("/missing/LexivarSetup.exe"), false,
         "box MessageBox2Wnd.xml: The server refused the download (HTTP 404). Please try again later or "
         "contact "
         "support."},
        {"refused connection", lexivar::test::RefusingUrl("/software/364"), false,
         "box NetworkTipWnd.xml: The download server cannot be reached or answered with an error. Please try "
         "again later."},
        {"full disk", server.Url(path), true, "box NetworkTipWnd.xml: There is not enough free space in "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UseScratchHome("e2e-cause-home");
        UsePrivateRuntimeDir("e2e-cause-run");
        // The package is written in the private temporary folder, inside TMPDIR.
        const std::vector<std::string> disks{std::getenv("HOME"), "/opt", std::getenv("TMPDIR")};
        const fs::path log = ScratchDir("e2e-cause-log") / "stderr.txt";
        std::string window;
        const pid_t pid = StartInstallingInEnglish(c.url, disks, log, window);
        ASSERT_GT(pid, 0);
        ChildGuard guard{pid};
        ASSERT_FALSE(window.empty()) << "no window\n" << ReadFile(log);
        if (c.fillDisk) {
            ASSERT_TRUE(lexivar::test::WaitUntil([&] { return !server.Requests("GET", path).empty(); }))
                << ReadFile(log);
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            ASSERT_TRUE(ShrinkDisks(pid, disks));
        }
        ASSERT_TRUE(WaitForLogLine(log, c.box, 60)) << ReadFile(log);
        EXPECT_EQ(BoxName(window, pid), "Message");
        if (c.fillDisk) {
            const std::string text = ReadFile(log);
            const std::string line =
                text.substr(text.find(c.box), text.find('\n', text.find(c.box)) - text.find(c.box));
            EXPECT_NE(line.find(std::string(std::getenv("TMPDIR")) + "/"), std::string::npos) << line;
            EXPECT_NE(line.find("to download the package: it needs 6.0 MB, and "), std::string::npos) << line;
            EXPECT_EQ(server.Requests("GET", path).size(), 1u) << "tried again";
        }
    }
}

// A package installer that crashes is told in the interface language.
TEST(MainWndE2E, CrashedPackageInstallerIsToldInEnglish) {
    if (!HaveDisplay()) GTEST_SKIP() << "no display";
    if (geteuid() != 0) GTEST_SKIP() << "private disks need root";
    // Above the smallest package the downloaders take; the shell never reads the padding.
    std::string script = "#!/bin/sh\nkill -SEGV $$\n#";
    script.resize(3 << 19, 'x');
    script += "\n";
    const auto package = std::make_shared<const std::string>(script);
    const std::string path = "/download_silent/" + lexivar::test::Md5Hex(script) + "/LexivarSetup.exe";
    lexivar::test::FaultServer server;
    server.Route(path, lexivar::test::Serve(package));
    server.Route(
        path + ".sig",
        lexivar::test::Serve(std::make_shared<const std::string>(lexivar::test::SignatureFor(script))));
    UseScratchHome("e2e-crash-home");
    UsePrivateRuntimeDir("e2e-crash-run");
    const fs::path log = ScratchDir("e2e-crash-log") / "stderr.txt";
    std::string window;
    const pid_t pid = StartInstallingInEnglish(server.Url(path), {std::getenv("HOME"), "/opt"}, log, window);
    ASSERT_GT(pid, 0);
    ChildGuard guard{pid};
    ASSERT_FALSE(window.empty()) << "no window\n" << ReadFile(log);
    EXPECT_TRUE(WaitForLogLine(
        log, "box MessageBox2Wnd.xml: The installation package was stopped by signal SIGSEGV.", 60))
        << ReadFile(log);
    EXPECT_EQ(BoxName(window, pid), "Message");
}

// Ended with SIGTERM in the middle of its download, the installer keeps what
// it received; started again, it asks the server for the rest only (one GET
// with Range from the kept length, under the same version) and installs the
// package, verified.
TEST(MainWndE2E, DownloadEndedBySigtermResumesInTheNextRun) {
    if (!HaveDisplay()) GTEST_SKIP() << "no display";
    if (geteuid() != 0) GTEST_SKIP() << "private disks need root";
    const fs::path built = fs::path(kBuild) / "package";
    const auto package = std::make_shared<const std::string>(ReadFile(built / "LexivarSetup.exe"));
    const std::string path = "/download_silent/" + lexivar::test::Md5Hex(*package) + "/LexivarSetup.exe";
    const std::uint64_t kept = package->size() * 4 / 10;
    lexivar::test::FaultServer server;
    lexivar::test::FaultRoute route = lexivar::test::Serve(package);
    route.etag = "\"demo-1\"";
    route.stallAt = kept;
    route.stallFor = std::chrono::seconds(25);
    server.Route(path, route);
    server.Route(
        path + ".sig",
        lexivar::test::Serve(std::make_shared<const std::string>(ReadFile(built / "LexivarSetup.exe.sig"))));
    UseScratchHome("e2e-resume-home");
    UsePrivateRuntimeDir("e2e-resume-run");
    const fs::path temp = ScratchDir("e2e-resume-tmp"), cache = ScratchDir("e2e-resume-cache");
    setenv("TMPDIR", temp.c_str(), 1);
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    // In the cache folder, or in the temporary one where the two file systems differ.
    auto parts = [&] {
        std::vector<fs::path> found;
        for (const fs::path& resume :
             {cache / "lexivar" / "resume",
              temp / ("~ZeRinTemp.92482B06FB471E17." + std::to_string(geteuid())) / "resume"}) {
            std::error_code error;
            for (const auto& entry : fs::directory_iterator(resume, error))
                if (entry.path().extension() == ".part") found.push_back(entry.path());
        }
        return found;
    };

    const fs::path firstLog = ScratchDir("e2e-resume-log") / "first.txt";
    std::string window;
    const pid_t first =
        StartInstallingInEnglish(server.Url(path), {std::getenv("HOME"), "/opt"}, firstLog, window);
    ASSERT_GT(first, 0);
    {
        ChildGuard guard{first};
        ASSERT_FALSE(window.empty()) << "no window\n" << ReadFile(firstLog);
        ASSERT_TRUE(lexivar::test::WaitUntil([&] { return !server.Requests("GET", path).empty(); }))
            << ReadFile(firstLog);
        // The server holds back the rest; the log tells when what comes before it has arrived.
        const auto received = [&] {
            const std::string text = ReadFile(firstLog);
            const size_t at = text.rfind("progress:");
            return at == std::string::npos ? 0.0 : std::atof(text.c_str() + at + 9);
        };
        ASSERT_TRUE(lexivar::test::WaitUntil([&] { return received() >= 39.99; }, std::chrono::seconds(20)))
            << ReadFile(firstLog);
        ASSERT_EQ(kill(first, SIGTERM), 0);
        EXPECT_EQ(WaitExit(first, 15), 0) << ReadFile(firstLog);
    }
    ASSERT_EQ(parts().size(), 1u);
    EXPECT_EQ(fs::file_size(parts()[0]), kept);

    route.stallAt.reset();
    server.Route(path, route);
    const fs::path secondLog = ScratchDir("e2e-resume-log") / "second.txt";
    const pid_t second =
        StartInstallingInEnglish(server.Url(path), {std::getenv("HOME"), "/opt"}, secondLog, window);
    ASSERT_GT(second, 0);
    ChildGuard guard{second};
    ASSERT_FALSE(window.empty()) << "no window\n" << ReadFile(secondLog);
    ASSERT_TRUE(WaitForLogLine(secondLog, "FINISHED_PAGE", 90)) << ReadFile(secondLog);
    const auto gets = server.Requests("GET", path);
    ASSERT_EQ(gets.size(), 2u);
    EXPECT_EQ(gets[0].range, "");
    EXPECT_EQ(gets[1].range, "bytes=" + std::to_string(kept) + "-");
    EXPECT_EQ(gets[1].ifRange, "\"demo-1\"");
    EXPECT_TRUE(parts().empty());
}

// Escape answers every box the installer shows as its close button does
// ("No", "Cancel"): the box goes and the window stays, or, for the boxes
// shown before the window at start-up, the installer ends as their close
// button ends it; never "Yes", "Retry", "Update" or "Open Lexivar".
TEST(MainWndE2E, EscapeAnswersNoInEveryBox) {
    if (!HaveDisplay()) GTEST_SKIP() << "no display";
    if (geteuid() != 0) GTEST_SKIP() << "private disks need root";
    lexivar::test::FaultServer server;
    server.Route("/missing/LexivarSetup.exe", lexivar::test::Status(404));
    struct Case {
        const char* what;
        std::string url;      // non-empty: clicks "Install now" against it
        bool installedCopy;   // an earlier installation is recorded
        bool productRunning;  // and its product runs
        std::string box;      // the log line of the box
        bool leaves;          // Escape ends the installer
    };
    const Case cases[] = {
        {"exit question", "", false, false, "box ExitTipWnd.xml: (its own text)", false},
        {"404", server.Url("/missing/LexivarSetup.exe"), false, false, "box MessageBox2Wnd.xml: ", false},
        {"refused connection", lexivar::test::RefusingUrl("/software/364"), false, false,
         "box NetworkTipWnd.xml: ", false},
        {"installed copy", "", true, false, "box InstalledPathTipWnd.xml: ", true},
        {"running product", "", true, true, "box InstalledPathTipWnd.xml: Lexivar is running", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UseScratchHome("e2e-escape-home");
        UsePrivateRuntimeDir("e2e-escape-run");
        const fs::path scratch = ScratchDir("e2e-escape");
        const fs::path log = scratch / "stderr.txt";
        pid_t product = -1;
        if (c.installedCopy) {
            const fs::path folder = scratch / "installed";
            fs::create_directories(folder);
            // A process whose program is named like the product's.
            fs::copy_file("/bin/sleep", folder / "lexivar.exe");
            if (c.productRunning) product = Start({(folder / "lexivar.exe").string(), "60"});
            fs::create_directories(fs::path(std::getenv("HOME")) / ".config" / "ZeRinSoft");
            lexivar::test::WriteFile(
                fs::path(std::getenv("HOME")) / ".config" / "ZeRinSoft" / "Lexivar.reg",
                "# HKEY_CURRENT_USER\\Software\\ZeRinSoft\\Lexivar\nInstallPath\tREG_SZ\t" + folder.string() +
                    "\n");
        }
        ChildGuard productGuard{product};
        std::string window;
        pid_t pid = -1;
        if (!c.url.empty()) {
            pid = StartInstallingInEnglish(c.url, {std::getenv("HOME"), "/opt", std::getenv("TMPDIR")}, log,
                                           window);
        } else {
            UseLocale("en_US.UTF-8");
            pid = StartInstallerLogged({kSetup, "-isenableappsensors=false", "-ischecknet=false"}, log);
        }
        ASSERT_GT(pid, 0);
        ChildGuard guard{pid};
        if (c.what == std::string("exit question")) {
            window = WaitForMainWindow(pid);
            ASSERT_FALSE(window.empty()) << ReadFile(log);
            ClickAt(window, kMainCloseBtn);
        }
        ASSERT_TRUE(WaitForLogLine(log, c.box, 60)) << ReadFile(log);
        const std::string box =
            WaitForOtherWindow(window.empty() ? std::set<std::string>{} : std::set{window}, pid);
        ASSERT_FALSE(box.empty()) << ReadFile(log);
        PressKeys(box, {"Escape"});
        if (c.leaves) {
            const int code = WaitExit(pid, 10);
            if (code != -2) guard.pid = -1;
            EXPECT_EQ(code, 0) << ReadFile(log);
        } else {
            EXPECT_TRUE(WaitGone(box, pid)) << ReadFile(log);
            EXPECT_FALSE(WaitForMainWindow(pid).empty()) << "the window went with the box";
        }
        // Nothing the box offers was done: no installation started.
        if (c.url.empty()) {
            EXPECT_EQ(ReadFile(log).find("page 2"), std::string::npos) << ReadFile(log);
        }
    }
}
