#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "child_fixture.h"
#include "common/test_files.h"
#include "common/wait.h"
#include "install/Records.h"
#include "platform/ProcessList.h"
#include "utils/Process.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <unistd.h>

#include "common/child_process.h"
#endif

namespace fs = std::filesystem;

TEST(FindProcessByName, FindsRunningProgramsByTheirFullImageName) {
    const fs::path dir = lexivar::test::ScratchDir("process lookup");
    const fs::path names[] = {dir / "lexivar.exe", dir / "Lexivar_un_asa.exe"};
    Utils::Process children[2];
    for (int i = 0; i < 2; ++i) {
        PlaceScriptedChild(names[i], {"sleep 1000"});
        children[i].m_errorPipe.Create();
        children[i].m_outputPipe.Create();
        children[i].m_inputPipe.Create();
        children[i].Launch(L"\"" + names[i].wstring() + L"\"");
    }
    // Another test may run a program of the same name: any process of that name will do.
    for (const auto& name : names) {
        uint32_t found = 0;
        for (int tries = 0; tries < 200 && found == 0; ++tries) {
            found = FindProcessByName(name.filename().wstring());
            if (found == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_NE(found, 0u) << name;
        const auto all = Platform::FindProcessesByImageName(name.filename().string());
        EXPECT_NE(std::find(all.begin(), all.end(), found), all.end());
    }
    EXPECT_EQ(FindProcessByName(L"LEXIVAR.EXE"), 0u);
    EXPECT_EQ(FindProcessByName(L"Lexivar_un_as"), 0u);
    EXPECT_EQ(FindProcessByName(L""), 0u);
    // Gone before the next test looks for programs of these names.
    for (auto& child : children) {
        child.Wait();
        child.CloseAll();
    }
}

// Another user's process cannot be made here on Windows (that needs a second
// account's logon); the platform layer's own test covers the same-user rule there.
#if !defined(_WIN32)
namespace {

// A program of another user under the image name `imageName`, as anyone may
// name what they start: started by this test as root, then given a user id
// of its own (no account needs to exist for that). -1 when it cannot be made.
pid_t StartForeignProgram(uid_t user, const char* imageName) {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        // The pipe closes with a successful start of the program.
        if (setgroups(0, nullptr) == 0 && setgid(user) == 0 && setuid(user) == 0)
            execl("/bin/sleep", imageName, "60", static_cast<char*>(nullptr));
        static_cast<void>(!write(ready[1], "x", 1));
        _exit(1);
    }
    close(ready[1]);
    pollfd wait{ready[0], POLLIN, 0};
    char failed = 0;
    const bool ended =
        poll(&wait, 1, 20000 * lexivar::test::kSlowdown) == 1 && read(ready[0], &failed, 1) == 0;
    close(ready[0]);
    if (pid > 0 && !ended) {
        lexivar::test::ChildGuard cleanup{pid};
        return -1;
    }
    return pid;
}

}  // namespace

// Any user can start a program named like the product; it may not keep this
// user from installing or updating.
TEST(FindProcessByName, CountsOnlyThisUsersProcesses) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can start a process of another user";
    const uid_t other = 1700000000u + static_cast<uid_t>(getpid());
    const pid_t pid = StartForeignProgram(other, "lexivar.exe");
    ASSERT_GT(pid, 0);
    lexivar::test::ChildGuard guard{pid};
    const auto listed = [pid](bool ownOnly) {
        const auto ids = Platform::FindProcessesByImageName("lexivar.exe", ownOnly);
        return std::find(ids.begin(), ids.end(), static_cast<uint32_t>(pid)) != ids.end();
    };
    // The name matches: a lookup of every user's processes sees it.
    ASSERT_TRUE(lexivar::test::WaitUntil([&] { return listed(false); }));
    EXPECT_FALSE(listed(true));
    EXPECT_NE(FindProcessByName(L"lexivar.exe"), static_cast<uint32_t>(pid));
}
#endif
