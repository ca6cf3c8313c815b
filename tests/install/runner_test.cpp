// Both runners against real child processes that print prepared output.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "child_fixture.h"
#include "common/test_files.h"
#include "common/wait.h"
#include "event_log.h"
#include "install/CInstaller.h"
#include "install/CUnInstaller.h"
#include "install/ChildSession.h"
#include "install/Records.h"
#include "utils/Text.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class InstallerRunnerTest : public testing::Test {
protected:
    void SetUp() override {
        m_dir = lexivar::test::ScratchDir(
            "runner " + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        m_package = m_dir / "my folder/__Package_Lexivar.exe";
    }

    // Runs the package with the script and returns its events once the worker has ended.
    std::vector<Event> Run(const std::vector<std::string>& script, std::chrono::milliseconds grace = 30s) {
        PlaceScriptedChild(m_package, script);
        return RunPackage(L"\"" + m_package.wstring() + L"\"", grace);
    }

    std::vector<Event> RunPackage(const std::wstring& argument, std::chrono::milliseconds grace = 30s) {
        EventLog log;
        {
            CInstaller installer(log.Callback(), argument, L"", false, false, false);
            installer.SetExitGrace(grace);
            installer.Start();
        }  // the destructor waits for the worker
        return log.Events();
    }

    fs::path m_dir;
    fs::path m_package;
};

const Event kStart{2001, 0.0, L""};
const Event kFirstProgress{2002, 0.0, L""};

// How a child that crashes ("signal 11" in its script) is reported, naming
// the program as `who`. Windows has no signals: a crash ends the program with
// its exception's code as the exit code (an access violation's 0xC0000005),
// which is reported as any other failed exit.
Event Crashed(int32_t code, const std::wstring& who) {
#if defined(_WIN32)
    return {code, 3221225477.0, who + L"异常退出，退出码 3221225477"};
#else
    return {code, 139.0, who + L"被信号 SIGSEGV 终止"};
#endif
}

}  // namespace

// Without a final line the child's own end decides: only a clean exit is an installation.
TEST_F(InstallerRunnerTest, ChildWithoutFinalLineIsJudgedByItsExit) {
    struct Case {
        std::vector<std::string> script;
        Event last;
    };
    const Case cases[] = {
        {{}, {2003, 1.0, L""}},
        {{"out Progress=0.5\\n", "exit 3"}, {2004, 3.0, L"安装包异常退出，退出码 3"}},
        {{"out Progress=0.5\\n", "signal 11"}, Crashed(2004, L"安装包")},
    };
    for (const Case& c : cases) {
        const auto events = Run(c.script);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(), c.last);
        EXPECT_EQ(std::count_if(events.begin(), events.end(),
                                [](const Event& e) { return e.code == 2003 || e.code == 2004; }),
                  1);
    }
}

// A code page nobody here knows must not hide the failure lines after it.
TEST_F(InstallerRunnerTest, UnknownCodePageStillShowsTheFailure) {
    struct Case {
        std::string failureLine;
        Event failure;
    };
    const Case cases[] = {
        {"Error=\\xE7\\xA3\\x81\\xE7\\x9B\\x98\\xE5\\xB7\\xB2\\xE6\\xBB\\xA1\\xFF\\n",
         {2004, 1000.0, L"磁盘已满\uFFFD"}},
        {"State=Fail\\n", {2004, 0.0, L"安装包安装失败"}},
    };
    for (const Case& c : cases) {
        const auto events = Run({"out Encode=12345\\nProgress=0.5\\n" + c.failureLine, "exit 0"});
        EXPECT_EQ(events, (std::vector<Event>{kStart, kFirstProgress, {2002, 0.5, L""}, c.failure}));
    }
}

// Each piece is written and flushed on its own; whether they arrive in one
// read or in several, the events are the same (the carrier's own test splits
// them at exactly these places).
TEST_F(InstallerRunnerTest, LinesAndCharactersSplitAcrossReadsArriveWhole) {
    const auto events =
        Run({"out Encode=UTF8\\nProgress=0.", "out 5\\nInstPath=/\\xE5\\xAE",
             "out \\x89\\xE8\\xA3\\x85\\r\\nStartupStyle=UserStartup\\nState=Succ", "out ess\\n"});
    EXPECT_EQ(events, (std::vector<Event>{kStart,
                                          kFirstProgress,
                                          {2002, 0.5, L""},
                                          {3000, 0.0, L"/安装"},
                                          {3005, 2.0, L""},
                                          {2003, 0.0, L""}}));
}

TEST_F(InstallerRunnerTest, NumberedCodePageDecodesLaterLines) {
    const auto events = Run({"out Encode=936\\nMessage=\\xC4\\xE3\\xBA\\xC3\\n"});
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[2], (Event{3009, 0.0, L"你好"}));
}

TEST_F(InstallerRunnerTest, ErrorLineEndsTheRunWithOneFailure) {
    const auto events = Run({"out Progress=0.3\\nError=" + InAnsiPage(L"磁盘空间不足") + "\\n",
                             "out State=Fail\\nProgress=0.9\\n"});
    EXPECT_EQ(events, (std::vector<Event>{
                          kStart, kFirstProgress, {2002, 0.3, L""}, {2004, 1000.0, L"磁盘空间不足"}}));
}

TEST_F(InstallerRunnerTest, ProgramThatCannotStart) {
    EXPECT_EQ(RunPackage(L"\"" + (m_dir / "missing.exe").wstring() + L"\""),
              (std::vector<Event>{kStart, kFirstProgress, {2004, 2.0, L""}}));
    // Without a package nothing is started: one outcome, no child.
    EXPECT_EQ(RunPackage(L""), (std::vector<Event>{kStart, {2004, 1.0, L""}}));
}

TEST_F(InstallerRunnerTest, BadOutputGivesClearEvents) {
    // Binary garbage, a 100 KiB line, a bad number and a chatty error stream.
    const std::string garbage = "out \\x00\\x01\\xFF\\xFE\\x80garbage\\x1B[2J\\n";
    const auto events = Run({garbage, "out Message=" + std::string(100 * 1024, 'm') + "\\n", "err 1000000",
                             "out Progress=fast\\nState=Success\\n"});
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[2].code, 3009);
    EXPECT_EQ(events[2].text.size(), 771u);
    EXPECT_EQ(events[3], (Event{2003, 0.0, L""}));
}

TEST_F(InstallerRunnerTest, ChildThatNeverExitsAfterItsFinalLineIsLetGo) {
    const auto began = std::chrono::steady_clock::now();
    const auto events = Run({"out State=Success\\n", "sleep 20000"}, 300ms);
    EXPECT_LT(std::chrono::steady_clock::now() - began, 10s);
    EXPECT_EQ(events.back(), (Event{2003, 0.0, L""}));
}

TEST_F(InstallerRunnerTest, PackageReceivesTheCommandLineAsArguments) {
    PlaceScriptedChild(m_package, {});
    EventLog log;
    {
        CInstaller installer(log.Callback(), L"\"" + m_package.wstring() + L"\"", L"/opt/my apps/Lexivar",
                             true, false, false);
        installer.SetInstallLanguage(L"zh-TW");
        installer.Start();
    }
    EXPECT_EQ(RecordedArguments(m_package),
              (std::vector<std::string>{"/S", "-console=show", "-version=1.0.0", "-adminact=false",
                                        "-authorizationact=true", "-dsc=true", "-ssc=false", "-inslang=zh-TW",
                                        "-instdir=/opt/my apps/Lexivar", "/D=/opt/my apps/Lexivar"}));
}

// Folder names that bent the command line while the folder was pasted into
// it. Each one either arrives as exactly that folder, in one argument, or
// starts no child at all: a quote would also end the package's own path.
TEST_F(InstallerRunnerTest, HostileFolderArrivesWholeOrStartsNothing) {
    const struct {
        std::string name;
        bool refused;
    } cases[] = {
        {"a\" -adminact=true \"", true},
        {"trailing\\", false},
        {"my apps\\", false},
        {"two  blanks", false},
        {"tab\there", true},
        {"line\nbreak", true},
        {"escape\x1b", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = m_dir / c.name;
        PlaceScriptedChild(m_package, {});
        fs::remove(m_package.string() + ".args");
        EventLog log;
        {
            CInstaller installer(log.Callback(), L"\"" + m_package.wstring() + L"\"", folder.wstring(), false,
                                 false, false);
            installer.Start();
        }
        if (c.refused) {
            EXPECT_EQ(log.Events(), (std::vector<Event>{kStart, {2004, 1.0, L""}}));
            EXPECT_FALSE(fs::exists(m_package.string() + ".args")) << "the package ran";
            continue;
        }
        EXPECT_EQ(log.Events().back(), (Event{2003, 1.0, L""}));
        EXPECT_EQ(RecordedArguments(m_package),
                  (std::vector<std::string>{"/S", "-console=show", "-version=1.0.0", "-adminact=false",
                                            "-authorizationact=true", "-dsc=false", "-ssc=false",
                                            "-instdir=" + folder.string(), "/D=" + folder.string()}));
    }
}

#if !defined(_WIN32)  // the demo package is not built for Windows
// The demo package installs into exactly the folder it was given, and its
// uninstaller removes it from there.
TEST_F(InstallerRunnerTest, DemoPackageUsesExactlyTheFolderGiven) {
    const fs::path package = fs::path(LEXIVAR_BUILD_DIR) / "package/LexivarSetup.exe";
    for (const char* name : {"two  blanks", "trailing\\", "my apps\\"}) {
        SCOPED_TRACE(name);
        const fs::path folder = m_dir / name;
        EventLog log;
        {
            CInstaller installer(log.Callback(), L"\"" + package.wstring() + L"\"", folder.wstring(), false,
                                 false, false);
            installer.Start();
        }
        const auto events = log.Events();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(), (Event{2003, 0.0, L""}));
        EXPECT_NE(std::find(events.begin(), events.end(), Event{3000, 0.0, folder.wstring()}), events.end());
        ASSERT_TRUE(fs::exists(folder / "lexivar.exe"));

        const fs::path copy = m_dir / "temp/Lexivar_un_asa.exe";
        fs::create_directories(copy.parent_path());
        fs::copy_file(folder / "uninst.ep", copy, fs::copy_options::overwrite_existing);
        EventLog removal;
        {
            CUnInstaller runner(removal.Callback(), copy.wstring(), folder.wstring());
            runner.SetAdminQueries([] { return false; }, [] { return false; });
            runner.Start();
        }
        EXPECT_EQ(removal.Codes().back(), 5003);
        EXPECT_FALSE(fs::exists(folder));
    }
    // Whatever was split away or joined up would have been made beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1) << "only temp/";
}
#endif

TEST_F(InstallerRunnerTest, EncodingStaysForLaterRunsOfTheSameRunner) {
    PlaceScriptedChild(m_package, {"out Encode=936\\n"});
    EventLog log;
    CInstaller installer(log.Callback(), L"\"" + m_package.wstring() + L"\"", L"", false, false, false);
    installer.Start();
    ASSERT_TRUE(log.WaitFor({2003}));
    PlaceScriptedChild(m_package, {"out Message=\\xC4\\xE3\\n"});
    installer.Start();
    ASSERT_TRUE(log.WaitForCount(2003, 2));
    EXPECT_EQ(log.Events()[5], (Event{3009, 0.0, L"你"}));
    EXPECT_EQ(installer.GetOutputCodePage(), 936u);
}

namespace {

class UninstallerRunnerTest : public InstallerRunnerTest {
protected:
    std::vector<Event> RunUninstaller(const std::vector<std::string>* script,
                                      const std::string& oldFolder = "old version") {
        const fs::path program = m_dir / "temp/Lexivar_un_asa.exe";
        if (script) PlaceScriptedChild(program, *script);
        EventLog log;
        {
            CUnInstaller runner(log.Callback(), program.wstring(), (m_dir / oldFolder).wstring());
            runner.SetAdminQueries([] { return false; }, [] { return true; });
            runner.SetExitGrace(300ms);
            runner.Start();
        }
        return log.Events();
    }
};

}  // namespace

TEST_F(UninstallerRunnerTest, OutcomesAsTheChildReportsThem) {
    struct Case {
        std::vector<std::string> script;
        std::vector<Event> events;
    };
    const Case cases[] = {
        {{}, {{5002, 0.0, L""}, {5003, 1.0, L""}}},
        {{"exit 3"}, {{5002, 0.0, L""}, {5004, 3.0, L"卸载程序异常退出，退出码 3"}}},
        {{"signal 11"}, {{5002, 0.0, L""}, Crashed(5004, L"卸载程序")}},
        {{"out State=Success\\n", "exit 3"}, {{5002, 0.0, L""}, {5003, 0.0, L""}}},
        {{"out Encode=UTF8\\nProgress=0.5\\nState=Success\\r\\n"},
         {{5002, 0.0, L""}, {5002, 0.5, L""}, {5003, 0.0, L""}}},
        {{"out Error=" + InAnsiPage(L"文件被占用") + "\\n", "out Progress=0.7\\nState=Fail\\n"},
         {{5002, 0.0, L""}, {5005, 0.0, L"文件被占用"}, {5002, 0.7, L""}}},
        {{"out State=Fail\\n"}, {{5002, 0.0, L""}, {5005, 0.0, L"安装包卸载失败"}}},
        {{"out State=Success\\n", "sleep 2000"}, {{5002, 0.0, L""}, {5003, 0.0, L""}}},
    };
    for (const auto& c : cases) EXPECT_EQ(RunUninstaller(&c.script), c.events);
    // The runner let the last child go; wait for it, so no later test finds a
    // running "Lexivar_un_asa.exe" that is not its own.
    EXPECT_TRUE(lexivar::test::WaitUntil([] { return FindProcessByName(L"Lexivar_un_asa.exe") == 0; }));
}

TEST_F(UninstallerRunnerTest, MissingOrUnstartableProgram) {
    EXPECT_EQ(RunUninstaller(nullptr), (std::vector<Event>{{5004, 1.0, L"可执行卸载文件不存在"}}));
    fs::create_directories(m_dir / "temp");
    lexivar::test::WriteFile(m_dir / "temp/Lexivar_un_asa.exe", "not a program");
    EXPECT_EQ(RunUninstaller(nullptr), (std::vector<Event>{{5002, 0.0, L""}, {5004, 2.0, L""}}));
}

// The recorded folder arrives last and whole, whatever it holds: a folder
// name is no place for switches.
TEST_F(UninstallerRunnerTest, OldFolderArrivesAsTheLastArgumentWhateverItHolds) {
    const std::vector<std::string> none;
    for (const std::string name : {"old version", "a\" -adminact=true \"", "trailing\\", "two  blanks",
                                   "tab\there", "line\nbreak", "escape\x1b"}) {
        SCOPED_TRACE(name);
        RunUninstaller(&none, name);
        EXPECT_EQ(RecordedArguments(m_dir / "temp/Lexivar_un_asa.exe"),
                  (std::vector<std::string>{"/S", "-adminact=false", "-authorizationact=true",
                                            "-console=show", "_?=" + (m_dir / name).string()}));
    }
}

// The window says an exit in the interface language: what ExitText wrote
// reads back, and nothing else does (a package's own words stay its own).
TEST(ChildSessionExitText, ReadsBackWhatItWrote) {
    using Install::ChildSession;
    const std::wstring who = CInstaller::kProgramName;
    for (const ChildSession::Exit exit : {ChildSession::Exit{3, 0}, ChildSession::Exit{4294967295u, 0},
                                          ChildSession::Exit{139, 11}, ChildSession::Exit{0, 64}}) {
        const auto words = ChildSession::ReadExitText(who, ChildSession::ExitText(who, exit));
        ASSERT_TRUE(words.has_value()) << exit.code << " " << exit.signal;
        EXPECT_EQ(words->bySignal, exit.signal != 0);
        if (exit.signal == 0) {
            EXPECT_EQ(words->code, exit.code);
        }
    }
#if defined(_WIN32)
    const wchar_t* segv = L"11";  // Windows knows no signal names (nor signals)
#else
    const wchar_t* segv = L"SIGSEGV";
#endif
    EXPECT_EQ(ChildSession::ReadExitText(who, ChildSession::ExitText(who, {139, 11}))->signal, segv);
    for (const wchar_t* other :
         {L"磁盘已满", L"安装包异常退出，退出码 ", L"安装包异常退出，退出码 3 ", L"安装包异常退出，退出码 03",
          L"安装包异常退出，退出码 99999999999", L"安装包被信号  终止", L"安装包被信号 请联系客服 终止",
          L"卸载程序异常退出，退出码 3"})
        EXPECT_FALSE(ChildSession::ReadExitText(who, other).has_value()) << Utils::ToNarrow(other, 65001);
}
