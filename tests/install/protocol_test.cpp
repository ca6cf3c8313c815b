/*
 * Feeds single lines or newline-joined blocks to the console protocol parser in both dialects and
 * compares the events it reports, and its return value, with expected ones. Further tests cover
 * the state a block can change (code page and version) and the cut on long values. They also cover
 * the line carrier that holds back unfinished input between reads, and the decoder that turns
 * bytes into lines under a code page that may change mid-read.
 */
#include <gtest/gtest.h>

#include "event_log.h"
#include "install/CInstaller.h"
#include "install/ConsoleProtocol.h"
#include "install/InstallCodes.h"
#include "install/LineCarrier.h"
#include "install/OutputDecoder.h"
#include "utils/Text.h"

using Install::Dialect;
using namespace std::string_view_literals;

namespace {

// One table row: the input, the exact events it must raise in order, and the parser's return,
// which the rows show as 1 after a success line, 1000 after a failure and 0 otherwise.
struct Case {
    std::wstring line;
    std::vector<Event> events;
    int32_t result = 0;
};

void Check(Dialect dialect, const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        // A fresh log and state for each row, so a code page or version set by one row cannot
        // affect the next.
        EventLog log;
        Install::ProtocolState state;
        EXPECT_EQ(Install::ParseBlock(dialect, c.line, state, log.Callback()), c.result)
            << testing::PrintToString(std::string(c.line.begin(), c.line.end()));
        EXPECT_EQ(log.Events(), c.events) << std::string(c.line.begin(), c.line.end());
    }
}

}  // namespace

TEST(ConsoleProtocol, InstallerDialectKeys) {
    // A bad or non-finite number raises nothing, a trailing \r is dropped from values, blanks
    // around State and StartupStyle values are ignored but State's case is not, an unknown
    // StartupStyle counts as 0, and -1 for the close detention comes back as 4294967295, the value
    // -1 takes when wrapped to 32 bits.
    Check(Dialect::Installer,
          {
              {L"Progress=37.5", {{2002, 37.5, L""}}},
              {L"Progress=abc", {}},
              {L"Progress=nan", {}},
              {L"  Progress=0.5", {}},  // keys match only at the start of the line
              {L"InstPath=/opt/my apps/Lexivar\r", {{3000, 0.0, L"/opt/my apps/Lexivar"}}},
              {L"State=Success\r", {{2003, 0.0, L""}}, 1},
              {L"State=  Fail ", {{2004, 0.0, L"安装包安装失败"}}, 1000},
              {L"State=success", {}},
              {L"State=Done", {}},
              {L"ExePath=/opt/L/lexivar.exe", {{3001, 0.0, L"/opt/L/lexivar.exe"}}},
              {L"StartExe=/opt/L/run", {{3001, 0.0, L"/opt/L/run"}}},
              {L"UninstExePath=/a/u", {{3002, 0.0, L"/a/u"}}},
              {L"UninstExe=/a/v", {{3002, 0.0, L"/a/v"}}},
              {L"UninstEp=/a/uninst.ep", {{3003, 0.0, L"/a/uninst.ep"}}},
              {L"Error=磁盘已满", {{2004, 1000.0, L"磁盘已满"}}, 1000},
              {L"Error=", {{2004, 1000.0, L""}}, 1000},
              {L"TopShowDetention=1500", {{3007, 1500.0, L""}}},
              {L"FinsihCloseDetention=-1", {{3008, 4294967295.0, L""}}},
              {L"FinishCloseDetention=5", {}},  // only the key's own spelling counts
              {L"StartUrl=https://example.test/welcome", {{3004, 0.0, L"https://example.test/welcome"}}},
              {L"StartupStyle=NonStartup", {{3005, 0.0, L""}}},
              {L"StartupStyle=AutoStartup\r", {{3005, 1.0, L""}}},
              {L"StartupStyle= UserStartup", {{3005, 2.0, L""}}},
              {L"StartupStyle=Other", {{3005, 0.0, L""}}},
              {L"Message=请重启", {{3009, 0.0, L"请重启"}}},
              {L"InstallVersion=1.7.9", {}},
              {L"Encode=UTF8", {}},
              {L"Unknown=1", {}},
              // The first final line ends the block: one outcome per run.
              {L"Progress=0.2\nError=bad\nState=Fail\nProgress=0.9",
               {{2002, 0.2, L""}, {2004, 1000.0, L"bad"}},
               1000},
          });
}

TEST(ConsoleProtocol, UninstallerDialectKeys) {
    // The uninstaller dialect reports its own codes and ignores installer-only keys such as
    // InstPath; unlike the installer dialect, it keeps parsing after a failure line while still
    // returning 1000.
    Check(Dialect::Uninstaller, {
                                    {L"Progress=0.25", {{5002, 0.25, L""}}},
                                    {L"Error=in use", {{5005, 0.0, L"in use"}}, 1000},
                                    {L"State=Success", {{5003, 0.0, L""}}, 1},
                                    {L"State=Fail\r", {{5005, 0.0, L"安装包卸载失败"}}, 1000},
                                    {L"State=success", {}},
                                    {L"InstPath=/x", {}},  // installer keys mean nothing here
                                    // Parsing goes on after a failure line.
                                    {L"Error=x\nProgress=0.5", {{5005, 0.0, L"x"}, {5002, 0.5, L""}}, 1000},
                                });
}

TEST(ConsoleProtocol, EncodeAndVersionChangeState) {
    // Numbered pages are taken as given and UTF8 maps to 65001, while ACP, unknown names and
    // negative numbers all give 0; each replaces the 1252 set beforehand.
    const std::pair<std::wstring, unsigned int> installer[] = {{L"Encode=UTF8", 65001},
                                                               {L"Encode=ACP", 0},
                                                               {L"Encode=936\r", 936},
                                                               {L"Encode=GBK", 0},
                                                               {L"Encode=-5", 0}};
    for (const auto& [line, page] : installer) {
        Install::ProtocolState state;
        state.codePage = 1252;
        Install::ParseBlock(Dialect::Installer, line, state, nullptr);
        EXPECT_EQ(state.codePage, page);
    }
    Install::ProtocolState state;
    state.codePage = 1252;
    Install::ParseBlock(Dialect::Uninstaller, L"Encode=936\nEncode=GBK", state, nullptr);
    EXPECT_EQ(state.codePage, 1252u);  // the uninstaller knows only the two names
    Install::ParseBlock(Dialect::Uninstaller, L"Encode=UTF8", state, nullptr);
    EXPECT_EQ(state.codePage, 65001u);

    // The second line sets only the part it can read: 4 replaces the 2, while the x leaves 10 and
    // 3 from the first line in place.
    Install::ParseBlock(Dialect::Installer, L"InstallVersion=2.10.3\nInstallVersion=4.x", state, nullptr);
    EXPECT_EQ(state.version[0], 4);
    EXPECT_EQ(state.version[1], 10);
    EXPECT_EQ(state.version[2], 3);
}

TEST(ConsoleProtocol, LongValuesAreCut) {
    EventLog log;
    Install::ProtocolState state;
    // A 100 KiB value must still raise exactly one event, its text cut to the limit rather than
    // split.
    Install::ParseBlock(Dialect::Installer, L"Message=" + std::wstring(100 * 1024, L'm'), state,
                        log.Callback());
    ASSERT_EQ(log.Events().size(), 1u);
    EXPECT_EQ(log.Events()[0].text.size(), Install::kMaxValueChars);
}

TEST(LineCarrier, KeepsUnfinishedLinesAndCharactersForTheNextRead) {
    Install::LineCarrier carrier;
    // Nothing before a newline is returned; the fragment waits for the next feed.
    EXPECT_EQ(carrier.Feed("Progress=0."), "");
    EXPECT_EQ(carrier.Feed("5\nInstPath=/\xE5\xAE"), "Progress=0.5\n");
    // The bytes held back after the second feed are joined with the start of the third, so the
    // line arrives whole.
    EXPECT_EQ(carrier.Feed("\x89\xE8\xA3\x85\nState="), "InstPath=/\xE5\xAE\x89\xE8\xA3\x85\n");
    EXPECT_EQ(carrier.TakeRest(), "State=");
    EXPECT_EQ(carrier.TakeRest(), "");
    // A line that never ends is handed on once it passes the bound.
    const std::string big(Install::LineCarrier::kMaxCarry + 1, 'x');
    // One byte past kMaxCarry with no newline comes back in full from this single feed.
    EXPECT_EQ(carrier.Feed(big).size(), big.size());
}

TEST(OutputDecoder, CodePageSwitchAppliesToTheNextLineOfTheSameRead) {
    unsigned int page = 0;
    std::vector<std::wstring> lines;
    const bool stopped =
        Install::DecodeLines("Encode=936\nMessage=\xC4\xE3\nA\0hidden\nB"sv, page, [&](std::wstring_view l) {
            lines.emplace_back(l);
            if (l == L"Encode=936") page = 936;
            // Returning false lets decoding go on; true stops it and makes DecodeLines return
            // true.
            return false;
        });
    EXPECT_FALSE(stopped);
    // The NUL inside the third line ends what is kept of it, so the bytes after it up to the
    // newline are dropped; the last line needs no newline.
    EXPECT_EQ(lines, (std::vector<std::wstring>{L"Encode=936", L"Message=你", L"A", L"B"}));
    // Stopping at a line leaves the rest unread.
    lines.clear();
    EXPECT_TRUE(Install::DecodeLines("x\ny\nz", page, [&](std::wstring_view l) {
        lines.emplace_back(l);
        return l == L"y";
    }));
    EXPECT_EQ(lines.size(), 2u);
}

// A line cut short in the middle of a double-byte character (here a lead
// byte of 936 right before the line's end) keeps its end: Windows' converter
// would take the "\n" as the character's second byte and join the next line,
// a failure line swallowing the progress after it.
TEST(OutputDecoder, ACharacterCutShortAtTheLineEndDoesNotJoinTheNextLine) {
    const unsigned int page = 936;
    std::vector<std::wstring> lines;
    Install::DecodeLines("Error=\xC4\xE3\xA8\nProgress=0.7\nState=Fail"sv, page, [&](std::wstring_view l) {
        lines.emplace_back(l);
        return false;
    });
    ASSERT_EQ(lines.size(), 3u);
    // Only the start is fixed, since what the cut byte turns into is left open; the test asks only
    // that the line stays apart from the next.
    EXPECT_TRUE(lines[0].starts_with(L"Error=你")) << Utils::Narrow(lines[0]);
    EXPECT_EQ(lines[1], L"Progress=0.7");
    EXPECT_EQ(lines[2], L"State=Fail");
}
