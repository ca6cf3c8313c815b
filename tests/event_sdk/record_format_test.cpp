// Records as the statistics server receives them, byte for byte, through the SDK.
#include "event_sdk/record_builder.h"
#include "event_sdk/sdk_fixture.h"

namespace event_sdk::test {
namespace {

// Checks the exact JSON text the SDK queues for each kind of record, using the SdkTest fixture's
// Init, Records and m_errors helpers. Each test fills PropertiesNode values, calls Sdk functions,
// then compares the queued strings against literals and the logged messages against expected
// lines. The expected strings list keys in byte order at every level. kLib is the lib object every
// record carries; kSuper is the pair of lib properties that only track records put inside their
// properties.
constexpr const char* kLib = R"("lib":{"$lib":"cpp","$lib_method":"code","$lib_version":"0.9"})";
constexpr const char* kSuper = R"("$lib":"cpp","$lib_version":"0.9")";

// 2022-03-01 12:00:00 UTC
constexpr int64_t kMarchFirst = 1646136000;

class RecordTest : public SdkTest {};

TEST_F(RecordTest, EveryRecordKindHasItsLayout) {
    Init("device-1");
    PropertiesNode timed;
    // Seconds plus milliseconds: 1646136000 * 1000 + 250 gives the top-level "time":1646136000250,
    // and $time does not appear among the properties.
    timed.SetDateTime("$time", kMarchFirst, 250);
    timed.SetInt("a", 1);
    Sdk::Track("Viewed", timed);
    PropertiesNode withProject;
    withProject.SetDateTime("$time", kMarchFirst, 0);
    // $project leaves the properties and becomes the top-level "project":"pc".
    withProject.SetString("$project", "pc");
    withProject.SetNumber("price", 12.5);
    Sdk::Track("_Bought", withProject);
    PropertiesNode profile;
    profile.SetDateTime("$time", kMarchFirst, 0);
    profile.SetString("name", "x");
    // Profile records have no "event" and no kSuper properties.
    Sdk::ProfileSet(profile);
    Sdk::ProfileSetOnce(profile);
    Sdk::ProfileIncrement(profile);

    const std::string head = R"({"_track_id":0,"distinct_id":"device-1",)";
    const std::vector<std::string> expected = {
        head + R"("event":"Viewed",)" + kLib + R"(,"properties":{)" + kSuper +
            R"(,"a":1},"time":1646136000250,"type":"track"})",
        head + R"("event":"_Bought",)" + kLib + R"(,"project":"pc","properties":{)" + kSuper +
            R"(,"price":12.5},"time":1646136000000,"type":"track"})",
        head + kLib + R"(,"properties":{"name":"x"},"time":1646136000000,"type":"profile_set"})",
        head + kLib + R"(,"properties":{"name":"x"},"time":1646136000000,"type":"profile_set_once"})",
        head + kLib + R"(,"properties":{"name":"x"},"time":1646136000000,"type":"profile_increment"})",
    };
    EXPECT_EQ(Records(), expected);
    EXPECT_TRUE(m_errors.Lines().empty());
}

TEST_F(RecordTest, RecordsWithoutTimeAreStampedNow) {
    Init();
    const int64_t before = CurrentTimeMilliseconds();
    Sdk::TrackLaunch();
    const int64_t after = CurrentTimeMilliseconds();
    ASSERT_EQ(Records().size(), 1u);
    const std::string record = Sdk::QueuedRecords()[0];
    std::smatch time;
    // The regex anchors at the end, so "time" must come just before "type".
    ASSERT_TRUE(std::regex_search(record, time, std::regex(R"("time":(\d+),"type":"track"\}$)")));
    // Bracketing by readings taken before and after shows the stamp is taken at the call, in
    // milliseconds.
    EXPECT_GE(std::stoll(time[1]), before);
    EXPECT_LE(std::stoll(time[1]), after);
    EXPECT_NE(record.find(R"("event":"ZrEventLaunch")"), std::string::npos);
}

TEST_F(RecordTest, SignUpSwitchesToTheLoginIdForEveryLaterRecord) {
    Init("device-1");
    PropertiesNode timed;
    timed.SetDateTime("$time", kMarchFirst, 0);
    Sdk::ProfileSet(timed);  // before: no login flag
    Sdk::SignUp("user-7");
    Sdk::Track("After", timed);
    Sdk::ProfileAppend("tags", "first");

    const auto records = Records();
    ASSERT_EQ(records.size(), 4u);
    // Before SignUp, the record has no login flag.
    EXPECT_EQ(records[0].find("$is_login_id"), std::string::npos);
    // SignUp itself queues a $SignUp track under the new id, with the previous id in
    // "original_id".
    EXPECT_EQ(records[1].substr(0, records[1].find(",\"properties\"")),
              std::string(R"({"_track_id":0,"distinct_id":"user-7","event":"$SignUp",)") + kLib +
                  R"(,"original_id":"device-1")");
    EXPECT_NE(records[2].find(R"("distinct_id":"user-7")"), std::string::npos);
    EXPECT_NE(records[2].find(R"("$is_login_id":true,"$lib")"), std::string::npos);
    EXPECT_NE(records[3].find(R"("properties":{"$is_login_id":true,"tags":["first"]})"), std::string::npos);
    // ProfileAppend produces a profile record with no event and wraps the value in an array.
    EXPECT_EQ(records[3].find("\"event\""), std::string::npos);
}

TEST_F(RecordTest, SuperPropertiesReachTrackRecordsOnlyAndLoseToGivenOnes) {
    // With true here, records carry $is_login_id from the start, with no SignUp.
    Init("u", true);
    PropertiesNode super;
    super.SetString("channel", "store");
    super.SetInt("level", 1);
    Sdk::RegisterSuperProperties(super);
    PropertiesNode given;
    given.SetInt("level", 2);
    given.SetDateTime("$time", kMarchFirst, 0);
    Sdk::Track("E", given);
    Sdk::TrackActivity(given);
    Sdk::ProfileIncrement(given);

    const auto records = Records();
    ASSERT_EQ(records.size(), 3u);
    // The given level 2 wins over the super property's 1, while channel still comes from the super
    // properties.
    EXPECT_NE(
        records[0].find(
            R"("properties":{"$is_login_id":true,"$lib":"cpp","$lib_version":"0.9","channel":"store","level":2})"),
        std::string::npos);
    EXPECT_NE(records[1].find(R"("$ios_install_source":"")"), std::string::npos);
    EXPECT_NE(records[1].find(R"("event":"ZrEventActivity")"), std::string::npos);
    // The profile record gets neither super nor lib properties.
    EXPECT_NE(records[2].find(R"("properties":{"$is_login_id":true,"level":2})"), std::string::npos);
}

TEST_F(RecordTest, InvalidRecordsAreDroppedWithTheirMessage) {
    Init();
    PropertiesNode badProject;
    badProject.SetInt("$project", 5);
    PropertiesNode badTime;
    badTime.SetString("$time", "yesterday");
    PropertiesNode badKey;
    badKey.SetInt(std::string(101, 'k'), 1);
    PropertiesNode fine;
    fine.SetInt("ok", 1);

    Sdk::Track("Fine", badProject);
    Sdk::Track("Fine", badTime);
    Sdk::ProfileSet(badKey);
    Sdk::Track("9lives", fine);
    Sdk::Track("with-hyphen", fine);
    Sdk::Track("", fine);
    Sdk::Track("$ok", fine);
    Sdk::Track("_ok", fine);

    // Only "$ok" and "_ok" survive; each of the six dropped calls logs one message, in call order.
    EXPECT_EQ(Records().size(), 2u);
    const std::vector<std::string> expected = {
        "The property '$project' should be String type.",
        "The property '$time' should be DateTime type.",
        "The Property Key is empty or too long, max length is 100",
        "The Event Name need to be a valid variable name.",
        "The Event Name need to be a valid variable name.",
        "The Event Name is empty or too long, max length is 100",
    };
    EXPECT_EQ(m_errors.Lines(), expected);
}

TEST_F(RecordTest, InitChecksTheDistinctIdAndOperationsBeforeInitDoNothing) {
    Sdk::Track("Early", PropertiesNode());
    // Before Init, Track is ignored and Flush reports false.
    EXPECT_FALSE(Sdk::Flush());
    EXPECT_FALSE(Sdk::Init(m_stagingPath, Unreachable(), "", false));
    // 256 characters is one over the limit; 255 is accepted below.
    EXPECT_FALSE(Sdk::Init(m_stagingPath, Unreachable(), std::string(256, 'd'), false));
    EXPECT_FALSE(Sdk::IsInitialized());
    EXPECT_TRUE(Sdk::Init(m_stagingPath, Unreachable(), std::string(255, 'd'), false));
    EXPECT_TRUE(Sdk::Init(m_stagingPath, Unreachable(), "other", false));  // kept as it was
    Sdk::TrackLaunch();
    ASSERT_EQ(Records().size(), 1u);
    // The record holds the first accepted id, showing the later Init did not replace it.
    EXPECT_NE(Records()[0].find(std::string(255, 'd')), std::string::npos);
    EXPECT_EQ(m_errors.Lines(),
              (std::vector<std::string>{"The Distinct ID is empty.",
                                        "The Distinct ID is too long, max length is 255."}));
    Sdk::Shutdown();
    Sdk::TrackLaunch();
    // After Shutdown, tracking queues nothing.
    EXPECT_TRUE(Sdk::QueuedRecords().empty());
}

}  // namespace
}  // namespace event_sdk::test
