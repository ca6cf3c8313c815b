#include "app/Entry.h"

#include "app/InstallerSettings.h"
#include "common/child_process.h"
#include "common/test_files.h"
#include "common/wait.h"
#include "utils/CommandLine.h"
#include "utils/InstanceMutex.h"
#include "utils/Process.h"
#include "utils/Text.h"
#include "utils/scoped_env.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using lexivar::test::ScopedEnv;

TEST(Entry, AttachmentPointsInOrder) {
    ScopedEnv runtime("XDG_RUNTIME_DIR", lexivar::test::ScratchDir("EntryOrder").string());
    for (bool sensors : {true, false}) {
        std::vector<std::string> calls;
        std::wstring appName;
        EntryHooks hooks;
        hooks.AnalyticsStart = [&](const InstallerSettings& s) {
            calls.push_back("analytics start");
            appName = s.ProductName + s.DlAppNameSuffix;
        };
        hooks.WindowStart = [&]() -> std::shared_ptr<void> {
            calls.push_back("window");
            return std::shared_ptr<void>(nullptr, [&](void*) { calls.push_back("window destroyed"); });
        };
        hooks.AnalyticsStop = [&] { calls.push_back("analytics stop"); };
        std::wstring cl =
            std::wstring(L"setup -dlappnamesuffix=.web -isenableappsensors=") + (sensors ? L"true" : L"no");
        EXPECT_EQ(RunInstaller(hooks, Utils::CommandLine(cl)), 0);
        if (sensors) {
            EXPECT_EQ(calls, (std::vector<std::string>{"analytics start", "window", "analytics stop",
                                                       "window destroyed"}));
            EXPECT_EQ(appName, L"Lexivar.web");
        } else {
            EXPECT_EQ(calls, (std::vector<std::string>{"window", "window destroyed"}));
        }
    }
    InstallerSettings::Instance().ApplyCommandLine(
        Utils::CommandLine(L"p -isenableappsensors=true -dlappnamesuffix=.downloader"));
}

TEST(Entry, SecondInstanceLeavesAtOnce) {
    ScopedEnv runtime("XDG_RUNTIME_DIR", lexivar::test::ScratchDir("EntrySecond").string());
    bool windowShown = false;
    EntryHooks outer;
    outer.WindowStart = [&]() -> std::shared_ptr<void> {
        EntryHooks inner;
        inner.WindowStart = [&]() -> std::shared_ptr<void> {
            windowShown = true;
            return nullptr;
        };
        EXPECT_EQ(RunInstaller(inner, Utils::CommandLine(L"setup")), -1);
        return nullptr;
    };
    EXPECT_EQ(RunInstaller(outer, Utils::CommandLine(L"setup")), 0);
    EXPECT_FALSE(windowShown);
}

TEST(Entry, TwoProcessesStartedTogether) {
    const fs::path dir = lexivar::test::ScratchDir("EntryTwo");
    const fs::path release = dir / "release";
    ScopedEnv runtime("XDG_RUNTIME_DIR", dir.string());
    ScopedEnv hold("LEXIVAR_TEST_HOLD_UNTIL", release.string());
    const std::wstring exe = Utils::ToWide(LEXIVAR_BUILD_DIR "/lexivar-setup-testhost", Utils::kCodePageUtf8);
    Utils::Process a, b;
    for (Utils::Process* p : {&a, &b}) {
        p->m_errorPipe.Create();
        p->m_outputPipe.Create();
        p->m_inputPipe.Create();
    }
    // Without usage events: the processes depend on nothing outside the test.
    a.Launch(exe + L" -isenableappsensors=false");
    b.Launch(exe + L" -isenableappsensors=false");
    // A failed check must not leave a winner waiting out its minute.
    struct EndBoth {
        Utils::Process& a;
        Utils::Process& b;
        ~EndBoth() {
            for (Utils::Process* p : {&a, &b}) Platform::Terminate(p->m_processInformation.child);
        }
    } endBoth{a, b};
    std::string output;
    const auto ended = [&output](Utils::Process& p) {
        if (p.GetExitCode() == Utils::STILL_ACTIVE) return false;
        char buffer[256];
        size_t n = 0;
        while (Utils::ReadFile(p.m_outputPipe.m_readEnd, buffer, sizeof buffer, n)) output.append(buffer, n);
        return true;
    };
    // Whichever lost the race ends with -1 and without a word on its streams,
    // while the winner still holds the lock: the loser waits for nothing.
    ASSERT_TRUE(lexivar::test::WaitUntil([&] { return ended(a) || ended(b); }));
    Utils::Process& winner = a.GetExitCode() == Utils::STILL_ACTIVE ? a : b;
    Utils::Process& loser = &winner == &a ? b : a;
    EXPECT_EQ(loser.GetExitCode(), 255u);
    EXPECT_EQ(winner.GetExitCode(), Utils::STILL_ACTIVE);
    std::ofstream(release).put('\n');
    ASSERT_TRUE(lexivar::test::WaitUntil([&] { return ended(winner); }));
    EXPECT_EQ(winner.GetExitCode(), 0u);
    EXPECT_EQ(output, "");
}

// A second installer tries to bring the running one's window to the front,
// but leaves with -1 soon and without a word whatever the display does: none,
// one that cannot be opened, or one that takes the connection and never
// answers (a stopped or hung X server).
TEST(Entry, SecondInstallerLeavesSoonWhateverTheDisplay) {
    const std::string runtime = lexivar::test::ScratchDir("EntrySecondDisplay").string();
    ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", runtime);
    Utils::InstanceMutex running(kMutexBaseName);
    running.Acquire();
    ASSERT_TRUE(running.IsHeld());
    // Clients look for display :N in the abstract socket namespace first; a
    // socket there that listens and never accepts is a server that is silent.
    const int silent = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(silent, 0);
    int number = 0;
    for (int n = 4700; n < 4800 && number == 0; ++n) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string name = "/tmp/.X11-unix/X" + std::to_string(n);
        std::memcpy(address.sun_path + 1, name.data(), name.size());
        if (bind(silent, reinterpret_cast<sockaddr*>(&address),
                 static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size())) == 0)
            number = n;
    }
    ASSERT_NE(number, 0);
    ASSERT_EQ(listen(silent, 8), 0);

    for (const std::string& display : std::vector<std::string>{"", ":64999", ":" + std::to_string(number)}) {
        SCOPED_TRACE("DISPLAY=" + display);
        lexivar::test::RunOptions options;
        options.environment =
            lexivar::test::EnvironmentWithout({"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"});
        options.environment->push_back("XDG_RUNTIME_DIR=" + runtime);
        if (!display.empty()) options.environment->push_back("DISPLAY=" + display);
        options.timeout = std::chrono::seconds(30);
        const auto started = std::chrono::steady_clock::now();
        const auto result = lexivar::test::RunProcess({LEXIVAR_BUILD_DIR "/lexivar-setup"}, options);
        EXPECT_LT(std::chrono::steady_clock::now() - started,
                  std::chrono::seconds(8) * lexivar::test::kSlowdown);
        EXPECT_EQ(result.exitCode, 255);
        EXPECT_EQ(result.out + result.err, "");
    }
    close(silent);
}

// Without a display the installer has nothing to show: it says so in one line
// and ends at once with 1, and the lock goes with it (a second run is refused
// for the display again, not for the lock).
TEST(Entry, NoDisplayEndsAtOnceWithOneLine) {
    const std::string runtime = lexivar::test::ScratchDir("EntryNoDisplay").string();
    struct Case {
        const char* what;
        std::vector<std::string> extra;  // added to the environment
        std::string message;
    };
    const Case cases[] = {
        {"none named", {}, "lexivar-setup: no display to show the installer on (DISPLAY is not set)\n"},
        {"named but absent", {"DISPLAY=:64999"}, "lexivar-setup: cannot open the display \":64999\"\n"},
        {"Wayland without X",
         {"WAYLAND_DISPLAY=wayland-0"},
         "lexivar-setup: no display to show the installer on (DISPLAY is not set)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> env =
            lexivar::test::EnvironmentWithout({"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"});
        env.push_back("XDG_RUNTIME_DIR=" + runtime);
        env.insert(env.end(), c.extra.begin(), c.extra.end());
        lexivar::test::RunOptions options;
        options.environment = env;
        for (int run = 0; run < 2; ++run) {
            const auto started = std::chrono::steady_clock::now();
            const auto result = lexivar::test::RunProcess({LEXIVAR_BUILD_DIR "/lexivar-setup"}, options);
            EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_EQ(result.err, c.message);
            EXPECT_EQ(result.out, "");
        }
    }
}

// A lock that cannot be taken while no other installer runs is said so on
// stderr, instead of leaving silently as if another installer ran.
TEST(Entry, ALockThatCannotBeTakenIsSaidSo) {
    const fs::path dir = lexivar::test::ScratchDir("EntryLockFails");
    lexivar::test::WriteFile(dir / "file", "x");
    std::vector<std::string> env = lexivar::test::EnvironmentWithout(
        {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME"});
    env.push_back("XDG_CACHE_HOME=" + (dir / "file").string());  // no folder can be made for the lock
    lexivar::test::RunOptions options;
    options.environment = env;
    const auto result = lexivar::test::RunProcess({LEXIVAR_BUILD_DIR "/lexivar-setup"}, options);
    EXPECT_EQ(result.exitCode, 255);
    EXPECT_EQ(result.err.rfind("lexivar-setup: cannot take the single-instance lock: no private folder", 0),
              0u)
        << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(result.out, "");
}

// The switches that make the installer hang or crash on purpose live in the
// test host only: the shipped program does not even carry their names.
TEST(Entry, ShippedProgramCarriesNoTestSwitches) {
    const std::string shipped = lexivar::test::ReadFile(LEXIVAR_BUILD_DIR "/lexivar-setup");
    const std::string host = lexivar::test::ReadFile(LEXIVAR_BUILD_DIR "/lexivar-setup-testhost");
    ASSERT_FALSE(shipped.empty());
    EXPECT_EQ(shipped.find("LEXIVAR_TEST_"), std::string::npos);
    EXPECT_NE(host.find("LEXIVAR_TEST_HOLD_UNTIL"), std::string::npos);
}
