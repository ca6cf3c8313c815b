#include "platform/Accounts.h"
#include "platform/Connectivity.h"
#include "platform/CrashHandler.h"
#include "platform/ProcessList.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationRequests.h"

#include "common/child_process.h"
#include "common/test_files.h"
#include "utils/scoped_env.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <future>
#include <thread>

namespace fs = std::filesystem;

TEST(Connectivity, NetworkManagerStates) {
    EXPECT_FALSE(Platform::FromNetworkManagerState(0));  // unknown: ask the routing table
    struct Case {
        uint32_t state;
        uint32_t flags;
        bool internet;
    } cases[] = {{1, 0x0, false}, {2, 0x20, false}, {3, 0x20, false}, {4, 0x40, true}};
    for (const Case& c : cases) {
        auto got = Platform::FromNetworkManagerState(c.state);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->flags, c.flags);
        EXPECT_EQ(got->connectedToInternet, c.internet);
    }
}

TEST(Connectivity, DefaultRoute) {
    const std::string header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\n";
    EXPECT_TRUE(Platform::HasDefaultRoute(header + "eth0\t00000000\t0100A8C0\t0003\t0\t0\t0\t00000000\n"));
    EXPECT_FALSE(Platform::HasDefaultRoute(header + "eth0\t0000A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\n"));
    EXPECT_FALSE(Platform::HasDefaultRoute(header + "eth0\t00000000\t0100A8C0\t0002\t0\t0\t0\t00000000\n"));
    EXPECT_FALSE(Platform::HasDefaultRoute(header));
    EXPECT_FALSE(Platform::HasDefaultRoute("garbage\n\t\t\n00000000"));
}

TEST(SingleInstance, OneHolderAtATime) {
    fs::path runtime = lexivar::test::ScratchDir("SingleInstance");
    lexivar::test::ScopedEnv env("XDG_RUNTIME_DIR", runtime.string());
    Platform::SingleInstanceLock first, second;
    EXPECT_TRUE(first.Acquire("D1A547DB89C0BC61_Installer_Lexivar"));
    EXPECT_TRUE(first.Acquire("D1A547DB89C0BC61_Installer_Lexivar"));  // again: still ours
    EXPECT_FALSE(second.Acquire("D1A547DB89C0BC61_Installer_Lexivar"));
    EXPECT_TRUE(second.HeldElsewhere());
    EXPECT_TRUE(fs::exists(runtime / "D1A547DB89C0BC61_Installer_Lexivar.lock"));
    first.Release();
    EXPECT_TRUE(second.Acquire("D1A547DB89C0BC61_Installer_Lexivar"));
    EXPECT_FALSE(first.Acquire("../escape"));
    EXPECT_FALSE(first.HeldElsewhere());
}

// Without a runtime folder from the session the lock lives in the user's own
// cache folder. Another account that makes the folder the lock once lived in
// (/tmp/lexivar-<uid>, a name anyone can work out) neither blocks the
// installer nor passes for a running one; a lock that cannot be taken for
// another reason says why.
TEST(SingleInstance, FallbackFolderIsTheUsersOwn) {
    constexpr char kName[] = "D1A547DB89C0BC61_Installer_Lexivar";
    const fs::path home = lexivar::test::ScratchDir("SingleInstanceFallback");
    lexivar::test::ScopedEnv cache("XDG_CACHE_HOME", (home / "cache").string());
    const int code = lexivar::test::RunWithPrivateTmp([&] {
        unsetenv("XDG_RUNTIME_DIR");
        const uid_t other = 1700000000u + static_cast<uid_t>(getpid());
        const std::string planted = "/tmp/lexivar-" + std::to_string(geteuid());
        if (mkdir(planted.c_str(), 0777) != 0 || chown(planted.c_str(), other, other) != 0 ||
            chmod(planted.c_str(), 0777) != 0)
            return 10;
        Platform::SingleInstanceLock first, second;
        if (!first.Acquire(kName)) return 1;
        if (second.Acquire(kName) || !second.HeldElsewhere()) return 2;
        return fs::exists(fs::path(planted) / (std::string(kName) + ".lock")) ? 3 : 0;
    });
    if (code == lexivar::test::kNoPrivateTmp) GTEST_SKIP() << "needs root and a mount namespace";
    ASSERT_EQ(code, 0) << "1: not taken, 2: no other holder seen, 3: lock in the planted folder";
    struct stat st {};
    ASSERT_EQ(stat((home / "cache/lexivar").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_TRUE(fs::exists(home / "cache/lexivar" / (std::string(kName) + ".lock")));

    // A cache "folder" that is a file: no folder for the lock at all.
    lexivar::test::WriteFile(home / "not-a-folder", "x");
    lexivar::test::ScopedEnv broken("XDG_CACHE_HOME", (home / "not-a-folder").string());
    lexivar::test::ScopedEnv noRuntime("XDG_RUNTIME_DIR", (home / "missing").string());
    Platform::SingleInstanceLock lock;
    EXPECT_FALSE(lock.Acquire(kName));
    EXPECT_FALSE(lock.HeldElsewhere());
    EXPECT_NE(lock.Failure().find("no private folder for the lock"), std::string::npos) << lock.Failure();
}

TEST(Accounts, Queries) {
    EXPECT_EQ(Platform::IsProcessAdmin(), geteuid() == 0);
    EXPECT_TRUE(Platform::IsAdminAccount("root"));
    EXPECT_FALSE(Platform::IsAdminAccount("no-such-user-lexivar"));
    EXPECT_FALSE(Platform::IsAdminAccount(""));
    std::string console;
    EXPECT_TRUE(Platform::GetConsoleUserName(console));
    EXPECT_FALSE(console.empty());
}

TEST(ProcessList, FindsLongImageNames) {
    fs::path dir = lexivar::test::ScratchDir("ProcessList");
    fs::path exe = dir / "Lexivar_un_asa.exe";  // longer than the kernel's 15-byte comm
    fs::copy_file(LEXIVAR_BUILD_DIR "/tests/utils/test_child", exe);
    int toChild[2], fromChild[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(fromChild), 0);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        close(toChild[1]);  // or its input would never end
        close(fromChild[0]);
        execl(exe.c_str(), "Lexivar_un_asa.exe", "wait", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    char ready[6] = {};
    ASSERT_EQ(read(fromChild[0], ready, 6), 6);  // it runs the program image now

    // Other programs of that name may run at the same time (children other
    // tests let go), so only this child's presence and absence are checked.
    const auto has = [pid](const std::vector<uint32_t>& found) {
        return std::find(found.begin(), found.end(), static_cast<uint32_t>(pid)) != found.end();
    };
    EXPECT_TRUE(has(Platform::FindProcessesByImageName("Lexivar_un_asa.exe")));
    EXPECT_FALSE(has(Platform::FindProcessesByImageName("lexivar_un_asa.exe")));  // exact case
    EXPECT_FALSE(has(Platform::FindProcessesByImageName("Lexivar_un_asa")));
    close(toChild[1]);
    close(fromChild[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_FALSE(has(Platform::FindProcessesByImageName("Lexivar_un_asa.exe")));
}

TEST(CrashHandlerDeathTest, HookRunsThenTheProcessDiesTheDefaultWay) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Platform::InstallCrashHandlers([] { (void)!write(2, "crash reported\n", 15); });
            raise(SIGSEGV);
        },
        ::testing::KilledBySignal(SIGSEGV), "crash reported");
    EXPECT_EXIT(
        {
            Platform::InstallCrashHandlers([] { (void)!write(2, "terminate reported\n", 19); });
            std::terminate();
        },
        ::testing::KilledBySignal(SIGABRT), "terminate reported");
}

TEST(CrashHandlerDeathTest, AHookThatHangsIsCutOff) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the thread sanitizer holds back signals raised inside a signal handler";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Platform::InstallCrashHandlers([] {
                for (;;) pause();
            });
            raise(SIGBUS);
        },
        ::testing::KilledBySignal(SIGALRM), "");
}

// A request to end from outside becomes one call on the watch's own thread,
// and the program goes on to end its own way; insisting with the same kind of
// request ends it at once. Without a watch the default action is back.
TEST(TerminationDeathTest, EachKindIsHandedOverOnceThenHasItsDefaultEffect) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const int signo : {SIGTERM, SIGINT, SIGHUP}) {
        EXPECT_EXIT(
            {
                std::promise<std::thread::id> handedOver;
                Platform::TerminationWatch watch([&] { handedOver.set_value(std::this_thread::get_id()); });
                raise(signo);
                auto on = handedOver.get_future();
                if (on.wait_for(std::chrono::seconds(10)) != std::future_status::ready ||
                    on.get() == std::this_thread::get_id())
                    _exit(1);
                (void)!write(2, "handed over\n", 12);
                raise(signo);
                _exit(2);
            },
            ::testing::KilledBySignal(signo), "handed over")
            << signo;
    }
    EXPECT_EXIT(
        {
            {
                Platform::TerminationWatch watch([] { (void)!write(2, "handed over\n", 12); });
            }
            raise(SIGTERM);
            _exit(2);
        },
        ::testing::KilledBySignal(SIGTERM), "^$");
}
