/*
 * Tests how the installer picks and loads its interface language, and how download figures become
 * the progress line. The fixture attaches the skin language host, clears every registered text and
 * points the current skin archive at a scratch folder. The loaders read `language.json` from that
 * archive and register one text per id, which `FindLanguageText` then returns. So each test calls
 * `UseSkin` before loading. The download tests feed `DownloadLineText` fixed figures, or feed
 * `DownloadMeter` timed reports whose speed, time left and display turns come from the reports'
 * own timestamps.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>
#include <vector>

#include "common/test_files.h"
#include "toolkit/language_texts.h"
#include "toolkit/skin_archive.h"
#include "ui/DownloadLine.h"
#include "ui/SkinLanguageHost.h"
#include "utils/Language.h"
#include "utils/Text.h"

namespace fs = std::filesystem;
using lexivar::test::ScratchDir;
using lexivar::test::WriteFile;

namespace {

// Index 0 is "en-US", 1 is "zh-CN" and 2 is "zh-TW", as the tests below read them. Entry 7 has no
// "zh-CN" member, which shows what a missing language member yields.
const char* kLanguageFile = R"([
  {"id": 104, "en-US": "Not enough space", "zh-CN": "磁盘空间不足", "zh-TW": "磁碟空間不足"},
  {"id": 7, "en-US": "Install", "zh-TW": "安裝"}
])";

std::wstring Text(const wchar_t* id) { return toolkit::FindLanguageText(id).value_or(L"<none>"); }

class LanguageTest : public ::testing::Test {
protected:
    void SetUp() override {
        SkinLanguageHost::Attach();
        toolkit::ClearLanguageTexts();
        m_skin = ScratchDir("language-skin");
    }
    // Clears the archive so that no later test reads this test's scratch skin.
    void TearDown() override { toolkit::SetCurrentSkinArchive(nullptr); }

    // An empty `languageFile` writes no `language.json`, which is how the "no language file" case
    // is built.
    void UseSkin(const std::string& languageFile) {
        if (!languageFile.empty()) WriteFile(m_skin / "language.json", languageFile);
        WriteFile(m_skin / "mainWnd.xml", "<Window/>");
        toolkit::SetCurrentSkinArchive(toolkit::SkinArchive::FromDirectory(m_skin));
    }

    fs::path m_skin;
};

// Counts layout refreshes; every load below is expected to refresh its view exactly once,
// including loads that fall back to English.
struct RefreshCounter final : Utils::LanguageView {
    int refreshed = 0;
    void RefreshLanguageLayout() override { ++refreshed; }
};

}  // namespace

TEST_F(LanguageTest, InstalledProductKeepsItsLanguage) {
    UseSkin(kLanguageFile);
    struct Case {
        const char* config;  // nullptr: no config.ini at all
        int index;
        const wchar_t* text104;
    };
    // Only the `Language` key of the `[Install]` section counts. A language the file does not
    // know, another section or a missing config.ini all give index 0 and the English text.
    const Case cases[] = {
        {"[Install]\nLanguage=zh-TW\n", 2, L"磁碟空間不足"},
        {"[Install]\nLanguage=zh-CN\n", 1, L"磁盘空间不足"},
        {"[Install]\nLanguage=fr-FR\n", 0, L"Not enough space"},
        {"[Other]\nLanguage=zh-TW\n", 0, L"Not enough space"},
        {nullptr, 0, L"Not enough space"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config ? c.config : "no config.ini");
        const fs::path product = ScratchDir("language-product");
        if (c.config) WriteFile(product / "config.ini", c.config);
        RefreshCounter view;
        const int index =
            Utils::LoadLanguageFromConfig(Utils::ToWide(product.string(), Utils::kCodePageUtf8), &view);
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(Text(L"104"), c.text104);
        EXPECT_EQ(view.refreshed, 1);
    }
}

// `LoadLanguage(index, name)` picks by index unless a name is given, and a name wins over the
// index.
TEST_F(LanguageTest, IndexChoiceAndMissingMembers) {
    UseSkin(kLanguageFile);
    EXPECT_EQ(Utils::LoadLanguage(1, L""), 1);
    EXPECT_EQ(Text(L"104"), L"磁盘空间不足");
    EXPECT_EQ(Text(L"7"), L"");  // no "zh-CN" member: an empty text, not the old one
    // Index 7 names no language, so the load falls back to 0 rather than failing.
    EXPECT_EQ(Utils::LoadLanguage(7, L""), 0);
    EXPECT_EQ(Text(L"7"), L"Install");
    EXPECT_EQ(Utils::LoadLanguage(0, L"zh-TW"), 2);
    EXPECT_EQ(Text(L"7"), L"安裝");
}

TEST_F(LanguageTest, UnusableFilesRegisterNothing) {
    struct Case {
        const char* what;
        std::string file;
        int index;  // what LoadLanguage(1, "") gives
    };
    // The returned index does not depend on the file being parsed. Malformed JSON and a scalar
    // root still give the asked-for 1, while a missing file or one over 4 MiB (here 5 << 20 bytes
    // of spaces) gives 0. None of these cases registers any text.
    const Case cases[] = {
        {"no language file", "", 0},
        {"not JSON", "{\"id\": 104, \"en-US\": ", 1},
        {"over 4 MiB", std::string(5u << 20, ' '), 0},
        {"a scalar root", "42", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // `UseSkin` with an empty file writes nothing, so the previous case's `language.json` is
        // removed here, or it would still be read.
        toolkit::ClearLanguageTexts();
        fs::remove(m_skin / "language.json");
        UseSkin(c.file);
        EXPECT_EQ(Utils::LoadLanguage(1, L""), c.index);
        EXPECT_FALSE(toolkit::FindLanguageText(L"104"));
    }
}

// With index 0, non-object entries and a string id are skipped, and so is the out-of-range id
// 1e30. An object member gives an empty text, a number gives its digits ("3"), and a missing id
// becomes "0".
TEST(LanguageParse, JunkEntriesAreSkippedNotFatal) {
    auto texts = Utils::ParseLanguageTexts(
        R"([1, "x", [2], {"id": "104"}, {"id": 1e30}, {"id": 5, "en-US": {"a": 1}}, {"id": 6, "en-US": 3}, {"en-US": "z"}])",
        0);
    ASSERT_TRUE(texts);
    const std::vector<std::pair<std::wstring, std::wstring>> expected{
        {L"5", L""}, {L"6", L"3"}, {L"0", L"z"}};
    EXPECT_EQ(*texts, expected);
    EXPECT_FALSE(Utils::ParseLanguageTexts("[", 0));
    // Deeply nested input is refused as a whole, like unparseable input.
    EXPECT_FALSE(Utils::ParseLanguageTexts(std::string(5000, '[') + std::string(5000, ']'), 0));
}

// Which language a run speaks: the option when it names a language, then an
// installed copy's own, then the desktop's locale.
TEST(LanguageChoice, OptionThenInstalledCopyThenLocale) {
    const fs::path product = ScratchDir("language-choice");
    WriteFile(product / "config.ini", "[Install]\nLanguage=zh-TW\n");
    const fs::path unknown = ScratchDir("language-choice-unknown");
    WriteFile(unknown / "config.ini", "[Install]\nLanguage=fr-FR\n");
    const fs::path noConfig = ScratchDir("language-choice-none");
    const std::wstring installed = Utils::ToWide(product.string(), Utils::kCodePageUtf8);
    struct Case {
        std::optional<int> option;
        std::wstring installedDir;
        const char* locale;
        int index;
    };
    // The option wins only when it names a language; 7 falls through to the installed copy's
    // zh-TW. An installed copy with an unknown language, or none, falls through to the locale.
    // There zh_CN and zh_SG mean index 1, zh_TW, zh_HK and zh_MO mean 2, and a bare "zh", other
    // languages, "C" or an empty locale give 0.
    const Case cases[] = {
        {1, installed, "en_US.UTF-8", 1},
        {0, installed, "zh_CN.UTF-8", 0},
        {7, installed, "en_US.UTF-8", 2},  // an unknown index is no choice
        {-1, L"", "zh_HK.Big5-HKSCS", 2},
        {std::nullopt, installed, "zh_CN.UTF-8", 2},
        {std::nullopt, Utils::ToWide(unknown.string(), Utils::kCodePageUtf8), "zh_CN.UTF-8", 1},
        {std::nullopt, Utils::ToWide(noConfig.string(), Utils::kCodePageUtf8), "zh_SG", 1},
        {std::nullopt, L"", "zh_CN", 1},
        {std::nullopt, L"", "zh_SG.GB2312", 1},
        {std::nullopt, L"", "zh_TW.UTF-8", 2},
        {std::nullopt, L"", "zh_MO@stroke", 2},
        {std::nullopt, L"", "zh", 0},
        {std::nullopt, L"", "de_DE.UTF-8", 0},
        {std::nullopt, L"", "C", 0},
        {std::nullopt, L"", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " option " + (c.option ? std::to_string(*c.option) : "none"));
        EXPECT_EQ(Utils::ChooseLanguageIndex(c.option, c.installedDir, c.locale), c.index);
    }
}

// The names are read in the order LC_ALL, LC_MESSAGES, LANG, and an empty LC_ALL counts as unset.
// With none set the result is "".
TEST(LanguageChoice, LocaleVariablesInTheirOrder) {
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* expected;
    };
    const Case cases[] = {
        {"zh_TW.UTF-8", "de_DE.UTF-8", "zh_CN.UTF-8", "zh_TW.UTF-8"},
        {"", "zh_TW.UTF-8", "zh_CN.UTF-8", "zh_TW.UTF-8"},
        {nullptr, nullptr, "zh_CN.UTF-8", "zh_CN.UTF-8"},
        {nullptr, nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        // A null value unsets the variable, so a value from an earlier case or from the runner's
        // environment cannot leak into the next case.
        auto set = [](const char* name, const char* value) {
            if (value)
                setenv(name, value, 1);
            else
                unsetenv(name);
        };
        set("LC_ALL", c.lcAll);
        set("LC_MESSAGES", c.lcMessages);
        set("LANG", c.lang);
        EXPECT_EQ(Utils::DesktopLocaleName(), c.expected);
    }
}

namespace {

// The fields are the full pattern with placeholders, the short pattern used when only the share is
// known, and the mark shown for a field that is unknown.
const DownloadWords kEnglishWords{L"Downloading: {percent}% ({done} of {total}, {speed}, {left} left)",
                                  L"Downloading: {percent}%", L"—"};
const DownloadWords kChineseWords{L"正在下载：{percent}%（{done} / {total}，{speed}，剩余 {left}）",
                                  L"正在下载：{percent}%", L"—"};
constexpr uint64_t kMiB = 1048576;

}  // namespace

// Whatever the figures hold, every field is a sane figure or "—".
TEST(DownloadLine, FiguresBecomeOneReadableLine) {
    const double nan = std::nan("");
    struct Case {
        const char* what;
        const DownloadWords& words;
        DownloadFigures figures;
        std::wstring expected;
    };
    // Time left is (total − done) / speed: 3 MiB at 1 MiB/s gives 0:03, and 3700 MiB at 1 MiB/s
    // gives 3700 s, shown as 1:01:40. At 1 byte/s, 6 MiB would take about 73 days, so the time
    // shows "—". That speed itself rounds up to 1 KB/s. A total below what arrived is treated as
    // unknown, and a negative percent shows as 0.
    const Case cases[] = {
        {"all known",
         kEnglishWords,
         {50, 3 * kMiB, 6 * kMiB, 1.0 * kMiB},
         L"Downloading: 50% (3.0 MB of 6.0 MB, 1.0 MB/s, 0:03 left)"},
        {"Chinese punctuation",
         kChineseWords,
         {50, 3 * kMiB, 6 * kMiB, 1.0 * kMiB},
         L"正在下载：50%（3.0 MB / 6.0 MB，1.0 MB/s，剩余 0:03）"},
        {"speed zero",
         kEnglishWords,
         {50, 3 * kMiB, 6 * kMiB, 0.0},
         L"Downloading: 50% (3.0 MB of 6.0 MB, 0 KB/s, — left)"},
        {"speed not measured yet",
         kEnglishWords,
         {50, 3 * kMiB, 6 * kMiB, std::nullopt},
         L"Downloading: 50% (3.0 MB of 6.0 MB, —, — left)"},
        {"speed not a number",
         kEnglishWords,
         {50, 3 * kMiB, 6 * kMiB, nan},
         L"Downloading: 50% (3.0 MB of 6.0 MB, —, — left)"},
        {"negative speed",
         kEnglishWords,
         {50, 3 * kMiB, 6 * kMiB, -5.0},
         L"Downloading: 50% (3.0 MB of 6.0 MB, —, — left)"},
        {"infinite speed",
         kEnglishWords,
         {50, 3 * kMiB, 6 * kMiB, HUGE_VAL},
         L"Downloading: 50% (3.0 MB of 6.0 MB, —, — left)"},
        {"unknown total",
         kEnglishWords,
         {50, 3 * kMiB, std::nullopt, 1.0 * kMiB},
         L"Downloading: 50% (3.0 MB of —, 1.0 MB/s, — left)"},
        {"total below what arrived",
         kEnglishWords,
         {50, 3 * kMiB, 2 * kMiB, 1.0 * kMiB},
         L"Downloading: 50% (3.0 MB of —, 1.0 MB/s, — left)"},
        {"nothing but the share",
         kChineseWords,
         {35, std::nullopt, std::nullopt, std::nullopt},
         L"正在下载：35%"},
        {"percent out of range",
         kEnglishWords,
         {-4, std::nullopt, std::nullopt, std::nullopt},
         L"Downloading: 0%"},
        {"over an hour left",
         kEnglishWords,
         {0, 0, 3700 * kMiB, 1.0 * kMiB},
         L"Downloading: 0% (0 KB of 3.6 GB, 1.0 MB/s, 1:01:40 left)"},
        {"more than days left",
         kEnglishWords,
         {0, 0, 6 * kMiB, 1.0},
         L"Downloading: 0% (0 KB of 6.0 MB, 1 KB/s, — left)"},
        {"done",
         kEnglishWords,
         {100, 6 * kMiB, 6 * kMiB, 1.0 * kMiB},
         L"Downloading: 100% (6.0 MB of 6.0 MB, 1.0 MB/s, 0:00 left)"},
    };
    for (const Case& c : cases) EXPECT_EQ(DownloadLineText(c.words, c.figures), c.expected) << c.what;
}

// The speed is measured on the reports' own times: a clock that goes back
// starts the measuring over, one that jumps ahead gives a slow but sane
// figure; an unknown length leaves only the share to show.
TEST(DownloadLine, MeterStaysSaneWhateverTheClockDoes) {
    using namespace std::chrono_literals;
    const DownloadMeter::Clock::time_point t0{};
    struct Report {
        std::chrono::milliseconds at;
        double share;
        std::optional<uint64_t> total;
    };
    struct Case {
        const char* what;
        std::vector<Report> reports;
        std::wstring expected;
    };
    // The meter keeps the largest length it was told and derives bytes from share × length. In the
    // five-second case the window ending at 8000 ms keeps only the reports at 7000 and 8000 ms.
    // That is 1 MiB in 1 s, with 2 MiB left, so 0:02; counting from 1000 ms would give about 0.29
    // MB/s. A count that falls back, or two reports at one moment, gives no speed.
    const Case cases[] = {
        {"steady",
         {{0ms, 0.25, 4 * kMiB}, {1000ms, 0.5, 4 * kMiB}},
         L"Downloading: 50% (2.0 MB of 4.0 MB, 1.0 MB/s, 0:02 left)"},
        {"length told once",
         {{0ms, 0.25, 4 * kMiB}, {1000ms, 0.5, std::nullopt}},
         L"Downloading: 50% (2.0 MB of 4.0 MB, 1.0 MB/s, 0:02 left)"},
        {"clock goes back",
         {{1000ms, 0.25, 4 * kMiB}, {500ms, 0.5, 4 * kMiB}},
         L"Downloading: 50% (2.0 MB of 4.0 MB, —, — left)"},
        {"clock jumps an hour ahead",
         {{0ms, 0.25, 4 * kMiB}, {1000ms, 0.5, 4 * kMiB}, {3601000ms, 0.5, 4 * kMiB}},
         L"Downloading: 50% (2.0 MB of 4.0 MB, 0 KB/s, — left)"},
        {"two reports at one moment",
         {{0ms, 0.25, 4 * kMiB}, {0ms, 0.5, 4 * kMiB}},
         L"Downloading: 50% (2.0 MB of 4.0 MB, —, — left)"},
        {"count goes back (a fresh start)",
         {{0ms, 0.75, 4 * kMiB}, {1000ms, 0.5, 4 * kMiB}},
         L"Downloading: 50% (2.0 MB of 4.0 MB, —, — left)"},
        {"only the last five seconds count",
         {{0ms, 0.0, 8 * kMiB}, {1000ms, 0.5, 8 * kMiB}, {7000ms, 0.625, 8 * kMiB}, {8000ms, 0.75, 8 * kMiB}},
         L"Downloading: 50% (6.0 MB of 8.0 MB, 1.0 MB/s, 0:02 left)"},
        {"no length", {{0ms, 0.25, std::nullopt}, {1000ms, 0.5, std::nullopt}}, L"Downloading: 50%"},
        {"share not a number", {{0ms, std::nan(""), 4 * kMiB}}, L"Downloading: 50%"},
    };
    for (const Case& c : cases) {
        DownloadMeter meter;
        // The meter takes each report's own time, so the cases need no real waiting.
        for (const Report& r : c.reports) meter.Add(r.share, r.total, t0 + r.at);
        // The percent shown is the 50 passed to `Figures`, whatever the reports' shares are.
        const std::wstring line = DownloadLineText(kEnglishWords, meter.Figures(50));
        EXPECT_EQ(line, c.expected) << c.what;
    }
}

TEST(DownloadLine, ShownAtMostTwiceASecond) {
    using namespace std::chrono_literals;
    DownloadMeter meter;
    const DownloadMeter::Clock::time_point t0{};
    std::vector<bool> turns;
    // A turn comes only 500 ms or more after the last one shown: 0, 500 and 1000 ms are shown. A
    // time earlier than the last turn (200 ms) also gets one and restarts the count, so 300 ms
    // does not.
    for (auto at : {0ms, 100ms, 499ms, 500ms, 900ms, 1000ms, 200ms /* back */, 300ms})
        turns.push_back(meter.TakeDisplayTurn(t0 + at));
    EXPECT_EQ(turns, (std::vector<bool>{true, false, false, true, false, true, true, false}));
}
