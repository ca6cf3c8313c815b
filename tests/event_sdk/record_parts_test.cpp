// The parts every record is made of: property values in their JSON forms,
// local date times, track ids, and one record built from them.
#include <ctime>
#include <optional>

#include "event_sdk/json_writer.h"
#include "event_sdk/record_builder.h"
#include "event_sdk/sdk_fixture.h"
#include "utils/scoped_env.h"

namespace event_sdk::test {
namespace {

// 2022-03-01 12:00:00 UTC
constexpr int64_t kMarchFirst2022 = 1646136000;

// The local time zone for one scope; the C library reads TZ again on each change.
class ScopedTimeZone final {
public:
    // Setting TZ alone is not enough: tzset makes the C library reread it, so later local-time
    // conversions use this zone.
    explicit ScopedTimeZone(const char* zone) : m_env(std::in_place, "TZ", zone) { tzset(); }
    // m_env is reset before tzset so the library reloads the zone after this scope's TZ is gone,
    // not while it is still set.
    ~ScopedTimeZone() {
        m_env.reset();
        tzset();
    }

private:
    // Held in an optional so the destructor body can end it before calling tzset. A plain member
    // would only be destroyed after the body ran.
    std::optional<lexivar::test::ScopedEnv> m_env;
};

// The number strings follow printf %g rules with six significant digits. 12.5 stays fixed.
// 1234567.0 has seven digits and turns into 1.23457e+06. 0.000012345678 has an exponent below -4
// and turns into 1.23457e-05. Infinity, which JSON cannot hold, becomes null.
TEST(PropertyJson, ValuesAreWrittenInTheirFixedForms) {
    struct Case {
        PropertyValue value;
        const char* json;
    };
    PropertiesNode nested;
    nested.SetInt("z", 1);
    nested.SetBool("a", false);
    const Case cases[] = {
        {PropertyValue::Number(0.1), "0.1"},
        {PropertyValue::Number(12.5), "12.5"},
        {PropertyValue::Number(1234567.0), "1.23457e+06"},
        {PropertyValue::Number(0.000012345678), "1.23457e-05"},
        {PropertyValue::Number(-3.0), "-3"},
        {PropertyValue::Number(1.0 / 0.0), "null"},
        {PropertyValue::Integer(1234567), "1234567"},
        {PropertyValue::Integer(INT64_MIN), "-9223372036854775808"},
        {PropertyValue::String("tab\tquote\"back\\slash"), R"("tab\tquote\"back\\slash")"},
        {PropertyValue::String("\b\f\n\r"), R"("\b\f\n\r")"},
        {PropertyValue::String("\x01 \x7f é"), "\"\\u0001 \x7f é\""},
        {PropertyValue::List({"a", "b\"c"}), R"(["a","b\"c"])"},
        {PropertyValue::List({}), "[]"},
        {PropertyValue::Bool(true), "true"},
        {PropertyValue::Object(nested), R"({"a":false,"z":1})"},
    };
    for (const auto& c : cases) {
        std::string out;
        c.value.AppendJson(out);
        EXPECT_EQ(out, c.json);
    }
}

// "b" is set twice, and only the second value, 4, appears. The PropertyValue() entry is left out
// of the output altogether. In byte order '$' < 'B' < '_' < 'b', and the non-ASCII key comes after
// all of them.
TEST(PropertyJson, KeysFollowByteOrderAndUnsetValuesAreSkipped) {
    PropertiesNode node;
    node.SetInt("b", 2);
    node.SetInt("_a", 1);
    node.SetInt("$x", 0);
    node.SetInt("B", 3);
    node.SetString("\xC3\xA9", "high byte sorts last");
    node.Set("unset", PropertyValue());
    node.SetInt("b", 4);  // replaces
    EXPECT_EQ(node.ToJson(), R"({"$x":0,"B":3,"_a":1,"b":4,"é":"high byte sorts last"})");
}

TEST(PropertyJson, DateTimeIsLocalTimeWithMilliseconds) {
    // Worked example: 12:00:00 UTC plus eight hours gives 20:00:00 local. The 7 milliseconds are
    // padded to three digits as .007.
    ScopedTimeZone zone("CST-8");  // eight hours east of UTC, no daylight saving
    std::string out;
    AppendJsonDateTime(out, {kMarchFirst2022, 7});
    EXPECT_EQ(out, "\"2022-03-01 20:00:00.007\"");
    PropertiesNode node;
    // 1250 ms splits into 1 s and 250 ms, so the time shown is 20:00:01.250.
    node.SetDateTime("t", kMarchFirst2022, 1250);  // whole seconds carried out of the milliseconds
    EXPECT_EQ(node.ToJson(), "{\"t\":\"2022-03-01 20:00:01.250\"}");
}

TEST(TrackId, HasTwoRandomPartsAndTheTimesLastFourDigits) {
    // A fixed seed makes the random parts the same on every run.
    std::mt19937 random(42);
    for (int i = 0; i < 200; ++i) {
        const int64_t id = MakeTrackId(random, 1646136001234 + i);
        EXPECT_GE(id, 0);
        EXPECT_LT(id, 1'000'000'000);
        // 1646136001234 % 10000 is 1234, and i only reaches 199, so the last four digits run from
        // 1234 to 1433 without wrapping.
        EXPECT_EQ(id % 10000, (1234 + i) % 10000);
        // The nine digits split as two random digits, three random digits, then the four time
        // digits. These checks bound the two random fields at 98 and 998.
        EXPECT_LE(id / 10'000'000, 98);
        EXPECT_LE(id / 10000 % 1000, 998);
    }
}

TEST(BuildRecord, MergesItsSourcesAndMovesTimeAndProjectOut) {
    PropertiesNode super;
    super.SetString("channel", "store");
    super.SetInt("level", 1);
    PropertiesNode given;
    given.SetInt("level", 2);
    given.SetNumber("price", 1234567.0);
    given.SetDateTime("$time", kMarchFirst2022, 5);
    given.SetString("$project", "pc");
    RecordContext context;
    context.type = "track";
    context.eventName = "Bought";
    context.distinctId = "d";
    context.superProperties = &super;
    context.isLoginId = true;
    context.nowMilliseconds = 1;
    context.trackId = 42;
    // The given "level" 2 overrides the super property's 1. "$time" and "$project" leave the
    // properties and become "time" and "project". The time is 1646136000 s times 1000 plus 5 ms,
    // which gives 1646136000005, and it replaces nowMilliseconds. isLoginId adds "$is_login_id".
    EXPECT_EQ(BuildRecord(context, given),
              R"({"_track_id":42,"distinct_id":"d","event":"Bought",)"
              R"("lib":{"$lib":"cpp","$lib_method":"code","$lib_version":"0.9"},"project":"pc",)"
              R"("properties":{"$is_login_id":true,"channel":"store","level":2,"price":1.23457e+06},)"
              R"("time":1646136000005,"type":"track"})");

    // Profile records take neither the super properties nor an event name.
    context.type = "profile_set";
    context.isLoginId = false;
    context.nowMilliseconds = 7;
    // With no "$time" given, time falls back to nowMilliseconds, 7. With no "$project", no
    // "project" key appears.
    EXPECT_EQ(
        BuildRecord(context, PropertiesNode()),
        R"({"_track_id":42,"distinct_id":"d","lib":{"$lib":"cpp","$lib_method":"code","$lib_version":"0.9"},)"
        R"("properties":{},"time":7,"type":"profile_set"})");

    // Created only here, so it captures just the error from the invalid event name below.
    ErrorCapture errors;
    context.type = "track";
    context.eventName = "9lives";
    EXPECT_FALSE(BuildRecord(context, PropertiesNode()));
    EXPECT_EQ(errors.Lines(), std::vector<std::string>{"The Event Name need to be a valid variable name."});
}

}  // namespace
}  // namespace event_sdk::test
