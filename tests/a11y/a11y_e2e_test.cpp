// The real installer as a screen reader meets it: a session bus and an
// accessibility bus of the test's own, and a client (atspi_client.py) that
// reads the windows' tree and presses their buttons over the bus only.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "mainwnd/e2e_support.h"

using namespace mainwnd_e2e;

namespace {

const std::string kClient = std::string(LEXIVAR_SOURCE_DIR) + "/tests/a11y/atspi_client.py";
const std::string kLanguageFile = std::string(LEXIVAR_SOURCE_DIR) + "/skin/language.json";
constexpr const char* kBusLauncher = "/usr/libexec/at-spi-bus-launcher";
constexpr const char* kBusDaemon = "/usr/bin/dbus-daemon";

lexivar::test::RunOptions Within(std::chrono::seconds bound) {
    lexivar::test::RunOptions options;
    options.timeout = bound;
    return options;
}

// What the test needs that a machine may lack; empty when all is there.
std::string Missing() {
    for (const char* program : {kBusLauncher, kBusDaemon, "/usr/bin/python3"})
        if (!fs::exists(program)) return std::string(program) + " is not installed";
    if (!HaveDisplay()) return "no display";
    return {};
}

// A session bus of the test's own (its address in DBUS_SESSION_BUS_ADDRESS
// while the object lives), with the accessibility bus's launcher on it when
// asked for.
class SessionBus {
public:
    explicit SessionBus(const char* name, bool accessibility) {
        const fs::path dir = ScratchDir(name);
        const fs::path config = dir / "session.conf";
        lexivar::test::WriteFile(config, "<busconfig><type>session</type><listen>unix:dir=" + dir.string() +
                                             "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                                             "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                             "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                                             "</busconfig>\n");
        const fs::path address = dir / "address";
        m_daemon.pid =
            Start({"/bin/sh", "-c", "exec \"$0\" --nofork --config-file=\"$1\" --print-address=3 3>\"$2\"",
                   kBusDaemon, config.string(), address.string()});
        lexivar::test::WaitUntil([&] { return ReadFile(address).find('\n') != std::string::npos; });
        m_address = ReadFile(address);
        m_address.resize(m_address.find('\n') == std::string::npos ? 0 : m_address.find('\n'));
        if (m_address.empty()) return;
        setenv("DBUS_SESSION_BUS_ADDRESS", m_address.c_str(), 1);
        unsetenv("AT_SPI_BUS_ADDRESS");
        if (accessibility) {
            // Its output (and that of the bus it starts, which outlives a
            // failed test) goes nowhere: an open pipe of ours would hold the
            // test runner.
            m_launcher.pid =
                Start({"/bin/sh", "-c", "exec \"$0\" --launch-immediately >/dev/null 2>&1", kBusLauncher});
            // Up once it answers on the session bus.
            m_ready = lexivar::test::WaitUntil([] {
                return RunProcess({"/usr/bin/dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                                   "/org/a11y/bus", "org.a11y.Bus.GetAddress"},
                                  Within(std::chrono::seconds(5)))
                           .exitCode == 0;
            });
        } else {
            m_ready = true;
        }
    }
    ~SessionBus() {
        // Asked to end, the launcher ends the accessibility bus it started
        // (killed, it would leave it behind).
        if (m_launcher.pid > 0) {
            kill(m_launcher.pid, SIGTERM);
            WaitExit(m_launcher.pid, 5);
        }
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    bool Ready() const { return m_ready; }

private:
    ChildGuard m_daemon{-1};
    ChildGuard m_launcher{-1};
    std::string m_address;
    bool m_ready = false;
};

struct ClientRun {
    int exitCode;
    std::string out;
};

ClientRun RunClient(pid_t installer, const char* locale, const char* scenario) {
    auto r =
        RunProcess({"/usr/bin/python3", kClient, std::to_string(installer), kLanguageFile, locale, scenario},
                   Within(std::chrono::seconds(200)));
    return {r.exitCode, r.out + r.err};
}

class AccessibilityE2E : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::string why = Missing(); !why.empty()) GTEST_SKIP() << why;
        UseScratchHome("a11y-home");
        UsePrivateRuntimeDir("a11y-runtime");
    }
};

}  // namespace

// The first page, the exit question, the custom page and a box's control that
// went away, in English and in Chinese: roles, names in the interface
// language, states and places, and the buttons pressed through their actions.
TEST_F(AccessibilityE2E, TreeOfThePagesAndABoxInEachLanguage) {
    const struct {
        const char* option;
        const char* locale;
    } languages[] = {{"-language=0", "en-US"}, {"-language=1", "zh-CN"}};
    for (const auto& language : languages) {
        SCOPED_TRACE(language.locale);
        SessionBus bus("a11y-bus-tree", true);
        ASSERT_TRUE(bus.Ready()) << "the accessibility bus did not start";
        const pid_t pid = Start({kSetup, "-isenableappsensors=false", "-ischecknet=false", language.option,
                                 "-downloadurl=" + lexivar::test::RefusingUrl("/software/364")});
        ASSERT_GT(pid, 0);
        ChildGuard guard{pid};
        const ClientRun run = RunClient(pid, language.locale, "tree");
        if (run.exitCode == 77) GTEST_SKIP() << run.out;
        EXPECT_EQ(run.exitCode, 0) << run.out;
        std::cout << run.out;
    }
}

// "Install now" pressed through its action installs the demo package from a
// private nginx to the end, and the installation is recorded.
TEST_F(AccessibilityE2E, DefaultInstallationThroughActionsOnly) {
    if (geteuid() != 0) GTEST_SKIP() << "needs private disks (root) for the default folder";
    auto nginx = ServePackage();
    SessionBus bus("a11y-bus-install", true);
    ASSERT_TRUE(bus.Ready()) << "the accessibility bus did not start";
    // Fresh tmpfs over the home and /opt (where root's default folder may
    // lie) keep the machine untouched.
    const fs::path record = ScratchDir("a11y-record") / "Lexivar.reg";
    const pid_t pid =
        Start({"/usr/bin/unshare", "--mount", "/bin/sh", "-c",
               "for d in \"$HOME\" /opt; do mount -t tmpfs -o size=2g a11y-test-disk \"$d\" || exit 77; "
               "done; mkdir -p \"$XDG_CONFIG_HOME\" \"$XDG_DATA_HOME\"; "
               "\"$@\" & echo $! > \"$0.pid\"; wait $!; code=$?; "
               "cat \"$XDG_CONFIG_HOME/ZeRinSoft/Lexivar.reg\" > \"$0\"; exit $code",
               record.string(), kSetup, "-isenableappsensors=false", "-ischecknet=false", "-language=0",
               "-downloadurl=" + nginx->Url(lexivar::test::kPackageRoute)});
    ASSERT_GT(pid, 0);
    ChildGuard guard{pid};
    // The shell waits for the installer and names it.
    pid_t installer = -1;
    lexivar::test::WaitUntil([&] {
        const std::string named = ReadFile(record.string() + ".pid");
        if (named.find('\n') != std::string::npos) installer = std::stoi(named);
        return installer > 0;
    });
    ASSERT_GT(installer, 0) << "the installer did not start";
    // Not our child: ended by hand when the run stops short.
    const std::shared_ptr<void> reap(nullptr, [installer](void*) {
        if (ReadFile("/proc/" + std::to_string(installer) + "/cmdline").find("lexivar-setup") !=
            std::string::npos)
            kill(installer, SIGKILL);
    });
    const ClientRun run = RunClient(installer, "en-US", "install");
    if (run.exitCode == 77) GTEST_SKIP() << run.out;
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(WaitExit(pid, 30), 0);
    guard.pid = -1;
    const std::string recorded = ReadFile(record);
    EXPECT_NE(recorded.find("InstallPath\tREG_SZ\t/"), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("InstallVersion\tREG_SZ\t"), std::string::npos) << recorded;
}

// Three clients asking as fast as they can, then killed in the middle of
// their calls: the installer keeps answering within a second, and its
// buttons still work.
TEST_F(AccessibilityE2E, FloodingAndVanishingClientsLeaveItResponsive) {
    SessionBus bus("a11y-bus-flood", true);
    ASSERT_TRUE(bus.Ready()) << "the accessibility bus did not start";
    const pid_t pid = Start({kSetup, "-isenableappsensors=false", "-ischecknet=false", "-language=0",
                             "-downloadurl=" + lexivar::test::RefusingUrl("/software/364")});
    ASSERT_GT(pid, 0);
    ChildGuard guard{pid};
    const ClientRun run = RunClient(pid, "en-US", "flood");
    if (run.exitCode == 77) GTEST_SKIP() << run.out;
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "the installer ended";
}

// A session bus without the accessibility bus, and a session bus address
// that leads nowhere: the window opens as always, with no box of its own.
TEST_F(AccessibilityE2E, WithoutAnAccessibilityBusTheWindowOpensAsAlways) {
    const struct {
        const char* what;
        bool bus;
    } cases[] = {{"a session bus without the accessibility bus", true},
                 {"a session bus address that leads nowhere", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<SessionBus> bus;
        if (c.bus)
            bus = std::make_unique<SessionBus>("a11y-bus-none", false);
        else
            setenv("DBUS_SESSION_BUS_ADDRESS",
                   ("unix:path=" + (ScratchDir("a11y-nobus") / "nothing").string()).c_str(), 1);
        const auto started = std::chrono::steady_clock::now();
        const pid_t pid = Start({kSetup, "-isenableappsensors=false", "-ischecknet=false", "-language=0",
                                 "-downloadurl=" + lexivar::test::RefusingUrl("/software/364")});
        ASSERT_GT(pid, 0);
        ChildGuard guard{pid};
        const std::string window = WaitForMainWindow(pid);
        EXPECT_FALSE(window.empty());
        EXPECT_LT(std::chrono::steady_clock::now() - started,
                  std::chrono::seconds(5 * lexivar::test::kSlowdown));
        // The look for the bus begins with the first frame and each of its
        // calls is bounded to half a second: a box it brought would be up by then.
        EXPECT_EQ(WaitForOtherWindow({window}, pid, 3 * lexivar::test::kSlowdown), "")
            << "a box beside the main window";
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
}
