/*
 * Tests the free profile functions, which use a registry of known user-property keys to choose a
 * profile_set, profile_set_once or profile_increment record. They must refuse unknown keys and
 * wrong value kinds by throwing ZrException. The fixture starts the tracker in SetUp and remembers
 * how many records already exist, so added() returns only those the test produced. failure() turns
 * a throw into its message text.
 */
#include "analytics/NativeUserTracker.h"
#include "analytics/ZrException.h"
#include "support/tracker_fixture.h"

namespace zerin::analytics::test {
namespace {

class ProfileTest : public TrackerTest {
protected:
    void SetUp() override {
        TrackerTest::SetUp();
        start();
        // start() may already have written records; counting them here keeps them out of added().
        m_before = records().size();
    }
    std::vector<nlohmann::json> added() const {
        auto all = records();
        // The size_t count is cast to a signed type for iterator arithmetic.
        return {all.begin() + static_cast<long>(m_before), all.end()};
    }
    size_t m_before = 0;
};

std::string failure(const std::function<void()>& call) {
    try {
        call();
    } catch (const ZrException& e) {
        return e.what();
    }
    // The sentinel separates a call that was accepted from one that threw with an empty message.
    return "<accepted>";
}

TEST_F(ProfileTest, RegistryDecidesTheOperation) {
    ProfileUserPropertyString("zr_os", "Linux");
    ProfileUserPropertyString("$ios_install_source", "src");
    // An int32 on an accumulating key becomes an increment, and the double on zr_consumption keeps
    // its 9.5 value.
    ProfileUserPropertyNumber("zr_paid_count", int32_t{1});
    ProfileUserPropertyNumber("zr_consumption", 9.5);
    auto records = added();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(Text(records[0]["type"]), "profile_set");
    EXPECT_EQ(Text(records[1]["type"]), "profile_set_once");
    EXPECT_EQ(Text(records[2]["type"]), "profile_increment");
    EXPECT_EQ(records[3]["properties"]["zr_consumption"].get<double>(), 9.5);
    for (auto r : records) EXPECT_FALSE(r["properties"].contains("zr_app_id"));  // no super properties
}

TEST_F(ProfileTest, WrongOperationOrUnknownKeyIsRefused) {
    EXPECT_EQ(failure([] { ProfileUserPropertyString("zr_paid_count", "1"); }),
              "user property [zr_paid_count] is string type value, it cannot be accumulated!");
    EXPECT_EQ(failure([] { ProfileUserPropertyString("nope", "1"); }), "Not supported user property [nope]!");
    EXPECT_EQ(failure([] { ProfileUserPropertyNumber("nope", int32_t{1}); }),
              "Not supported user property [nope]!");
    EXPECT_EQ(failure([] { ProfileUserPropertyDateTime("zr_visit_count", 1); }),
              "user property [zr_visit_count] is date-time value, it can only be set!");
    EXPECT_EQ(failure([] { ProfileUserPropertyDateTime("nope", 1); }), "Not supported user property [nope]!");
    // Refused calls must leave no record at all.
    EXPECT_TRUE(added().empty());
}

TEST_F(ProfileTest, DateTimeInSecondsOrMilliseconds) {
    // 1000 is taken as seconds and 1700000000123 as milliseconds; comparing against
    // formatLocalTime keeps the test independent of the machine's time zone.
    ProfileUserPropertyDateTime("zr_last_visit_date", 1000);
    ProfileUserPropertyDateTime("$first_visit_time", int64_t{1700000000123});
    auto records = added();
    ASSERT_EQ(records.size(), 2u);
    // Written as local time; in milliseconds the remainder survives.
    EXPECT_EQ(Text(records[0]["properties"]["zr_last_visit_date"]), formatLocalTime({1000}));
    EXPECT_EQ(Text(records[1]["properties"]["$first_visit_time"]), formatLocalTime({1700000000123}));
    EXPECT_TRUE(Text(records[1]["properties"]["$first_visit_time"]).ends_with(".123"));
    EXPECT_EQ(Text(records[1]["type"]), "profile_set_once");
}

}  // namespace
}  // namespace zerin::analytics::test
