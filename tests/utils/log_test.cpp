/*
 * Tests the log line format and the function tag in it. FormatLogPrefix builds the prefix from
 * process id, thread id, local time, function tag and line number. Log and LEXIVAR_LOG write each
 * message as one line to the debug output sink. LogCapture points that sink into a vector for the
 * length of each test. FunctionTag cuts a compiler's function signature down to a qualified name
 * without parameters, return type or template arguments.
 */
#include "utils/Log.h"

#include "platform/DebugOutput.h"

#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <string>
#include <vector>

TEST(Log, PrefixFields) {
    // Fields run year, month, day, hour, minute, second, millisecond, so 15 prints as ".015".
    Platform::LocalTime t{2023, 2, 22, 8, 23, 47, 15};
    // Ids are zero-padded to five digits (4312 becomes P04312) and the line number to four (101
    // becomes 0101).
    EXPECT_EQ(Utils::FormatLogPrefix(4312, 7716, t, L"Utils::Thread::CallBack", 101),
              L"<P04312><T07716><2023-02-22 08:23:47.015>(Utils::Thread::CallBack)<0101>: ");
    // Wider ids are printed whole, never cut to five digits.
    EXPECT_EQ(Utils::FormatLogPrefix(1234567, 98765432, t, L"F", 35),
              L"<P1234567><T98765432><2023-02-22 08:23:47.015>(F)<0035>: ");
}

class LogCapture : public ::testing::Test {
protected:
    void SetUp() override {
        // Installed per test, so m_lines starts empty each time.
        Platform::SetDebugOutputSink([this](std::string_view line) { m_lines.emplace_back(line); });
    }
    // An empty sink stops later tests from writing into this fixture's vector after it is gone.
    void TearDown() override { Platform::SetDebugOutputSink({}); }
    std::vector<std::string> m_lines;
};

TEST_F(LogCapture, WholeLineWithWideAndNarrowArguments) {
    // %s takes a wide string and %hs a narrow one; the line comes out as UTF-8 bytes.
    Utils::Log(L"CDownloadInstaller::Start", 35, L"code=%d name=%s raw=%hs %%", 5, L"中文", "x");
    ASSERT_EQ(m_lines.size(), 1u);
    // Ids and time are real, so only their shape is matched.
    std::regex shape(
        R"(<P\d{5,}><T\d{5,}><\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}>\(CDownloadInstaller::Start\)<0035>: )"
        "code=5 name=\xE4\xB8\xAD\xE6\x96\x87 raw=x %");
    EXPECT_TRUE(std::regex_match(m_lines[0], shape)) << m_lines[0];
}

TEST_F(LogCapture, NoLineEndIsAddedAndLongMessagesAreWhole) {
    std::wstring big(10000, L'z');
    LEXIVAR_LOG(L"%s", big.c_str());
    LEXIVAR_LOG(L"THREAD END\r\n");
    ASSERT_EQ(m_lines.size(), 2u);
    // The tail must be exactly 10000 'z' bytes, so no fixed buffer has cut the message.
    EXPECT_EQ(m_lines[0].substr(m_lines[0].size() - 10000), std::string(10000, 'z'));
    EXPECT_EQ(m_lines[1].substr(m_lines[1].size() - 12), "THREAD END\r\n");
}

namespace log_tags {

template <typename T>
std::map<int, std::wstring> Templated(T) {
    // The signature here carries template arguments; the tag drops them.
    return {{0, Utils::FunctionTag(__PRETTY_FUNCTION__)}};
}

class Probe {
public:
    std::wstring Member(int) const { return Utils::FunctionTag(__PRETTY_FUNCTION__); }
    static const wchar_t* Static(std::wstring* tag) {
        *tag = Utils::FunctionTag(__PRETTY_FUNCTION__);
        return nullptr;
    }
    std::wstring InLambda() {
        // The lambda's own signature sits inside the member's, and the tag must name the member.
        return [](std::vector<int>) { return Utils::FunctionTag(__PRETTY_FUNCTION__); }({});
    }
    std::wstring operator()() const { return Utils::FunctionTag(__PRETTY_FUNCTION__); }
};

namespace {
std::wstring Unnamed() { return Utils::FunctionTag(__PRETTY_FUNCTION__); }
}  // namespace

}  // namespace log_tags

// The function field names the function a line is written in, as this compiler
// spells its signature, and as the other compiler of the project spells it.
TEST_F(LogCapture, FunctionFieldNamesTheFunctionItIsWrittenIn) {
    using log_tags::Probe;
    std::wstring staticTag;
    Probe::Static(&staticTag);
    EXPECT_EQ(Probe().Member(1), L"log_tags::Probe::Member");
    EXPECT_EQ(staticTag, L"log_tags::Probe::Static");
    EXPECT_EQ(Probe().InLambda(), L"log_tags::Probe::InLambda");
    EXPECT_EQ(Probe()(), L"log_tags::Probe::operator()");
    EXPECT_EQ(log_tags::Templated(1.5).at(0), L"log_tags::Templated");
    EXPECT_EQ(log_tags::Unnamed(), L"log_tags::Unnamed");

    // Other compiler spellings: lambda paths, "(anonymous namespace)" and "[with T = int]" are
    // dropped, a bare name is kept and an empty signature stays empty.
    const std::pair<std::string_view, std::wstring_view> spelled[] = {
        {"auto Foo::bar()::(lambda at x.cpp:3:14)::operator()(int) const", L"Foo::bar"},
        {"void (anonymous namespace)::Helper(int)", L"Helper"},
        {"std::map<int, std::basic_string<wchar_t> > ns::Build<T>::Make(T) [with T = int]",
         L"ns::Build::Make"},
        {"RunInstaller", L"RunInstaller"},
        {"", L""},
    };
    for (const auto& [signature, tag] : spelled) EXPECT_EQ(Utils::FunctionTag(signature), tag) << signature;

    // The macro takes the enclosing function, here gtest's generated TestBody member.
    LEXIVAR_LOG(L"x");
    ASSERT_EQ(m_lines.size(), 1u);
    EXPECT_NE(m_lines[0].find("(LogCapture_FunctionFieldNamesTheFunctionItIsWrittenIn_Test::TestBody)<"),
              std::string::npos)
        << m_lines[0];
}
