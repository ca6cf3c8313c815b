#include "utils/Process.h"

#include "utils/Text.h"
#include "utils/process_probe.h"
#include "utils/scoped_env.h"

#include "common/wait.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const std::wstring kChild = Utils::ToWide(TEST_CHILD, Utils::kCodePageUtf8);

struct ChildRun {
    std::string output;
    uint32_t exitCode = 0;
};

// The order the runners use: pipes, launch, read until the read fails, wait, close.
ChildRun RunChild(const std::wstring& arguments) {
    Utils::Process process;
    process.m_errorPipe.Create();
    process.m_outputPipe.Create();
    process.m_inputPipe.Create();
    process.Launch(L"\"" + kChild + L"\" " + arguments);
    ChildRun run;
    char buffer[512];
    size_t n = 0;
    while (Utils::ReadFile(process.m_outputPipe.m_readEnd, buffer, sizeof buffer, n))
        run.output.append(buffer, n);
    process.Wait();
    run.exitCode = process.GetExitCode();
    process.CloseAll();
    return run;
}

}  // namespace

TEST(Process, SilentChildEndsReadsAndClosesEverything) {
    // Wine opens handles of its own on a process's first child: one child first.
    RunChild(L"exit 0");
    const auto runOnce = [] {
        Utils::Process process;
        process.m_errorPipe.Create();
        process.m_outputPipe.Create();
        process.m_inputPipe.Create();
        process.Launch(kChild + L" exit 7");
        EXPECT_EQ(process.m_outputPipe.m_writeEnd, Utils::kNullHandle);  // the child's end is gone from here
        char buffer[16];
        size_t n = 1;
        EXPECT_FALSE(Utils::ReadFile(process.m_outputPipe.m_readEnd, buffer, sizeof buffer, n));
        EXPECT_EQ(n, 0u);
        process.Wait();
        EXPECT_EQ(process.GetExitCode(), 7u);
        process.CloseAll();
        EXPECT_EQ(process.m_outputPipe.m_readEnd, Utils::kNullHandle);
        process.CloseAll();  // a second close touches nothing
    };
    const int before = lexivar::test::OpenHandles();
#ifdef _WIN32
    // Wine also opens and closes handles of its own at moments of its
    // choosing, a few either way, so one run's count says little there: a
    // handle left open by every run shows as growth over many.
    constexpr int kRuns = 12;
    for (int i = 0; i < kRuns; ++i) runOnce();
    lexivar::test::WaitUntil([&] { return lexivar::test::OpenHandles() - before < kRuns / 2; });
    EXPECT_LT(lexivar::test::OpenHandles() - before, kRuns / 2);
#else
    runOnce();
    EXPECT_EQ(lexivar::test::OpenHandles(), before);
#endif
}

TEST(Process, ArgumentsArriveIntact) {
    struct Case {
        std::wstring commandLine;
        std::string expected;
    } cases[] = {
        {L"args \"a b\" c", "<a b>\n<c>\n"},
        {L"args \"say \\\"hi\\\"\" x\\y", "<say \"hi\">\n<x\\y>\n"},
        {L"args \"-instcmd=/S /D=C:\\Program Files\\\\\"", "<-instcmd=/S /D=C:\\Program Files\\>\n"},
        {L"args ; $(id) `x` |", "<;>\n<$(id)>\n<`x`>\n<|>\n"},  // no shell sees these
    };
    for (const Case& c : cases) EXPECT_EQ(RunChild(c.commandLine).output, c.expected);
}

TEST(Process, LongestCommandLine) {
    std::wstring prefix = L"\"" + kChild + L"\" args ";
    std::wstring arg(1023 - prefix.size(), L'x');
    ChildRun run = RunChild(L"args " + arg);
    EXPECT_EQ(run.output, "<" + std::string(arg.size(), 'x') + ">\n");

    Utils::Process process;
    EXPECT_THROW(process.Launch(prefix + arg + L"y"), Utils::Exception);  // 1024 characters do not fit
}

TEST(Process, ErrorFloodDoesNotBlockTheChild) {
    ChildRun run = RunChild(L"flood 4000000");
    EXPECT_EQ(run.output, "done\n");
    EXPECT_EQ(run.exitCode, 0u);
}

TEST(Process, EnvironmentIsSanitised) {
    lexivar::test::ScopedEnv kept("LEXIVAR_TEST_KEPT", "yes");
    EXPECT_EQ(RunChild(L"env LEXIVAR_TEST_KEPT").output, "yes\n");
#if !defined(_WIN32)  // the variables of the dynamic loader; Windows has none
    lexivar::test::ScopedEnv preload("LD_PRELOAD", "/nonexistent/evil.so");
    EXPECT_EQ(RunChild(L"env LD_PRELOAD").output, "<unset>\n");
#endif
}

TEST(Process, MissingProgramThrows) {
    Utils::Process process;
    process.m_outputPipe.Create();
    EXPECT_THROW(process.Launch(L"/nonexistent/program.exe -x"), Utils::Exception);
    EXPECT_THROW(process.Launch(L""), Utils::Exception);
    process.CloseAll();
}
