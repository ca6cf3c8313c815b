// Batches posted to a real lexivar-collector, with its faults switched on.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "batch_decoder.h"
#include "common/child_process.h"
#include "common/collector_process.h"
#include "event_sdk/record_consumer.h"
#include "event_sdk/request_client.h"
#include "event_sdk/sdk_fixture.h"

namespace event_sdk::test {
namespace {

using lexivar::test::CollectorProcess;
using lexivar::test::ReadFile;
using lexivar::test::WriteFile;

using Clock = std::chrono::steady_clock;

// The request log's record counts and statuses, in order.
std::vector<std::string> Summary(const CollectorProcess& collector) {
    // Turns each log line into "status:records", for example "200:30". The regex expects "records"
    // to come before "status" in the line.
    std::vector<std::string> summary;
    for (const auto& line : collector.Requests()) {
        std::smatch m;
        std::regex_search(line, m, std::regex(R"re("records":(\d+).*"status":(\d+))re"));
        summary.push_back(m[2].str() + ":" + m[1].str());
    }
    return summary;
}

// The staging file's text for these records, one per line.
std::string Lines(const std::vector<std::string>& records) {
    // Every record, the last one included, ends with a newline, matching what the staging file
    // holds.
    std::string text;
    for (const auto& record : records) text += record + "\n";
    return text;
}

std::filesystem::perms ModeOf(const std::string& path) {
    // Masking keeps only the permission bits, so the result compares directly with values like
    // 0600.
    return std::filesystem::status(path).permissions() & std::filesystem::perms::mask;
}

// Brings in SdkTest's scratch folder, staging path, captured errors and the Sdk::Shutdown in
// TearDown.
class SenderTest : public SdkTest {};

TEST_F(SenderTest, SendsThe65RecordsInBatchesOf30InOrder) {
    CollectorProcess collector(m_folder);
    RecordConsumer consumer(collector.Url(), m_stagingPath);
    for (int n = 1; n <= 65; ++n) consumer.Add(Numbered(n));
    // 65 records go out as two full batches of 30 and one of 5, in the order they were added.
    EXPECT_TRUE(consumer.Flush());
    EXPECT_TRUE(LastSendOk());
    EXPECT_EQ(consumer.QueueSize(), 0u);
    EXPECT_EQ(Summary(collector), (std::vector<std::string>{"200:30", "200:30", "200:5"}));
    EXPECT_EQ(collector.Records(), NumberedRange(1, 65));
    const std::string request = collector.Requests()[0];
    // No cookie has been set yet, so the collector logs that none was sent.
    EXPECT_NE(request.find(R"("cookie":false)"), std::string::npos);
    EXPECT_NE(request.find(R"("user_agent":"ZrEvents CPP SDK 0.9")"), std::string::npos);
    EXPECT_NE(request.find(R"("content_type":"application/x-www-form-urlencoded")"), std::string::npos);
    EXPECT_TRUE(consumer.Flush());  // nothing left: no request
    EXPECT_EQ(collector.Requests().size(), 3u);
}

TEST_F(SenderTest, AFailedBatchReturnsToTheFrontAndStopsTheFlush) {
    // The collector fails only its first request with a 500 and answers normally after that.
    CollectorProcess collector(m_folder, {"--fault", "500", "--fault-count", "1"});
    std::vector<std::string> debugLines;
    SetDebugOutput([&](std::string_view line) { debugLines.emplace_back(line); });
    RecordConsumer consumer(collector.Url(), m_stagingPath);
    for (int n = 1; n <= 65; ++n) consumer.Add(Numbered(n));
    // The failed first batch stops the flush, so the collector logs a single refused request with
    // 0 records kept. All 65 records stay queued in their original order.
    EXPECT_FALSE(consumer.Flush());
    EXPECT_FALSE(LastSendOk());
    EXPECT_EQ(Summary(collector), std::vector<std::string>{"500:0"});
    EXPECT_EQ(consumer.QueuedRecords(), NumberedRange(1, 65));
    EXPECT_EQ(m_errors.Lines(), std::vector<std::string>{"Event SDK send failed: fault injected"});
    SetDebugOutput({});
    // The debug line carries only the prefix, while the error line also carries the reason.
    EXPECT_EQ(debugLines, std::vector<std::string>{"[events] Event SDK send failed"});
    EXPECT_TRUE(consumer.Flush());  // the endpoint recovered
    EXPECT_EQ(collector.Records(), NumberedRange(1, 65));
}

TEST_F(SenderTest, BrokenEndpointsKeepTheBatchForTheNextFlush) {
    struct Case {
        std::vector<std::string> arguments;
        double maxSeconds;
    };
    // The stall of 30 s is far longer than the request's 3-second limit. A bound of 4.5 s
    // therefore shows that the limit, not the stall, ended the request.
    const Case cases[] = {
        {{"--fault", "close"}, 2.0},
        {{"--fault", "stall", "--stall-seconds", "30"}, 4.5},  // ended by the 3-second limit
    };
    for (const auto& c : cases) {
        CollectorProcess collector(m_folder, c.arguments);
        RecordConsumer consumer(collector.Url(), m_stagingPath);
        for (int n = 1; n <= 3; ++n) consumer.Add(Numbered(n));
        const auto start = Clock::now();
        EXPECT_FALSE(consumer.Flush()) << c.arguments[1];
        EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), c.maxSeconds)
            << c.arguments[1];
        EXPECT_EQ(consumer.QueuedRecords(), NumberedRange(1, 3)) << c.arguments[1];
        EXPECT_FALSE(LastSendOk());
    }
}

// An endpoint that is not speaking HTTP at all.
TEST_F(SenderTest, GarbageAnswerKeepsTheBatch) {
    // The address's port is left at 0, so bind lets the kernel choose one. getsockname then reads
    // that port back into address for the URL.
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    // Serves one connection: reads the request, answers with bytes that are not an HTTP response,
    // and closes.
    std::thread server([listener] {
        const int client = accept(listener, nullptr, nullptr);
        char buffer[4096];
        [[maybe_unused]] auto got = read(client, buffer, sizeof buffer);
        const char garbage[] = "\x01\xFFnot http at all\r\n\r\n";
        // Subtracting one leaves out the string's terminating NUL.
        [[maybe_unused]] auto sent = write(client, garbage, sizeof garbage - 1);
        close(client);
    });
    RecordConsumer consumer(
        "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/collect?project=pc", m_stagingPath);
    consumer.Add(Numbered(1));
    EXPECT_FALSE(consumer.Flush());
    // Joined only after Flush has returned, because Flush waits for the garbage answer or the
    // closed connection.
    server.join();
    close(listener);
    EXPECT_EQ(consumer.QueuedRecords(), NumberedRange(1, 1));
    ASSERT_EQ(m_errors.Lines().size(), 1u);
    EXPECT_EQ(m_errors.Lines()[0].rfind("Event SDK send failed: ", 0), 0u);
}

// An endpoint whose answer never ends is cut off once the answer passes what
// the client keeps, long before the request's time is up; the batch stays.
TEST_F(SenderTest, EndlessAnswerIsCutAndKeepsTheBatch) {
    httplib::Server server;
    std::atomic<std::uint64_t> sent{0};
    std::atomic<bool> stopping{false};
    server.Post("/collect", [&](const httplib::Request&, httplib::Response& response) {
        // Sends 16 KiB pieces with no end. It stops only when the test sets stopping or a write to
        // the client fails. sent totals every byte written.
        response.set_chunked_content_provider("text/plain", [&](size_t, httplib::DataSink& sink) {
            const std::string piece(16 * 1024, 'x');
            if (stopping.load() || !sink.write(piece.data(), piece.size())) return false;
            sent += piece.size();
            return true;
        });
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread thread([&] { server.listen_after_bind(); });
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/collect?project=pc";
    const auto start = Clock::now();
    // The client is called directly so its status and body can be checked alongside the consumer's
    // result.
    const SdkResponse response = SdkRequestClient().Post(url, "data=x", "");
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    RecordConsumer consumer(url, m_stagingPath);
    consumer.Add(Numbered(1));
    EXPECT_FALSE(consumer.Flush());
    // Set before stop so the content provider returns false and does not keep the connection
    // going.
    stopping.store(true);
    server.stop();
    thread.join();
    EXPECT_EQ(response.status, -1);
    EXPECT_NE(response.body.find("cut off"), std::string::npos) << response.body;
    EXPECT_LT(seconds, 2.0);
    // More bytes than the client keeps were offered before it cut the answer off.
    EXPECT_GT(sent.load(), SdkRequestClient::kMaxBodyBytes);
    EXPECT_EQ(consumer.QueuedRecords(), NumberedRange(1, 1));
}

// Records from several threads while batches go out: none lost, none doubled.
TEST_F(SenderTest, ConcurrentTrackAndFlushDeliverEveryRecord) {
    CollectorProcess collector(m_folder);
    ASSERT_TRUE(Sdk::Init(m_stagingPath, collector.Url(), "device-1", false));
    std::atomic<bool> done{false};
    // Flushes in a loop while the producers add records, so sending and adding overlap.
    std::thread flusher([&] {
        while (!done) {
            Sdk::Flush();
            std::this_thread::yield();
        }
    });
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t)
        producers.emplace_back([t] {
            for (int i = 0; i < 150; ++i) {
                PropertiesNode properties;
                // t * 1000 + i keeps each of the 4 × 150 = 600 values distinct across threads.
                properties.SetInt("n", t * 1000 + i);
                Sdk::Track("Concurrent", properties);
            }
        });
    for (auto& p : producers) p.join();
    done = true;
    flusher.join();
    // Sends whatever the flusher loop had not yet sent.
    EXPECT_TRUE(Sdk::Flush());
    std::set<int> seen;
    for (const auto& record : collector.Records()) {
        std::smatch n;
        ASSERT_TRUE(std::regex_search(record, n, std::regex(R"("n":(\d+))")));
        // A failed insert means a record arrived twice. Reaching a size of 600 means none was
        // lost.
        EXPECT_TRUE(seen.insert(std::stoi(n[1])).second) << record;
    }
    EXPECT_EQ(seen.size(), 600u);
}

TEST_F(SenderTest, CookieIsSentOnlyWhenSet) {
    CollectorProcess collector(m_folder);
    RecordConsumer consumer(collector.Url(), m_stagingPath);
    consumer.SetCookie("session=1");
    consumer.Add(Numbered(1));
    EXPECT_TRUE(consumer.Flush());
    EXPECT_NE(collector.Requests()[0].find(R"("cookie":true)"), std::string::npos);
}

TEST_F(SenderTest, ShutdownStagesTheQueueAndTheNextRunSendsItFirst) {
    CollectorProcess collector(m_folder);
    ASSERT_TRUE(Sdk::Init(m_stagingPath, collector.Url(), "device-1", false));
    Sdk::Track("First", PropertiesNode());
    Sdk::Track("Second", PropertiesNode());
    // Shutdown writes the queue to the staging file instead of sending it.
    Sdk::Shutdown();
    EXPECT_TRUE(collector.Records().empty());
    EXPECT_EQ(Sdk::QueuedRecords().size(), 0u);

    // The new run loads the staged records ahead of anything it tracks itself.
    ASSERT_TRUE(Sdk::Init(m_stagingPath, collector.Url(), "device-1", false));
    Sdk::Track("Third", PropertiesNode());
    EXPECT_TRUE(Sdk::Flush());
    const auto records = collector.Records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_NE(records[0].find("\"First\""), std::string::npos);
    EXPECT_NE(records[1].find("\"Second\""), std::string::npos);
    EXPECT_NE(records[2].find("\"Third\""), std::string::npos);
    // Once everything is delivered, the staging file is emptied.
    EXPECT_EQ(lexivar::test::ReadFile(m_stagingPath), "");
}

// Adding never waits for a batch that is in flight.
TEST_F(SenderTest, AddsProceedWhileAFlushStalls) {
    CollectorProcess collector(m_folder, {"--fault", "stall", "--stall-seconds", "30"});
    RecordConsumer consumer(collector.Url(), m_stagingPath);
    consumer.Add(Numbered(0));
    // Flush takes the batch out of the queue while the request is in flight. The loop below waits
    // for that before timing the adds.
    std::thread flusher([&] { EXPECT_FALSE(consumer.Flush()); });
    while (consumer.QueueSize() != 0) std::this_thread::yield();  // the batch is in flight
    const auto start = Clock::now();
    for (int n = 1; n <= 100; ++n) consumer.Add(Numbered(n));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
    flusher.join();
    // When the stalled send fails, record 0 returns to the front, ahead of the 100 added
    // meanwhile.
    EXPECT_EQ(consumer.QueuedRecords(), NumberedRange(0, 100));
}

// Records of earlier runs leave the staging file only once delivered, so a
// run that dies while sending them keeps them for the next one. A line that
// is not JSON no longer joins (and spoils) every batch.
TEST_F(SenderTest, StagedRecordsLeaveTheFileAsTheyAreDelivered) {
    // Twenty records, a line that is not JSON, then twenty more. The test then adds record 41 to
    // the queue.
    std::string file = Lines(NumberedRange(1, 20)) + "{abc}\n" + Lines(NumberedRange(21, 40));
    WriteFile(m_stagingPath, file);
    // Starts at 0644 so the later 0600 check shows that the rewrite sets the mode itself.
    std::filesystem::permissions(m_stagingPath, std::filesystem::perms(0644));
    CollectorProcess collector(m_folder, {"--fault", "500", "--fault-count", "1"});
    RecordConsumer consumer(collector.Url(), m_stagingPath);
    consumer.Add(Numbered(41));

    EXPECT_FALSE(consumer.FlushOneBatch());  // refused: the file stays as it was
    EXPECT_EQ(ReadFile(m_stagingPath), file);
    EXPECT_TRUE(consumer.FlushOneBatch());  // 1 to 30 delivered: exactly those go
    EXPECT_EQ(ReadFile(m_stagingPath), Lines(NumberedRange(31, 40)));
    EXPECT_EQ(ModeOf(m_stagingPath), std::filesystem::perms(0600));
    EXPECT_TRUE(consumer.Flush());
    EXPECT_EQ(ReadFile(m_stagingPath), "");
    // The collector receives 1 to 41, and never the non-JSON line.
    EXPECT_EQ(collector.Records(), NumberedRange(1, 41));
}

// An ending program gives its sends a deadline: a request in flight ends
// with it, and none starts after it. The batch stays queued either way.
TEST_F(SenderTest, NoSendOutlastsTheDeadline) {
    struct Case {
        std::vector<std::string> arguments;
        std::chrono::milliseconds deadline;
        size_t requests;  // answered requests the collector logs
    };
    const Case cases[] = {
        {{"--fault", "stall", "--stall-seconds", "30"}, std::chrono::milliseconds(300), 0},
        {{}, std::chrono::milliseconds(0), 0},
    };
    for (const auto& c : cases) {
        // A folder per case, named by the deadline in milliseconds (300 or 0), keeps the two
        // collectors' logs apart.
        const auto folder = m_folder / std::to_string(c.deadline.count());
        std::filesystem::create_directories(folder);
        CollectorProcess collector(folder, c.arguments);
        RecordConsumer consumer(collector.Url(), m_stagingPath);
        for (int n = 1; n <= 3; ++n) consumer.Add(Numbered(n));
        const auto start = Clock::now();
        // With 300 ms, the stalled request is cut off at the deadline. With 0, the deadline has
        // already passed and no request starts. Neither leaves an answered request in the log.
        consumer.SendNoLaterThan(start + c.deadline);
        EXPECT_FALSE(consumer.Flush());
        // Well short of a request's own 3-second limit.
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
        EXPECT_EQ(collector.Requests().size(), c.requests);
        EXPECT_EQ(consumer.QueuedRecords(), NumberedRange(1, 3));
    }
}

// A 200 from the collector promises the records were kept: a late answer
// keeps them, and a collector that cannot write them answers 500.
TEST_F(SenderTest, TheCollectorAnswers200OnlyForRecordsItKept) {
    const auto lateFolder = m_folder / "late";
    const auto fullFolder = m_folder / "full";
    std::filesystem::create_directories(lateFolder);
    std::filesystem::create_directories(fullFolder);
    // A 1 s stall is within the 3-second request limit, so the answer arrives late but still
    // arrives.
    CollectorProcess late(lateFolder, {"--fault", "stall", "--stall-seconds", "1"});
    // Writing to /dev/full fails, so the collector cannot store the records it receives.
    CollectorProcess full(fullFolder, {"--out", "/dev/full"});

    RecordConsumer toLate(late.Url(), m_stagingPath);
    for (int n = 1; n <= 3; ++n) toLate.Add(Numbered(n));
    EXPECT_TRUE(toLate.Flush());
    EXPECT_EQ(late.Records(), NumberedRange(1, 3));

    RecordConsumer toFull(full.Url(), m_stagingPath);
    for (int n = 1; n <= 3; ++n) toFull.Add(Numbered(n));
    EXPECT_FALSE(toFull.Flush());
    // The collector logs all 3 records as received but answers 500, so the consumer keeps them.
    EXPECT_EQ(Summary(full), std::vector<std::string>{"500:3"});
    EXPECT_EQ(toFull.QueuedRecords(), NumberedRange(1, 3));
}

// Certificates made for this test: a certificate authority the upload is
// told to trust, and server certificates that it must or must not accept.
class TestCertificates {
public:
    explicit TestCertificates(const std::filesystem::path& folder) : m_folder(folder) {
        Run({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
             Key("ca"), "-out", Cert("ca"), "-days", "1", "-subj", "/CN=Lexivar test authority", "-addext",
             "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign"});
        Signed("loopback", "IP:127.0.0.1");
        Signed("otherhost", "DNS:stats.lexivar.example");
        Run({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
             Key("selfsigned"), "-out", Cert("selfsigned"), "-days", "1", "-subj", "/CN=127.0.0.1", "-addext",
             "subjectAltName=IP:127.0.0.1"});
    }
    std::string Cert(const std::string& name) const { return (m_folder / (name + ".pem")).string(); }
    std::string Key(const std::string& name) const { return (m_folder / (name + ".key")).string(); }

private:
    void Signed(const std::string& name, const std::string& altName) {
        const std::string request = (m_folder / (name + ".csr")).string();
        Run({"req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
             Key(name), "-out", request, "-subj", "/CN=" + name, "-addext", "subjectAltName=" + altName});
        // -copy_extensions copy carries the request's subjectAltName into the certificate. Without
        // it, the name the checks rely on would be missing.
        Run({"x509", "-req", "-in", request, "-CA", Cert("ca"), "-CAkey", Key("ca"), "-CAcreateserial",
             "-out", Cert(name), "-days", "1", "-copy_extensions", "copy"});
    }
    static void Run(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "openssl");
        const lexivar::test::ProcessResult made = lexivar::test::RunProcess(arguments);
        // A failed ASSERT here only returns from Run. The caller has to check HasFatalFailure
        // afterward.
        ASSERT_EQ(made.exitCode, 0) << arguments[1] << " " << arguments.back() << ": " << made.err;
    }
    std::filesystem::path m_folder;
};

// The statistics endpoint over TLS, inside the test: it keeps every record
// of every batch that reaches it.
class TlsEndpoint {
public:
    TlsEndpoint(const std::string& cert, const std::string& key) : m_server(cert.c_str(), key.c_str()) {
        // Every request is counted. Records are kept, and 200 is returned, only when the body
        // decodes as a batch; otherwise the answer is 400.
        m_server.Post("/collect", [this](const httplib::Request& request, httplib::Response& response) {
            const auto records = collector::DecodeBatch(request.body);
            std::lock_guard lock(m_mutex);
            ++m_requests;
            if (records) m_records.insert(m_records.end(), records->begin(), records->end());
            response.status = records ? 200 : 400;
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        // Spins until the server is running, so the URL is usable as soon as construction returns.
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) std::this_thread::yield();
    }
    ~TlsEndpoint() {
        // stop ends listen_after_bind, which lets the thread be joined.
        m_server.stop();
        m_thread.join();
    }
    std::string Url() const { return "https://127.0.0.1:" + std::to_string(m_port) + "/collect?project=pc"; }
    size_t Requests() {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    std::vector<std::string> Records() {
        std::lock_guard lock(m_mutex);
        return m_records;
    }

private:
    httplib::SSLServer m_server;
    std::thread m_thread;
    int m_port = 0;
    // Guards the count and the records, which the server thread writes while the test reads them.
    std::mutex m_mutex;
    size_t m_requests = 0;
    std::vector<std::string> m_records;
};

// The ids in the records must not go to whoever sits on the path: a peer
// that fails verification gets nothing, and the batch waits, staged, for an
// endpoint that passes it.
TEST_F(SenderTest, TlsPeersAreVerifiedAndRefusedBatchesWaitForATrustedOne) {
    const TestCertificates certificates(m_folder);
    // Stops the test if any openssl step failed, since Run's own ASSERT only returned from Run.
    ASSERT_FALSE(HasFatalFailure());
    SetTrustedCertificates(certificates.Cert("ca"));
    // Clears the trusted authority when the scope ends, even if an ASSERT returns early.
    struct Restore {
        ~Restore() { SetTrustedCertificates({}); }
    } restore;

    for (const char* name : {"selfsigned", "otherhost"}) {
        TlsEndpoint untrusted(certificates.Cert(name), certificates.Key(name));
        ASSERT_TRUE(Sdk::Init(m_stagingPath, untrusted.Url(), "device-1", false));
        Sdk::Track(name, PropertiesNode());
        EXPECT_FALSE(Sdk::Flush()) << name;
        EXPECT_FALSE(LastSendOk()) << name;
        Sdk::Shutdown();  // the refused record is staged
        // The peer is refused before any HTTP request is made, so the endpoint never counts one.
        EXPECT_EQ(untrusted.Requests(), 0u) << name;
    }

    TlsEndpoint trusted(certificates.Cert("loopback"), certificates.Key("loopback"));
    // Init picks up both staged records, and Flush sends them in the order they were staged.
    ASSERT_TRUE(Sdk::Init(m_stagingPath, trusted.Url(), "device-1", false));
    EXPECT_TRUE(Sdk::Flush());
    const auto records = trusted.Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_NE(records[0].find("\"selfsigned\""), std::string::npos);
    EXPECT_NE(records[1].find("\"otherhost\""), std::string::npos);
}

TEST(ResponseHeaders, LinesSplitAtTheFirstColon) {
    std::map<std::string, std::string> headers;
    // A line with no colon is stored whole as the key, with the value "present". A blank line adds
    // nothing.
    AddHeaderLine(headers, "HTTP/1.1 200 OK\r\n");
    // Split at the first colon only, so the URL keeps its own colons. The value loses its
    // surrounding spaces and its CRLF.
    AddHeaderLine(headers, "Location:  http://x:1/ \r\n");
    AddHeaderLine(headers, "\r\n");
    EXPECT_EQ(headers, (std::map<std::string, std::string>{{"HTTP/1.1 200 OK", "present"},
                                                           {"Location", "http://x:1/"}}));
}

}  // namespace
}  // namespace event_sdk::test
