// The sender as built for Windows, run under Wine against a statistics
// collector that runs on this machine (collector_under_wine.py, which Wine's
// programs reach over the shared loopback). The collector's address and the
// folder of its request logs come through the environment; each test picks
// a scenario of its own, named after it, in the address's first segment.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "event_sdk/output.h"
#include "event_sdk/record_consumer.h"
#include "event_sdk/sdk.h"
#include "event_sdk/sdk_fixture.h"

namespace event_sdk::test {
namespace {

using Clock = std::chrono::steady_clock;

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

class HostCollectorTest : public SdkTest {
protected:
    void SetUp() override {
        SdkTest::SetUp();
        m_base = Environment("LEXIVAR_TEST_COLLECTOR");
        m_logs = Environment("LEXIVAR_TEST_COLLECTOR_LOG");
        // Run on its own, the program has no collector: that is a failure, not a pass.
        ASSERT_FALSE(m_base.empty() || m_logs.empty())
            << "no collector: run this program through collector_under_wine.py";
    }

    // The address of scenario `kind` ("ok", "fail500", "stall", "garbage") for this test alone.
    std::string Url(const std::string& kind) {
        m_scenario = kind + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        return m_base + "/" + m_scenario + "/collect?project=pc";
    }

    // The collector's log of this test's scenario, one object per request.
    std::vector<nlohmann::json> Requests() const {
        std::vector<nlohmann::json> requests;
        std::ifstream in(std::filesystem::path(m_logs) / (m_scenario + ".jsonl"), std::ios::binary);
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) requests.push_back(nlohmann::json::parse(line));
        return requests;
    }
    std::vector<std::string> Summary() const {
        std::vector<std::string> summary;
        for (const auto& r : Requests())
            summary.push_back(std::to_string(r["status"].get<int>()) + ":" +
                              std::to_string(r["records"].size()));
        return summary;
    }
    std::vector<std::string> Received() const {
        std::vector<std::string> records;
        for (const auto& r : Requests())
            for (const auto& record : r["records"]) records.push_back(record.get<std::string>());
        return records;
    }

    std::string m_base;
    std::string m_logs;
    std::string m_scenario;
};

TEST_F(HostCollectorTest, SendsThe65RecordsInBatchesOf30InOrder) {
    RecordConsumer consumer(Url("ok"), m_stagingPath);
    for (int n = 1; n <= 65; ++n) consumer.Add(Numbered(n));
    EXPECT_TRUE(consumer.Flush());
    EXPECT_TRUE(LastSendOk());
    EXPECT_EQ(consumer.QueueSize(), 0u);
    EXPECT_EQ(Summary(), (std::vector<std::string>{"200:30", "200:30", "200:5"}));
    EXPECT_EQ(Received(), NumberedRange(1, 65));
    const auto first = Requests().at(0);
    EXPECT_EQ(first["cookie"], "");
    EXPECT_EQ(first["user_agent"], "ZrEvents CPP SDK 0.9");
    EXPECT_EQ(first["content_type"], "application/x-www-form-urlencoded");

    consumer.SetCookie("session=1");
    consumer.Add(Numbered(66));
    EXPECT_TRUE(consumer.Flush());
    EXPECT_EQ(Requests().back()["cookie"], "session=1");
}

TEST_F(HostCollectorTest, AFailedBatchReturnsToTheFrontAndStopsTheFlush) {
    RecordConsumer consumer(Url("fail500"), m_stagingPath);
    for (int n = 1; n <= 65; ++n) consumer.Add(Numbered(n));
    EXPECT_FALSE(consumer.Flush());
    EXPECT_FALSE(LastSendOk());
    EXPECT_EQ(Summary(), std::vector<std::string>{"500:0"});
    EXPECT_EQ(consumer.QueuedRecords(), NumberedRange(1, 65));
    ASSERT_EQ(m_errors.Lines().size(), 1u);
    EXPECT_EQ(m_errors.Lines()[0].rfind("Event SDK send failed", 0), 0u) << m_errors.Lines()[0];
    EXPECT_TRUE(consumer.Flush());  // the endpoint recovered
    EXPECT_EQ(Received(), NumberedRange(1, 65));
}

// An endpoint that answers with something that is not HTTP, and one that
// never answers (ended by the request's own 3-second limit; under Wine the
// socket's timeout may be what ends it). The batch stays either way.
TEST_F(HostCollectorTest, BrokenEndpointsKeepTheBatchForTheNextFlush) {
    const struct {
        const char* kind;
        double maxSeconds;
    } cases[] = {{"garbage", 2.0}, {"stall", 4.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        RecordConsumer consumer(Url(c.kind), m_stagingPath);
        for (int n = 1; n <= 3; ++n) consumer.Add(Numbered(n));
        const auto start = Clock::now();
        EXPECT_FALSE(consumer.Flush());
        EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), c.maxSeconds);
        EXPECT_EQ(consumer.QueuedRecords(), NumberedRange(1, 3));
        EXPECT_FALSE(LastSendOk());
    }
}

// An ending program gives its sends a deadline: a request in flight ends
// with it, and none starts after it.
TEST_F(HostCollectorTest, NoSendOutlastsTheDeadline) {
    for (const auto& [kind, deadline] : {std::pair{"stall", std::chrono::milliseconds(300)},
                                         std::pair{"ok", std::chrono::milliseconds(0)}}) {
        SCOPED_TRACE(kind);
        RecordConsumer consumer(Url(kind), m_stagingPath);
        for (int n = 1; n <= 3; ++n) consumer.Add(Numbered(n));
        const auto start = Clock::now();
        consumer.SendNoLaterThan(start + deadline);
        EXPECT_FALSE(consumer.Flush());
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
        EXPECT_TRUE(Requests().empty());
        EXPECT_EQ(consumer.QueuedRecords(), NumberedRange(1, 3));
    }
}

// The staging file under a Windows path: what a run leaves is sent first by the next.
TEST_F(HostCollectorTest, ShutdownStagesTheQueueAndTheNextRunSendsItFirst) {
    const std::string url = Url("ok");
    ASSERT_TRUE(Sdk::Init(m_stagingPath, url, "device-1", false));
    Sdk::Track("First", PropertiesNode());
    Sdk::Track("Second", PropertiesNode());
    Sdk::Shutdown();
    EXPECT_TRUE(Requests().empty());

    ASSERT_TRUE(Sdk::Init(m_stagingPath, url, "device-1", false));
    Sdk::Track("Third", PropertiesNode());
    EXPECT_TRUE(Sdk::Flush());
    const auto records = Received();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_NE(records[0].find("\"First\""), std::string::npos);
    EXPECT_NE(records[1].find("\"Second\""), std::string::npos);
    EXPECT_NE(records[2].find("\"Third\""), std::string::npos);
    EXPECT_EQ(lexivar::test::ReadFile(m_stagingPath), "");
}

}  // namespace
}  // namespace event_sdk::test
