/*
 * Checks Platform::SplitCommandLine against the system's quoting rules and checks that
 * Platform::QuoteArguments round-trips through it. It then checks Utils::CommandLine lookups:
 * which occurrence a key answers with, how a value is split off, and how typed reads treat bad or
 * out-of-range values.
 */
#include "utils/CommandLine.h"

#include "platform/CommandLineSplit.h"

#include <gtest/gtest.h>
#include <cmath>

using Args = std::vector<std::wstring>;

// A backslash is literal unless a quote follows it. Before a quote, 2n backslashes give n and the
// quote toggles quoting; 2n + 1 give n and a literal quote. So the four backslashes and quote in
// a\\\\"b c" give two backslashes and open quotes, which yields a\\b c. The program name ends at
// its closing quote, with no backslash processing.
TEST(CommandLineSplit, SystemQuotingRules) {
    struct Case {
        std::wstring line;
        Args args;
    } cases[] = {
        {L"p \"a b c\" d e", {L"p", L"a b c", L"d", L"e"}},
        {L"p \"ab\\\"c\" \"\\\\\" d", {L"p", L"ab\"c", L"\\", L"d"}},
        {L"p a\\\\\\b d\"e f\"g h", {L"p", L"a\\\\\\b", L"de fg", L"h"}},
        {L"p a\\\\\\\"b c d", {L"p", L"a\\\"b", L"c", L"d"}},
        {L"p a\\\\\\\\\"b c\" d e", {L"p", L"a\\\\b c", L"d", L"e"}},
        {L"p a\"b\"\" c d", {L"p", L"ab\"", L"c", L"d"}},  // a doubled quote inside quotes ends them
        {L"\"C:\\Program Files\\x.exe\"-a b", {L"C:\\Program Files\\x.exe", L"-a", L"b"}},
        {L"C:\\dir\\x.exe \t -k=v\t", {L"C:\\dir\\x.exe", L"-k=v"}},
        {L"p \"unterminated arg", {L"p", L"unterminated arg"}},
        {L"p \"\"", {L"p", L""}},
        {L"\"dangling", {L"dangling"}},
        {L"   ", {L""}},
        {L" p a", {L"", L"p", L"a"}},  // leading blanks: an empty program
        {L"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Platform::SplitCommandLine(c.line), c.args) << c.line.size();
}

TEST(CommandLineSplit, QuotingRoundTrips) {
    Args args = {L"/opt/my app/setup", L"",          L"a b",         L"q\"uote", L"tail\\",
                 L"mid\\\"x",          L"tab\there", L"\\\\server\\"};
    // Covers an empty argument, a trailing backslash, embedded quotes and a tab, which need
    // quoting or escaping to come back intact.
    EXPECT_EQ(Platform::SplitCommandLine(Platform::QuoteArguments(args)), args);
}

TEST(CommandLine, OptionsAndValues) {
    Utils::CommandLine cl(
        L"setup.exe -downloadtype=3 -downloadtype=1 -DownloadType=2 -insnew "
        L"\"-instcmd=/S /D=x\" -url=a=b -empty= plain");
    // The first occurrence wins; -DownloadType is a different key because keys are case-sensitive.
    EXPECT_EQ(cl.GetInt(L"-downloadtype"), 3);  // first occurrence wins
    EXPECT_EQ(cl.GetInt(L"-DownloadType"), 2);  // keys are case-sensitive
    EXPECT_TRUE(cl.find(L"-insnew"));
    // A flag with no value reads as false.
    EXPECT_FALSE(cl.GetBool(L"-insnew"));
    // The quoted argument counts as one option, and its value is everything after the first '=';
    // -url likewise keeps "a=b".
    EXPECT_EQ(cl.GetString(L"-instcmd"), L"/S /D=x");
    EXPECT_EQ(cl.GetString(L"-url"), L"a=b");
    EXPECT_TRUE(cl.find(L"-empty"));
    EXPECT_EQ(cl.GetString(L"-empty"), L"");
    EXPECT_TRUE(cl.find(L"plain"));
    EXPECT_TRUE(cl.find(L"setup.exe"));
    EXPECT_FALSE(cl.find(L"-missing"));
    EXPECT_EQ(cl.GetString(L"-missing"), L"");
}

TEST(CommandLine, TypedReads) {
    // GetBool accepts only the exact "true". GetInt skips the leading blank, stops at "abc", and
    // clamps an overflow to INT32_MAX. GetDouble accepts the "0.5" prefix of "0.5x" but returns
    // the fallback for non-numbers, for out-of-range values such as 1e999, and for a missing key.
    Utils::CommandLine cl(Args{L"p", L"-t=true", L"-T=True", L"-i= 12abc", L"-n=abc", L"-d=0.5x",
                               L"-big=1e999", L"-huge=99999999999"});
    EXPECT_TRUE(cl.GetBool(L"-t"));
    EXPECT_FALSE(cl.GetBool(L"-T"));
    EXPECT_FALSE(cl.GetBool(L"-absent"));
    EXPECT_EQ(cl.GetInt(L"-i"), 12);
    EXPECT_EQ(cl.GetInt(L"-n"), 0);
    EXPECT_EQ(cl.GetInt(L"-absent"), 0);
    EXPECT_EQ(cl.GetInt(L"-huge"), INT32_MAX);
    EXPECT_DOUBLE_EQ(cl.GetDouble(L"-d", 9.0), 0.5);
    EXPECT_DOUBLE_EQ(cl.GetDouble(L"-n", 9.0), 9.0);
    EXPECT_DOUBLE_EQ(cl.GetDouble(L"-big", 9.0), 9.0);
    EXPECT_TRUE(std::isnan(cl.GetDouble(L"-absent", NAN)));
}
