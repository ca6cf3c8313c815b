/*
 * Checks the toolkit's text parsers: colours, single integers, fixed-length integer lists, image
 * descriptions in bare and keyed form, and the desktop scale chosen from three settings. Each test
 * runs a table of inputs through one function and prints the failing input as UTF-8 so its row can
 * be found. Malformed input gives nullopt or false rather than a partial value, except ToInt,
 * which gives 0 for junk and INT_MAX on overflow.
 */
#include <gtest/gtest.h>

#include <climits>
#include <map>

#include "platform/CodePage.h"
#include "toolkit/desktop_scale.h"
#include "toolkit/image_desc.h"
#include "toolkit/text.h"

using namespace toolkit;

// Six or eight hex digits in either case, with or without "#" or "0x"; six digits get an opaque
// alpha, so "#FFFFFF" is 0xFFFFFFFF, while four digits, ten digits, a non-hex digit or a bare
// prefix give nullopt.
TEST(Parse, Colours) {
    struct Case {
        const wchar_t* text;
        std::optional<uint32_t> want;
    } cases[] = {
        {L"#FF1675FE", 0xFF1675FEu},  {L"0xFFF5FAFE", 0xFFF5FAFEu}, {L"26003B76", 0x26003B76u},
        {L"#26003b76", 0x26003B76u},  {L"#FFFFFF", 0xFFFFFFFFu},    {L"#FF16", std::nullopt},
        {L"#GG1675FE", std::nullopt}, {L"", std::nullopt},          {L"#FF1675FE00", std::nullopt},
        {L"0x", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseColour(c.text), c.want) << Platform::WideToUtf8(c.text);
}

// ToInt skips leading space and ignores trailing units such as "px"; ParseIntList is stricter,
// needing exactly the given count, a number in every slot and each within int, so "12345678901"
// fails the whole list instead of clamping.
TEST(Parse, IntegersAndLists) {
    EXPECT_EQ(ToInt(L" 42px"), 42);
    EXPECT_EQ(ToInt(L"-7"), -7);
    EXPECT_EQ(ToInt(L"junk"), 0);
    EXPECT_EQ(ToInt(L"99999999999999999999"), INT_MAX);
    EXPECT_EQ(ParseIntList(L"0,0,0,35", 4), (std::vector<int>{0, 0, 0, 35}));
    EXPECT_EQ(ParseIntList(L" 1, -2 ,3,4 ", 4), (std::vector<int>{1, -2, 3, 4}));
    for (const wchar_t* bad :
         {L"1,2,3", L"1,2,3,4,5", L"a,b,c,d", L"1,,3,4", L"1,2,3,4x", L"12345678901,0,0,0"})
        EXPECT_FALSE(ParseIntList(bad, 4)) << Platform::WideToUtf8(bad);
}

TEST(ImageDescription, BareAndKeyedForms) {
    // A bare path is the whole description: its file, with dest left unset.
    auto bare = ParseImageDesc(L"res\\mainWnd\\bg1.png");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->file, L"res\\mainWnd\\bg1.png");
    EXPECT_FALSE(bare->dest);

    // Quoted key='value' pairs; the mask goes through the colour parser, so '#FF00FF' gains an
    // opaque alpha, and the key res does not make parsing fail.
    auto full = ParseImageDesc(
        L"file='res\\mainWnd\\Cb1.png' dest='0,2,15,16' corner='4,4,4,4' mask='#FF00FF' fade='128' "
        L"hole='true' "
        L"xtiled='true' ytiled='false' hsl='true' res='x'");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->file, L"res\\mainWnd\\Cb1.png");
    EXPECT_EQ(full->dest, (Rect{0, 2, 15, 16}));
    EXPECT_EQ(full->corner, (Rect{4, 4, 4, 4}));
    EXPECT_EQ(full->mask, 0xFFFF00FFu);
    EXPECT_EQ(full->fade, 128);
    EXPECT_TRUE(full->hole);
    EXPECT_TRUE(full->xtiled);
    EXPECT_FALSE(full->ytiled);

    // Bad values do not reject the description: a dest that is not four integers stays unset and
    // fade 999 is clamped to 255.
    auto junkNumbers = ParseImageDesc(L"file='a.png' dest='x,y' fade='999'");
    ASSERT_TRUE(junkNumbers);
    EXPECT_FALSE(junkNumbers->dest);
    EXPECT_EQ(junkNumbers->fade, 255);

    // Broken syntax does: an unclosed quote, a key with no value, an empty key, or a value without
    // its opening quote.
    for (const wchar_t* bad : {L"file='a.png", L"file='a.png' dest", L"='a.png'", L"file=a.png'"})
        EXPECT_FALSE(ParseImageDesc(bad)) << Platform::WideToUtf8(bad);
}

TEST(DesktopScale, SettingsInTheirOrderAndWithinOneToFour) {
    using std::nullopt;
    // GDK_SCALE decides if it is an integer, clamped to 1..4, so "0" gives 1 even with Xft.dpi at
    // 192; if it is unset, empty or not a number, Xft.dpi over 96 decides, rounded (144.5 is about
    // 1.5 and gives 2, 120 gives 1) and clamped, with "0" and "-96" giving 1; "nan" falls through
    // to the display's dpi, read the same way, and nothing at all gives 1.
    const struct {
        std::optional<std::string_view> gdkScale;
        std::optional<std::string_view> xftDpi;
        std::optional<double> displayDpi;
        int scale;
    } cases[] = {
        {"2", "96", 96, 2},           // GDK_SCALE first
        {"50", nullopt, nullopt, 4},  // absurd factors are clamped
        {"0", "192", nullopt, 1},     {"-3", nullopt, nullopt, 1},
        {"two", "192", 96, 2},                                  // not a number: the next setting decides
        {"", "192", 96, 2},           {nullopt, "192", 96, 2},  // then Xft.dpi, 2x at 192 dpi
        {nullopt, " 144.5 ", 96, 2},  {nullopt, "120", 192, 1},
        {nullopt, "0", 192, 1},       {nullopt, "-96", 192, 1},
        {nullopt, "1e9", nullopt, 4}, {nullopt, "nan", 192, 2},  // not a number
        {nullopt, nullopt, 192, 2},                              // then the display's own resolution
        {nullopt, nullopt, 100, 1},   {nullopt, nullopt, 400, 4},
        {nullopt, nullopt, 0, 1},     {nullopt, nullopt, nullopt, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.gdkScale.value_or("-")) + " / " + std::string(c.xftDpi.value_or("-")) +
                     " / " + (c.displayDpi ? std::to_string(*c.displayDpi) : "-"));
        EXPECT_EQ(toolkit::ChooseDesktopScale(c.gdkScale, c.xftDpi, c.displayDpi), c.scale);
    }
}
