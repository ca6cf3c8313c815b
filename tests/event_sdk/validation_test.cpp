// The rules every name and string value passes before it reaches a record.
#include "event_sdk/validation.h"
#include "event_sdk/properties.h"
#include "event_sdk/sdk_fixture.h"

namespace event_sdk::test {
namespace {

// Each case pins the exact message, and an empty message means the name was accepted. A name
// passes only if it is 1 to 100 bytes long, starts with a letter, '$' or '_', and continues with
// those or digits. An empty name gets the length message rather than the variable-name one. The
// two-byte 'é' sequence and an embedded NUL are both refused. The NUL case is built with an
// explicit length of 3 so that the byte stays in the string.
TEST(NameRule, AcceptsVariableNamesOnly) {
    const std::string tooLong = "The Event Name is empty or too long, max length is 100";
    const std::string invalid = "The Event Name need to be a valid variable name.";
    struct Case {
        std::string name;
        std::string message;
    };
    const Case cases[] = {
        {"a", ""},
        {"$SignUp", ""},
        {"_private", ""},
        {"Z9_$", ""},
        {std::string(100, 'x'), ""},
        {"", tooLong},
        {std::string(101, 'x'), tooLong},
        {"1abc", invalid},
        {"a-b", invalid},
        {"a b", invalid},
        {"a.b", invalid},
        {"\xC3\xA9t\xC3\xA9", invalid},
        {std::string("a\0b", 3), invalid},
    };
    // Streaming c.name into the failure message identifies which row failed.
    for (const auto& c : cases) EXPECT_EQ(CheckName(c.name, "Event Name"), c.message) << c.name;
}

// Covers all 256 byte values in both positions of a two-byte name. Digits are refused as the first
// character but accepted after it. Every byte above 127 is refused in either position.
TEST(NameRule, EveryByteValueInEveryPosition) {
    for (int b = 0; b < 256; ++b) {
        // Going through int and then char keeps bytes above 127 intact even where char is signed.
        const char c = static_cast<char>(b);
        const bool letter = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '$' || b == '_';
        const bool digit = b >= '0' && b <= '9';
        EXPECT_EQ(CheckName(std::string(1, c), "K").empty(), letter) << b;
        EXPECT_EQ(CheckName(std::string("k") + c, "K").empty(), letter || digit) << b;
    }
}

// Unlike CheckName, the empty and too-long cases get separate messages. The bounds are exact: 255
// bytes passes and 256 fails.
TEST(LengthRule, OneTo255Bytes) {
    EXPECT_EQ(CheckLength("", "Original ID"), "The Original ID is empty.");
    EXPECT_EQ(CheckLength(std::string(255, 'x'), "Original ID"), "");
    EXPECT_EQ(CheckLength(std::string(256, 'x'), "Original ID"),
              "The Original ID is too long, max length is 255.");
}

// Beyond well-formed UTF-8, the rule refuses control bytes other than tab, line feed and carriage
// return, even though they are valid one-byte sequences. It also refuses overlong forms,
// surrogates, code points above U+10FFFF and sequences cut short. Each row sits just inside or
// just outside one of these bounds.
TEST(Utf8Rule, StrictTable) {
    struct Case {
        const char* what;
        std::string text;
        bool valid;
    };
    const Case cases[] = {
        {"empty", "", true},
        {"printable ASCII", " ~azAZ09", true},
        {"tab, line feed, carriage return", "\t\n\r", true},
        {"0x01", "\x01", false},
        {"0x7F", "\x7F", false},
        {"NUL", std::string(1, '\0'), false},
        {"two bytes lowest", "\xC2\x80", true},
        {"two bytes highest", "\xDF\xBF", true},
        {"overlong two bytes C0", "\xC0\xAF", false},
        {"overlong two bytes C1", "\xC1\xBF", false},
        {"three bytes E0 lowest", "\xE0\xA0\x80", true},
        {"overlong three bytes", "\xE0\x9F\xBF", false},
        {"CJK", "\xE4\xB8\xAD\xE6\x96\x87", true},
        {"last before surrogates", "\xED\x9F\xBF", true},
        {"surrogate", "\xED\xA0\x80", false},
        {"high surrogate end", "\xED\xBF\xBF", false},
        {"after surrogates", "\xEE\x80\x80", true},
        {"U+FFFF", "\xEF\xBF\xBF", true},
        {"four bytes F0 lowest", "\xF0\x90\x80\x80", true},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", false},
        {"emoji", "\xF0\x9F\x98\x80", true},
        {"U+10FFFF", "\xF4\x8F\xBF\xBF", true},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"F5 lead", "\xF5\x80\x80\x80", false},
        {"FF", "\xFF", false},
        {"lone continuation", "\x80", false},
        {"cut two bytes", "a\xC3", false},
        {"cut three bytes", "\xE4\xB8", false},
        {"cut four bytes", "\xF0\x9F\x98", false},
        {"missing continuation",
         "\xE4"
         "a"
         "\xAD",
         false},
    };
    // c.what names the failing row, since the raw bytes would print unreadably.
    for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.what;
}

// A refused SetString returns false and leaves the set as it was: "k" keeps "kept" and "new" is
// never added. 8192 bytes is the largest value accepted. Each refusal reports one line naming the
// key and quoting the whole value, in the order of the calls.
TEST(StringValues, RefusedValuesLeaveTheSetUnchangedAndSayWhy) {
    ErrorCapture errors;
    PropertiesNode node;
    EXPECT_TRUE(node.SetString("k", "kept"));
    EXPECT_TRUE(node.SetString("max", std::string(8192, 'x')));
    EXPECT_FALSE(node.SetString("k", std::string(8193, 'y')));
    EXPECT_FALSE(node.SetString("k", "bad\x01"));
    EXPECT_FALSE(node.SetString("new", "\xC3"));
    EXPECT_EQ(node.ToJson(), "{\"k\":\"kept\",\"max\":\"" + std::string(8192, 'x') + "\"}");
    EXPECT_EQ(errors.Lines(), (std::vector<std::string>{
                                  "String property 'k' is too long, value: " + std::string(8193, 'y'),
                                  "String property 'k' is not valid UTF-8 string, value: bad\x01",
                                  "String property 'new' is not valid UTF-8 string, value: \xC3",
                              }));
}

// On a shared key the other set's value wins even when its type differs, as with int 1 replaced by
// "two". Keys only in base stay, and keys only in other are added.
TEST(StringValues, MergeLetsTheOtherSetWin) {
    PropertiesNode base, other;
    base.SetInt("a", 1);
    base.SetInt("b", 1);
    other.SetString("b", "two");
    other.SetBool("c", true);
    base.Merge(other);
    EXPECT_EQ(base.ToJson(), R"({"a":1,"b":"two","c":true})");
}

}  // namespace
}  // namespace event_sdk::test
