// The client and the three downloaders against a server that misbehaves on purpose.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <iostream>
#include <map>
#include <thread>

#include <httplib.h>

#include "common/child_process.h"
#include "common/fault_server.h"
#include "common/loopback.h"
#include "common/signing.h"
#include "common/wait.h"
#include "download/CurlClient.h"
#include "download/FailureReason.h"
#include "download/ResumeStore.h"
#include "download/download_fixture.h"

namespace lexivar::test {
namespace {

using Codes = std::vector<int>;

class FaultDownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = ScratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }

    // Serves `size` test bytes under a folder named after their MD5 (or
    // `digest`), signed with the build's key.
    std::string ServePackage(std::uint64_t size, FaultRoute route = {}, std::string digest = {}) {
        auto bytes = std::make_shared<const std::string>(MakeTestBytes(size));
        m_md5 = Md5Hex(*bytes);
        m_body = bytes;
        route.body = bytes;
        const std::string path = PackagePathFor(digest.empty() ? m_md5 : digest);
        ServeSigned(path, route);
        m_packagePath = path;
        return m_server.Url(path);
    }

    void ServeSigned(const std::string& path, const FaultRoute& route) {
        m_server.Route(path, route);
        m_server.Route(path + ".sig", Serve(std::make_shared<const std::string>(SignatureFor(*route.body))));
    }

    fs::path Target() const { return m_dir / "package.exe"; }

    FaultServer m_server;
    fs::path m_dir;
    std::string m_md5;
    std::string m_packagePath;
    std::shared_ptr<const std::string> m_body;
};

TEST_F(FaultDownloadTest, ClientRefusesResourcesBelowOneMebibyte) {
    for (std::uint64_t size : {1048575ull, 1048576ull}) {
        const std::string url = ServePackage(size);
        CurlClient client(std::wstring(url.begin(), url.end()), Target().wstring(), nullptr);
        const int result = client.Start();
        const bool accepted = size >= 1048576;
        EXPECT_EQ(result, accepted ? 0 : CurlClient::kLengthRefused) << size;
        EXPECT_EQ(m_server.Requests("GET", m_packagePath).size(), accepted ? 1u : 0u) << size;
        EXPECT_EQ(fs::exists(Target()), accepted);
        EXPECT_FALSE(fs::exists(Target().string() + ".part"));
        if (accepted) {
            EXPECT_EQ(Md5OfFile(Target()), m_md5);
        }
        fs::remove(Target());
    }
}

// One attempt asks one HEAD: a 404 is learned, and the reason told to the
// download options' report, once.
TEST_F(FaultDownloadTest, NotFoundIsAskedAndReportedOnce) {
    std::vector<std::wstring> reasons;
    DownloadOptions options = FastOptions();
    options.reportFailureReason = [&](const std::wstring& reason) { reasons.push_back(reason); };
    m_server.Route("/software/364", Status(404));
    auto run = RunDownload(1, m_server.Url("/software/364"), Target(), options);
    EXPECT_EQ(run->recorder.Last().value, 404.0);
    EXPECT_EQ(reasons, std::vector<std::wstring>(1, L"1.获取文件大小的状态码为=404；"));
    EXPECT_EQ(m_server.Requests().size(), 1u);
}

TEST_F(FaultDownloadTest, ClientResumesFromTheSideFile) {
    const std::string url = ServePackage(3 << 20);
    const size_t already = 1 << 20;
    WriteFile(Target().string() + ".part", m_body->substr(0, already));
    struct Sink {
        std::vector<double> percents;
        static void Call(void* self, double, double, double percent) {
            static_cast<Sink*>(self)->percents.push_back(percent);
        }
    } sink;
    CurlClient client(std::wstring(url.begin(), url.end()), Target().wstring(), &sink, &Sink::Call);
    auto seconds = std::make_shared<std::int64_t>(0);
    client.SetClock([seconds] { return ++*seconds; });
    ASSERT_EQ(client.Start(), 0);
    auto gets = m_server.Requests("GET", m_packagePath);
    ASSERT_EQ(gets.size(), 1u);
    EXPECT_EQ(gets[0].range, "bytes=1048576-");
    EXPECT_EQ(Md5OfFile(Target()), m_md5);
    ASSERT_FALSE(sink.percents.empty());
    // The bytes already there count towards the percent from the start.
    EXPECT_GE(sink.percents.front(), 33.33);
    EXPECT_DOUBLE_EQ(sink.percents.back(), 100.0);
}

TEST_F(FaultDownloadTest, SingleStreamResumesAfterDrops) {
    const std::uint64_t size = 4 << 20;
    FaultRoute route;
    route.dropAt = {size * 4 / 10, size * 8 / 10};
    const std::string url = ServePackage(size, route);
    auto run = RunDownload(1, url, Target());
    EXPECT_EQ(run->recorder.Codes(), (Codes{1001, 1003}));
    EXPECT_EQ(run->recorder.Last().text, L"LibCurl");
    auto gets = m_server.Requests("GET", m_packagePath);
    ASSERT_EQ(gets.size(), 3u);
    EXPECT_EQ(gets[0].range, "");
    EXPECT_EQ(gets[1].range, "bytes=" + std::to_string(size * 4 / 10) + "-");
    EXPECT_EQ(gets[2].range, "bytes=" + std::to_string(size * 8 / 10) + "-");
    EXPECT_EQ(Md5OfFile(Target()), m_md5);
    EXPECT_FALSE(fs::exists(Target().string() + ".part"));
}

// A run that ends in the middle of a download (the window closed, the
// process told to end) keeps what it received; the next run asks only for the
// rest of that very version, and leaves nothing behind once it is complete.
TEST_F(FaultDownloadTest, SingleStreamResumesWhatAnEarlierRunKept) {
    const std::uint64_t size = 6 << 20, kept = size * 4 / 10;
    FaultRoute route;
    route.etag = "\"v1\"";
    route.stallAt = kept;
    route.stallFor = std::chrono::seconds(30);
    const std::string url = ServePackage(size, route);
    DownloadOptions options = FastOptions();
    fs::create_directories(m_dir / "temp");
    options.resumeFolder = resume_store::AreaIn((m_dir / "temp").wstring() + L"/");
    ASSERT_FALSE(options.resumeFolder.empty());
    const resume_store::Entry entry = resume_store::EntryFor(options.resumeFolder, Utils::ToWide(url, 65001));
    {
        EventRecorder recorder;
        auto first =
            CreateDownloader(1, recorder.Callback(), Utils::ToWide(url, 65001), Target().wstring(), options);
        first->Start();
        // Whole blocks reach the disk as they come; the last one when the run ends.
        ASSERT_TRUE(WaitUntil([&] {
            std::error_code error;
            return fs::file_size(entry.part, error) >= (std::uint64_t{2} << 20);
        }));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    std::error_code error;
    EXPECT_EQ(fs::file_size(entry.part, error), kept);
    EXPECT_EQ(fs::status(entry.part).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(resume_store::ReadKey(entry),
              (resume_store::Key{m_server.Url(m_packagePath), static_cast<std::int64_t>(size), "\"v1\""}));

    route.stallAt.reset();
    ServePackage(size, route);
    auto second = RunDownload(1, url, Target(), options);
    EXPECT_EQ(second->recorder.Codes(), (Codes{1001, 1003}));
    const auto gets = m_server.Requests("GET", m_packagePath);
    ASSERT_EQ(gets.size(), 2u);
    EXPECT_EQ(gets[1].range, "bytes=" + std::to_string(kept) + "-");
    EXPECT_EQ(gets[1].ifRange, "\"v1\"");
    EXPECT_EQ(Md5OfFile(Target()), m_md5);
    EXPECT_FALSE(fs::exists(entry.part));
    EXPECT_FALSE(fs::exists(entry.key));
}

// What an earlier run left that must not be resumed: a file that changed on
// the server, a part that is too long, damaged, a link or another account's,
// a key that is. Each ends verified, with the whole file fetched where the
// part could not be trusted, and leaves nothing in the resume folder.
TEST_F(FaultDownloadTest, KeptPartialsThatCannotBeResumed) {
    const std::uint64_t size = 3 << 20;
    const std::uint64_t prefix = 1 << 20;
    const fs::path area = m_dir / "temp" / "resume";
    const std::string body = MakeTestBytes(size);
    const fs::path outside = m_dir / "outside";
    constexpr uid_t kStranger = 54321;
    struct Case {
        const char* name;
        std::string headEtag;  // empty: the one the GET names
        std::function<void(const resume_store::Entry&, const resume_store::Key&)> prepare;
        std::vector<std::string> ranges;  // of the GETs, as sent
        Codes codes = {1001, 1003};
        bool root = false;
    };
    auto keep = [&](const resume_store::Entry& entry, const resume_store::Key& key, const std::string& part) {
        WriteFile(entry.part, part);
        ASSERT_TRUE(resume_store::WriteKey(entry, key));
    };
    const std::string from = "bytes=" + std::to_string(prefix) + "-";
    const std::vector<Case> cases = {
        {"changed on the server (other ETag)",
         "",
         [&](auto& e, auto key) {
             key.validator = "\"v0\"";
             keep(e, key, body.substr(0, prefix));
         },
         {""}},
        {"other length",
         "",
         [&](auto& e, auto key) {
             key.length += 1;
             keep(e, key, body.substr(0, prefix));
         },
         {""}},
        {"ETag changes between HEAD and GET",
         "\"v1-head\"",
         [&](auto& e, auto key) {
             key.validator = "\"v1-head\"";
             keep(e, key, body.substr(0, prefix));
         },
         {from, ""}},
        {"truncated",
         "",
         [&](auto& e, auto key) { keep(e, key, body.substr(0, 777777)); },
         {"bytes=777777-"}},
        {"larger than the whole", "", [&](auto& e, auto key) { keep(e, key, body + "tail"); }, {""}},
        {"as long as the whole", "", [&](auto& e, auto key) { keep(e, key, body); }, {""}},
        {"corrupt",
         "",
         [&](auto& e, auto key) {
             std::string part = body.substr(0, prefix);
             part[4242] ^= 0x20;
             keep(e, key, part);
         },
         {from, ""},
         {1001, 1006, 1005, 1001, 1003}},
        {"malformed key",
         "",
         [&](auto& e, auto) {
             WriteFile(e.part, body.substr(0, prefix));
             WriteFile(e.key, "lexivar-partial 1\naddress=x\nlength=-1\n");
         },
         {""}},
        {"key is a link",
         "",
         [&](auto& e, auto key) {
             WriteFile(e.part, body.substr(0, prefix));
             WriteFile(outside, resume_store::FormatKey(key));
             fs::create_symlink(outside, e.key);
         },
         {""}},
        {"part is a link",
         "",
         [&](auto& e, auto key) {
             keep(e, key, "");
             fs::remove(e.part);
             WriteFile(outside, body.substr(0, prefix));
             fs::create_symlink(outside, e.part);
         },
         {""}},
        {"part of another account",
         "",
         [&](auto& e, auto key) {
             keep(e, key, body.substr(0, prefix));
             ASSERT_EQ(chown(e.part.c_str(), kStranger, kStranger), 0);
         },
         {""},
         {1001, 1003},
         true},
        {"key of another account",
         "",
         [&](auto& e, auto key) {
             keep(e, key, body.substr(0, prefix));
             ASSERT_EQ(chown(e.key.c_str(), kStranger, kStranger), 0);
         },
         {""},
         {1001, 1003},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.root && geteuid() != 0) continue;
        fs::remove_all(m_dir / "temp");
        fs::create_directories(m_dir / "temp");
        fs::remove(outside);
        DownloadOptions options = FastOptions();
        options.resumeFolder = resume_store::AreaIn((m_dir / "temp").wstring() + L"/");
        ASSERT_EQ(options.resumeFolder, area.string() + "/");
        FaultRoute route;
        route.etag = "\"v1\"";
        route.headEtag = c.headEtag;
        const std::string url = ServePackage(size, route);
        const resume_store::Entry entry =
            resume_store::EntryFor(options.resumeFolder, Utils::ToWide(url, 65001));
        c.prepare(entry, {m_server.Url(m_packagePath), static_cast<std::int64_t>(size), "\"v1\""});
        const size_t before = m_server.Requests("GET", m_packagePath).size();
        auto run = RunDownload(1, url, Target(), options);
        EXPECT_EQ(run->recorder.Codes(), c.codes);
        const auto gets = m_server.Requests("GET", m_packagePath);
        std::vector<std::string> ranges;
        for (size_t i = before; i < gets.size(); ++i) ranges.push_back(gets[i].range);
        EXPECT_EQ(ranges, c.ranges);
        EXPECT_EQ(Md5OfFile(Target()), m_md5);
        EXPECT_TRUE(fs::is_empty(area));
        // What a link pointed at is never written.
        if (fs::exists(outside)) {
            EXPECT_LE(fs::file_size(outside), prefix);
        }
        run.reset();
        fs::remove(Target());
    }
}

struct DigestCase {
    const char* name;
    bool upperDigest;
    bool noDigest;
    int corruptTimes;
    bool behindRedirect;  // the digest is in the address the first one redirects to
    Codes codes;
};

// Every downloader checks the digest that the final address names; the system
// service says nothing when the address names none.
TEST_F(FaultDownloadTest, DigestChecksOfEveryDownloader) {
    const std::vector<DigestCase> cases = {
        {"matching digest", false, false, 0, false, {1001, 1003}},
        {"uppercase digest", true, false, 0, false, {1001, 1006, 1005, 1001, 1006, 1004}},
        {"uppercase digest behind a redirect", true, false, 0, true, {1001, 1006, 1005, 1001, 1006, 1004}},
        {"no digest in the address", false, true, 0, false, {1001, 1006, 1003}},
        {"wrong bytes once", false, false, 1, false, {1001, 1006, 1005, 1001, 1003}},
    };
    const std::uint64_t size = 1 << 20;
    const std::string md5 = Md5Hex(MakeTestBytes(size));
    for (int type : {1, 2, 3}) {
        for (const DigestCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " type " + std::to_string(type));
            FaultRoute route;
            if (c.corruptTimes) {
                route.corruptAt = size / 2;
                route.corruptTimes = c.corruptTimes;
            }
            std::string url;
            if (c.noDigest) {
                url = ServePackage(size, route);
                route.body = m_body;
                ServeSigned("/files/setup.exe", route);
                url = m_server.Url("/files/setup.exe");
            } else {
                url = ServePackage(size, route, c.upperDigest ? Upper(md5) : md5);
            }
            if (c.behindRedirect) {
                m_server.Route("/software/364", Redirect(m_server.Url(m_packagePath)));
                url = m_server.Url("/software/364");
            }
            Codes expected = c.codes;
            if (type == 2 && c.noDigest) expected = {1001, 1003};
            auto run = RunDownload(type, url, Target());
            EXPECT_EQ(run->recorder.Codes(), expected);
            const bool success = expected.back() == DL_CODE_SUCCESS;
            EXPECT_EQ(fs::exists(Target()), success);
            if (success) {
                EXPECT_EQ(Md5OfFile(Target()), m_md5);
            }
            for (const Event& e : run->recorder.Events()) {
                if (e.code != DL_CODE_MESSAGE) continue;
                const std::wstring prefix = type == 3   ? L"mtcurl"
                                            : type == 2 ? L"URLDownloadToFile"
                                                        : L"curl";
                EXPECT_EQ(e.text, prefix + (c.noDigest ? L"获取url-md5失败" : L"文件md5校验失败"));
            }
            run.reset();
            fs::remove(Target());
        }
    }
}

// A server that goes silent in the middle of the body, or before it answers a
// HEAD, is left after the stall bound. The single-stream and two-part
// downloaders resume where the file ends, the system service starts over; a
// HEAD is asked again, by the two-part downloader too.
TEST_F(FaultDownloadTest, StalledRequestsEndWithinTheBound) {
    struct StallCase {
        const char* what;
        int type;
        bool head;
        Codes codes;
        std::vector<std::string> ranges;  // of the GETs, in order
    };
    const std::uint64_t size = 2 << 20;
    const std::vector<StallCase> cases = {
        {"body, single stream", 1, false, {1001, 1003}, {"", "bytes=262144-"}},
        {"body, two-part", 3, false, {1001, 1003}, {"bytes=0-2097151", "bytes=262144-2097151"}},
        {"body, system service", 2, false, {1001, 1003}, {"", ""}},
        {"HEAD, single stream", 1, true, {1001, 1003}, {""}},
        {"HEAD, two-part", 3, true, {1001, 1003}, {"bytes=0-2097151"}},
    };
    DownloadOptions options = FastOptions();
    options.stallBound = std::chrono::seconds(1);
    for (const StallCase& c : cases) {
        SCOPED_TRACE(c.what);
        FaultRoute route;
        if (c.head)
            route.stallHeads = 1;
        else
            route.stallAt = 256 << 10;
        route.stallFor = std::chrono::seconds(60);
        const std::string url = ServePackage(size, route);
        const size_t earlier = m_server.Requests("GET", m_packagePath).size();
        auto run = RunDownload(c.type, url, Target(), options);
        EXPECT_EQ(run->recorder.Codes(), c.codes);
        std::vector<std::string> ranges;
        for (const SeenRequest& r : m_server.Requests("GET", m_packagePath)) ranges.push_back(r.range);
        EXPECT_EQ(
            std::vector<std::string>(ranges.begin() + static_cast<std::ptrdiff_t>(earlier), ranges.end()),
            c.ranges);
        if (c.codes.back() == DL_CODE_SUCCESS) {
            EXPECT_EQ(Md5OfFile(Target()), m_md5);
        }
        run.reset();
        fs::remove(Target());
    }
}

// The two-part downloader's address lookup is retried like its ranges' requests:
// one HEAD answered with a server error costs a retry, not the download.
TEST_F(FaultDownloadTest, FirstHeadAnsweredWithAnErrorIsRetried) {
    for (int type : {1, 3}) {
        for (int status : {500, 503}) {
            SCOPED_TRACE("type " + std::to_string(type) + " HEAD answered " + std::to_string(status));
            FaultRoute route;
            route.failHeads = 1;
            route.failStatus = status;
            const std::string url = ServePackage(2 << 20, route);
            const size_t heads = m_server.Requests("HEAD", m_packagePath).size();
            const size_t gets = m_server.Requests("GET", m_packagePath).size();
            auto run = RunDownload(type, url, Target());
            EXPECT_EQ(run->recorder.Codes(), (Codes{1001, 1003}));
            EXPECT_EQ(Md5OfFile(Target()), m_md5);
            EXPECT_GE(m_server.Requests("HEAD", m_packagePath).size(), heads + 2);
            EXPECT_EQ(m_server.Requests("GET", m_packagePath).size(), gets + 1);
            run.reset();
            fs::remove(Target());
        }
    }
}

// A lookup that keeps failing spends the budget of 12 at 2 a failure (seven
// HEAD requests) and then ends the run with (1004, 0.0): the network box, no
// whole-run retry.
TEST_F(FaultDownloadTest, TwoPartAddressLookupThatKeepsFailingEndsAfterItsBudget) {
    FaultRoute route;
    route.failHeads = 1000;
    route.failStatus = 503;
    const std::string url = ServePackage(2 << 20, route);
    auto run = RunDownload(3, url, Target());
    EXPECT_EQ(run->recorder.Codes(), (Codes{1001, 1004}));
    EXPECT_EQ(run->recorder.Last().value, 0.0);
    EXPECT_EQ(run->recorder.Last().text, L"LibCurl");
    EXPECT_EQ(m_server.Requests("HEAD", m_packagePath).size(), 7u);
    EXPECT_TRUE(m_server.Requests("GET", m_packagePath).empty());
    EXPECT_FALSE(fs::exists(Target()));
}

// The lookup's failures come off the budget the range then goes on with: two
// failed HEAD requests leave 8 points, so the range gets five attempts where a
// fresh budget gives seven.
TEST_F(FaultDownloadTest, TwoPartRangeGoesOnWithWhatTheLookupLeft) {
    FaultRoute route;
    route.failHeads = 2;
    route.failStatus = 500;
    route.failTimes = 1000;
    const std::string url = ServePackage(2 << 20, route);
    EventRecorder recorder;
    auto downloader = CreateDownloader(3, recorder.Callback(), Utils::ToWide(url, 65001), Target().wstring(),
                                       FastOptions());
    downloader->Start();
    ASSERT_TRUE(recorder.WaitForEnd(std::chrono::seconds(60)));
    downloader.reset();
    EXPECT_EQ(recorder.Codes(), (Codes{1001, 1005}));
    EXPECT_EQ(m_server.Requests("HEAD", m_packagePath).size(), 3u);
    EXPECT_EQ(m_server.Requests("GET", m_packagePath).size(), 5u);
}

// Answers that no retry changes end the download after the one request that
// got them, with the status as the failure's value (the window's own message);
// for the system-style downloader too, which asks no HEAD.
TEST_F(FaultDownloadTest, PermanentAnswersEndAfterOneRequest) {
    for (int type : {1, 2, 3}) {
        for (int status : {400, 401, 403, 404, 410}) {
            for (bool onGet : {false, true}) {
                if (onGet && type == 2) continue;  // its only request is the GET
                SCOPED_TRACE("type " + std::to_string(type) + " HTTP " + std::to_string(status) +
                             (onGet ? " on the GET" : ""));
                FaultRoute route;
                if (onGet) {
                    route.failTimes = 1000;
                    route.failStatus = status;
                } else {
                    route.status = status;
                }
                const std::string url = ServePackage(2 << 20, route);
                const size_t before = m_server.Requests().size();
                auto run = RunDownload(type, url, Target());
                EXPECT_EQ(run->recorder.Codes(), (Codes{1001, 1004}));
                EXPECT_EQ(run->recorder.Last().value, static_cast<double>(status));
                // HEAD and GET when the HEAD was answered well, else the one request.
                EXPECT_EQ(m_server.Requests().size() - before, onGet ? 2u : 1u);
                EXPECT_FALSE(fs::exists(Target()));
            }
        }
    }
}

// A busy server's Retry-After is waited for, in seconds or as a date, up to
// the cap; values that are not one are ignored. The window hears when the next
// attempt comes (1007). Waits have no jitter here (a base of 0).
TEST_F(FaultDownloadTest, RetryAfterIsHonouredUpToTheCap) {
    struct Case {
        int type;
        bool onGet;
        std::string value;
        double minSeconds, maxSeconds;  // of the gap between the two requests
    };
    const std::vector<Case> cases = {
        {1, false, "3", 3.0, 4.5},
        {1, true, "3", 3.0, 4.5},
        {2, true, "3", 3.0, 4.5},
        {3, false, "3", 3.0, 4.5},
        {3, true, "3", 3.0, 4.5},
        {1, false, "99999999999999999999", 2.0, 3.5},  // capped at 2 s here
        {1, false, "-3", 0.0, 1.0},
        {1, false, "soon", 0.0, 1.0},
        {1, false, "Sun, 06 Nov 1994 08:49:37 GMT", 0.0, 1.0},  // long past
    };
    DownloadOptions options = FastOptions();
    options.retry.retryAfterCap = std::chrono::seconds(2);
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + (c.onGet ? " GET " : " HEAD ") + c.value);
        FaultRoute route;
        (c.onGet ? route.failTimes : route.failHeads) = 1;
        route.failStatus = 503;
        route.retryAfter = c.value;
        DownloadOptions caseOptions = options;
        if (c.value == "3") caseOptions.retry.retryAfterCap = std::chrono::seconds(120);
        const std::string url = ServePackage(2 << 20, route);
        const size_t before = m_server.Requests(c.onGet ? "GET" : "HEAD", m_packagePath).size();
        auto run = RunDownload(c.type, url, Target(), caseOptions);
        EXPECT_EQ(run->recorder.Codes(), (Codes{1001, 1003}));
        const auto requests = m_server.Requests(c.onGet ? "GET" : "HEAD", m_packagePath);
        ASSERT_GE(requests.size(), before + 2);
        const double gap =
            std::chrono::duration<double>(requests[before + 1].at - requests[before].at).count();
        EXPECT_GE(gap, c.minSeconds);
        EXPECT_LT(gap, c.maxSeconds);
        std::vector<double> waits;
        for (const Event& e : run->recorder.Events())
            if (e.code == DL_CODE_WAITING) waits.push_back(e.value);
        ASSERT_EQ(waits.size(), 1u);
        EXPECT_GE(waits[0], c.minSeconds);
        EXPECT_LT(waits[0], c.maxSeconds);
        run.reset();
        fs::remove(Target());
    }
}

// A server that announces 2 MiB and then streams without end: the
// single-stream downloader stops at the announced length, the system-style one
// (which asks no HEAD and so learns no length) at its limit for unannounced
// lengths, and both fail through their retry budget with nothing left on disk.
// The two-part downloader keeps only its range of any answer; here that range
// is the package itself.
TEST_F(FaultDownloadTest, EndlessBodyIsCutAtItsLength) {
    const std::uint64_t announced = 2 << 20;
    DownloadOptions options = FastOptions();
    options.unannouncedLengthLimit = 3 << 20;
    for (int type : {1, 2, 3}) {
        SCOPED_TRACE(type);
        FaultRoute route;
        route.endless = true;
        const std::string url = ServePackage(announced, route);
        const std::uint64_t sentBefore = m_server.EndlessBytes();
        std::atomic<bool> done{false};
        std::atomic<std::uintmax_t> mostOnDisk{0};
        std::thread watcher([&] {
            while (!done.load()) {
                std::uintmax_t total = 0;
                std::error_code error;
                // A file deleted between the listing and the look at its size
                // counts nothing (its size would read as the largest number).
                for (const auto& entry : fs::directory_iterator(m_dir, error))
                    if (entry.is_regular_file(error))
                        if (const std::uintmax_t size = entry.file_size(error); !error) total += size;
                mostOnDisk = std::max<std::uintmax_t>(mostOnDisk.load(), total);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        auto run = RunDownload(type, url, Target(), options);
        done = true;
        watcher.join();
        EXPECT_EQ(run->recorder.Last().code, type == 3 ? DL_CODE_SUCCESS : DL_CODE_FAIL);
        const std::uint64_t limit =
            type == 2 ? static_cast<std::uint64_t>(options.unannouncedLengthLimit) : announced;
        EXPECT_LE(mostOnDisk.load(), limit);
        // Each attempt stopped reading at the limit (the sockets' buffers take
        // a few MiB more), and there were only a few attempts.
        EXPECT_LT(m_server.EndlessBytes() - sentBefore, std::uint64_t{100} << 20);
        EXPECT_EQ(fs::exists(Target()), type == 3);
        if (type == 1) {
            EXPECT_EQ(run->recorder.Last().value, static_cast<double>(CurlClient::kTooLong));
            EXPECT_FALSE(fs::exists(Target().string() + ".part"));
        }
        run.reset();
        fs::remove(Target());
    }
}

// A server that is down for the first request (a refused connection): every
// downloader tries again within its budget and gets the package once the
// server is up, the two-part one too.
TEST_F(FaultDownloadTest, FirstConnectionRefusedIsRetried) {
    const std::chrono::milliseconds pause(1500);
    const auto bytes = std::make_shared<const std::string>(MakeTestBytes(2 << 20));
    const std::string path = PackagePathFor(Md5Hex(*bytes));
    for (int type : {1, 2, 3}) {
        SCOPED_TRACE(type);
        auto down = std::make_unique<SilentPort>(false);  // bound, not listening: refuses
        const int port = down->Port();
        ASSERT_NE(port, 0);
        DownloadOptions options = FastOptions();
        // The longest wait the first retry may draw.
        options.retry.base = pause;
        options.random = [] { return 1.0; };
        EventRecorder recorder;
        const std::string url = "http://127.0.0.1:" + std::to_string(port) + path;
        auto downloader = CreateDownloader(type, recorder.Callback(), Utils::ToWide(url, 65001),
                                           Target().wstring(), options);
        recorder.RestartOnRetry(downloader.get());
        const auto started = std::chrono::steady_clock::now();
        downloader->Start();
        ASSERT_TRUE(recorder.WaitForCode(DL_CODE_START));
        // The first request meets the refusing port at once; the server comes
        // up in the pause after it.
        std::this_thread::sleep_for(pause / 3);
        down.reset();
        FaultServer server(port);
        ASSERT_EQ(server.Port(), port);
        server.Route(path, Serve(bytes));
        server.Route(path + ".sig", Serve(std::make_shared<const std::string>(SignatureFor(*bytes))));
        ASSERT_TRUE(recorder.WaitForEnd(std::chrono::seconds(60)));
        const auto elapsed = std::chrono::steady_clock::now() - started;
        downloader.reset();
        EXPECT_EQ(recorder.Codes(), (Codes{1001, 1003}));
        EXPECT_EQ(Md5OfFile(Target()), Md5Hex(*bytes));
        // The request that succeeded came after a pause, so after a refusal.
        EXPECT_GE(elapsed, pause);
        EXPECT_EQ(server.Requests("HEAD", path).size(), type == 2 ? 0u : 1u);
        EXPECT_EQ(server.Requests("GET", path).size(), 1u);
        fs::remove(Target());
    }
}

// The stall rule at its edge, with a window of 3 s and the product's minimum
// of 1 KiB: a body that comes in pieces 2.1 s apart (so that some windows hold
// one piece only) is kept while each piece is the minimum, and abandoned as a
// timeout when each is a byte short; the retry then fetches the rest.
TEST_F(FaultDownloadTest, StallRuleKeepsADripAtItsEdgeAndAbandonsOneBelow) {
    DownloadOptions options = FastOptions();
    options.stallBound = std::chrono::seconds(3);
    const std::chrono::milliseconds every(2100);
    const int pieces = 3;
    const std::uint64_t size = 2 << 20;
    for (int type : {1, 2, 3}) {
        for (bool atEdge : {true, false}) {
            SCOPED_TRACE(std::string(atEdge ? "at the edge" : "below it") + ", type " + std::to_string(type));
            FaultRoute route;
            route.dripAt = 256 << 10;
            route.dripBytes = static_cast<std::uint64_t>(options.stallMinimumBytes - (atEdge ? 0 : 1));
            route.dripPieces = pieces;
            route.dripEvery = every;
            const std::string url = ServePackage(size, route);
            const size_t earlier = m_server.Requests("GET", m_packagePath).size();
            const auto started = std::chrono::steady_clock::now();
            auto run = RunDownload(type, url, Target(), options);
            const auto elapsed = std::chrono::steady_clock::now() - started;
            EXPECT_EQ(run->recorder.Codes(), (Codes{1001, 1003}));
            EXPECT_EQ(Md5OfFile(Target()), m_md5);
            const size_t gets = m_server.Requests("GET", m_packagePath).size() - earlier;
            if (atEdge) {
                EXPECT_EQ(gets, 1u);
                EXPECT_GE(elapsed, every * pieces);
            } else {
                EXPECT_EQ(gets, 2u);
                // Abandoned after one window, before the drip was over.
                EXPECT_LT(elapsed, every * pieces);
            }
            run.reset();
            fs::remove(Target());
        }
    }
}

// The system-style downloader runs again on every start after a finished run,
// as the user's retry after its failure needs.
TEST_F(FaultDownloadTest, SystemDownloaderRunsAgainAfterAFailedRun) {
    FaultRoute route;
    route.failTimes = 3;
    const std::string url = ServePackage(2 << 20, route);
    EventRecorder recorder;
    auto downloader = CreateDownloader(2, recorder.Callback(), Utils::ToWide(url, 65001), Target().wstring(),
                                       FastOptions());
    downloader->Start();
    ASSERT_TRUE(recorder.WaitForCode(DL_CODE_FAIL));
    downloader->Start();
    ASSERT_TRUE(recorder.WaitForCode(DL_CODE_SUCCESS));
    downloader.reset();
    EXPECT_EQ(recorder.Codes(), (Codes{1001, 1004, 1001, 1003}));
    EXPECT_EQ(m_server.Requests("GET", m_packagePath).size(), 4u);
    EXPECT_EQ(Md5OfFile(Target()), m_md5);
}

// After its final failure the two-part downloader leaves no part files behind,
// even when progress had made them worth keeping for its one retry.
TEST_F(FaultDownloadTest, MultiPartLeavesNoPartsAfterItsFinalFailure) {
    const std::uint64_t size = 24 << 20;
    FaultRoute route;
    route.dropAt = {4 << 20, size / 2 + (4 << 20)};
    route.failTimes = 1000;
    const std::string url = ServePackage(size, route);
    auto run = RunDownload(3, url, Target(), FastOptions(true));
    EXPECT_EQ(run->recorder.Codes(), (Codes{1001, 1005, 1001, 1004}));
    EXPECT_FALSE(run->recorder.Progress().empty());
    EXPECT_FALSE(fs::exists(Target()));
    EXPECT_FALSE(fs::exists(Target().string() + "_0"));
    EXPECT_FALSE(fs::exists(Target().string() + "_1"));
}

TEST_F(FaultDownloadTest, MultiPartSplitsIntoRanges) {
    struct SplitCase {
        std::uint64_t size;
        std::vector<std::string> ranges;
    };
    const std::vector<SplitCase> cases = {
        {20971519, {"bytes=0-20971518"}},
        {20971521, {"bytes=0-10485759", "bytes=10485760-20971520"}},
    };
    for (const SplitCase& c : cases) {
        const std::string url = ServePackage(c.size);
        auto run = RunDownload(3, url, Target());
        EXPECT_EQ(run->recorder.Codes(), (Codes{1001, 1003}));
        std::vector<std::string> ranges;
        for (const SeenRequest& r : m_server.Requests("GET", m_packagePath)) ranges.push_back(r.range);
        std::sort(ranges.begin(), ranges.end());
        EXPECT_EQ(ranges, c.ranges) << c.size;
        EXPECT_EQ(Md5OfFile(Target()), m_md5);
        EXPECT_FALSE(fs::exists(Target().string() + "_0"));
        EXPECT_FALSE(fs::exists(Target().string() + "_1"));
        run.reset();
        fs::remove(Target());
    }
}

// Both parts drop once, then fail until their budgets are spent: the run asks for
// a retry, and the second run resumes each part where its file ends.
TEST_F(FaultDownloadTest, MultiPartResumesPartsAfterRetry) {
    const std::uint64_t size = 24 << 20;
    const std::uint64_t half = size / 2;
    FaultRoute route;
    route.dropAt = {4 << 20, half + (4 << 20)};
    route.failTimes = 14;  // seven failed attempts for each part use up its budget
    const std::string url = ServePackage(size, route);
    auto run = RunDownload(3, url, Target(), FastOptions(true));
    const Codes codes = run->recorder.Codes();
    EXPECT_EQ(codes, (Codes{1001, 1005, 1001, 1003}));
    for (const Event& e : run->recorder.Events())
        if (e.code == DL_CODE_RETRY) {
            EXPECT_EQ(e.value, 22.0);
        }
    EXPECT_FALSE(run->recorder.Progress().empty());
    std::map<std::string, int> ranges;
    for (const SeenRequest& r : m_server.Requests("GET", m_packagePath)) ++ranges[r.range];
    // Each part began once from its start; the second run resumed both where their files ended.
    EXPECT_EQ(ranges["bytes=0-12582911"], 1);
    EXPECT_EQ(ranges["bytes=12582912-25165823"], 1);
    EXPECT_EQ(ranges["bytes=4194304-12582911"], 8);  // seven failures, then the resumed run
    EXPECT_EQ(ranges["bytes=16777216-25165823"], 8);
    EXPECT_EQ(Md5OfFile(Target()), m_md5);
}

// With no thread to spare beyond the downloader's own, the parts and the
// digest are done on that one: the download still ends with the package.
TEST_F(FaultDownloadTest, DownloadsNeedNoThreadBeyondTheirOwn) {
    const std::string url = ServePackage(21 << 20);  // two parts for the two-part downloader
    fs::permissions(m_dir, fs::perms::all);          // the limited user writes the package here
    for (int type : {1, 2, 3}) {
        SCOPED_TRACE(type);
        const int result = RunWithThreadLimit(1, [&] {
            EventRecorder recorder;
            auto downloader = CreateDownloader(type, recorder.Callback(), Utils::ToWide(url, 65001),
                                               Target().wstring(), FastOptions());
            downloader->Start();
            const bool ended = recorder.WaitForEnd(std::chrono::seconds(50));
            downloader.reset();
            for (int code : recorder.Codes()) std::cerr << code << " ";
            return ended && recorder.Codes() == Codes{1001, 1003} && Md5OfFile(Target()) == m_md5 ? 0 : 1;
        });
        if (result == kNoThreadLimit) GTEST_SKIP() << "threads cannot be held back here";
        EXPECT_EQ(result, 0);
        fs::remove(Target());
    }
}

TEST_F(FaultDownloadTest, ServerThatIgnoresRangesStillYieldsTheFile) {
    for (int type : {1, 3}) {
        SCOPED_TRACE(type);
        const std::uint64_t size = 21 << 20;
        FaultRoute route;
        route.ignoreRange = true;
        route.dropAt = {size * 4 / 10};
        const std::string url = ServePackage(size, route);
        auto run = RunDownload(type, url, Target());
        EXPECT_EQ(run->recorder.Codes(), (Codes{1001, 1003}));
        EXPECT_EQ(Md5OfFile(Target()), m_md5);
        run.reset();
        fs::remove(Target());
    }
}

// Whatever goes wrong, a run ends in exactly one final event, and the target
// never holds anything but the complete package.
TEST_F(FaultDownloadTest, BadInputEndsInOneFinalEvent) {
    const std::uint64_t size = 2 << 20;
    struct BadCase {
        const char* name;
        std::function<std::string()> url;
        fs::path target;
    };
    auto lyingLength = [&](std::uint64_t claimed) {
        FaultRoute route;
        route.headLength = claimed;
        return ServePackage(size, route);
    };
    m_server.Route("/loop/a", Redirect("/loop/b"));
    m_server.Route("/loop/b", Redirect("/loop/a"));
    WriteFile(m_dir / "plain-file", "x");
    const std::vector<BadCase> cases = {
        {"redirect loop", [&] { return m_server.Url("/loop/a"); }, Target()},
        {"length claimed larger", [&] { return lyingLength(size + (1 << 20)); }, Target()},
        {"length claimed smaller", [&] { return lyingLength(size - (1 << 20)); }, Target()},
        {"empty body",
         [&] {
             m_server.Route("/empty/setup.exe", Serve(std::make_shared<const std::string>()));
             return m_server.Url("/empty/setup.exe");
         },
         Target()},
        {"unwritable path", [&] { return ServePackage(size); }, m_dir / "plain-file" / "package.exe"},
        {"blanks and non-ASCII", [&] { return m_server.Url("/dir with space/\xC3\xA9.exe"); }, Target()},
        {"target is a folder", [&] { return ServePackage(size); }, m_dir / "folder"},
    };
    fs::create_directories(m_dir / "folder" / "inside");
    for (int type : {1, 2, 3}) {
        for (const BadCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " type " + std::to_string(type));
            auto run = RunDownload(type, c.url(), c.target);
            const Codes codes = run->recorder.Codes();
            ASSERT_FALSE(codes.empty());
            std::string trace;
            for (const Event& e : run->recorder.Events())
                if (e.code != DL_CODE_PROGRESS)
                    trace += std::to_string(e.code) + "/" + std::to_string(e.value) + " ";
            SCOPED_TRACE(trace);
            const int final = codes.back();
            EXPECT_TRUE(final == DL_CODE_SUCCESS || final == DL_CODE_FAIL) << final;
            EXPECT_EQ(std::count(codes.begin(), codes.end(), final), 1);
            if (final == DL_CODE_SUCCESS) {
                // The system service takes an empty body for a complete one; it checks nothing.
                const bool emptyBody = std::string(c.name) == "empty body";
                EXPECT_EQ(Md5OfFile(c.target), emptyBody && type == 2 ? Md5Hex("") : m_md5);
            } else {
                EXPECT_FALSE(fs::is_regular_file(c.target));
            }
            run.reset();
            fs::remove(Target());
        }
    }
}

// Destroying a downloader in the middle of a transfer must end its threads
// promptly and send nothing more.
TEST_F(FaultDownloadTest, DestroyingARunningDownloaderIsSafe) {
    for (int type : {1, 2, 3}) {
        SCOPED_TRACE(type);
        FaultRoute route;
        route.stallAt = 1 << 20;
        route.stallFor = std::chrono::seconds(30);
        const std::string url = ServePackage(4 << 20, route);
        EventRecorder recorder;
        auto downloader = CreateDownloader(type, recorder.Callback(), std::wstring(url.begin(), url.end()),
                                           Target().wstring(), FastOptions());
        downloader->Start();
        for (int i = 0; i < 500 && m_server.Requests("GET", m_packagePath).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const size_t before = recorder.Events().size();
        const auto started = std::chrono::steady_clock::now();
        downloader.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
        // Progress already on its way may still arrive; an end of the run may not.
        const std::vector<Event> events = recorder.Events();
        for (size_t i = before; i < events.size(); ++i) EXPECT_EQ(events[i].code, DL_CODE_PROGRESS);
        EXPECT_FALSE(fs::exists(Target()));
    }
    // One that was never started has a waiting worker that must end too.
    EventRecorder recorder;
    auto idle = CreateDownloader(2, recorder.Callback(), L"http://127.0.0.1:1/x", Target().wstring());
    idle.reset();
    EXPECT_TRUE(recorder.Events().empty());
}

// The package runs with the user's rights: a server whose certificate cannot be
// verified gets no download from either libcurl downloader.
TEST_F(FaultDownloadTest, CurlDownloadersVerifyTlsPeers) {
    const std::string cert = (m_dir / "cert.pem").string();
    const std::string key = (m_dir / "key.pem").string();
    ProcessResult made = RunProcess({"/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes",
                                     "-keyout", key, "-out", cert, "-days", "1", "-subj", "/CN=127.0.0.1"});
    ASSERT_EQ(made.exitCode, 0);
    httplib::SSLServer server(cert.c_str(), key.c_str());
    std::atomic<int> gets{0};
    const std::string body = MakeTestBytes(2 << 20);
    server.Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
        if (req.method == "GET") ++gets;
        res.set_content(body, "application/octet-stream");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    const std::string url = "https://127.0.0.1:" + std::to_string(port) + PackagePathFor(Md5Hex(body));
    for (int type : {1, 3}) {
        auto run = RunDownload(type, url, Target());
        EXPECT_EQ(run->recorder.Last().code, DL_CODE_FAIL) << type;
        EXPECT_FALSE(fs::exists(Target()));
    }
    EXPECT_EQ(gets.load(), 0);
    server.stop();
    thread.join();
}

// A disk that fills during the download: every downloader stops after the one
// request that met it (another would meet the same disk), says so with the
// package's length (1006) right before its failure, fails with a write
// failure, and leaves none of its files behind. The disk is a small tmpfs in a
// copy of the test with a mount namespace of its own.
TEST_F(FaultDownloadTest, FullDiskEndsTheDownloadAtOnce) {
    constexpr std::uint64_t kSize = 4 << 20;
    const std::string url = ServePackage(kSize);
    for (int type : {1, 2, 3}) {
        SCOPED_TRACE("type " + std::to_string(type));
        const fs::path disk = m_dir / ("disk" + std::to_string(type));
        const fs::path report = m_dir / ("report" + std::to_string(type));
        fs::create_directories(disk);
        const size_t before = m_server.Requests("GET", m_packagePath).size();
        const int code = RunWithSmallDisk(disk.string(), 2 << 20, [&] {
            std::string line;
            {
                auto run = RunDownload(type, url, disk / "package.exe");
                for (const Event& e : run->recorder.Events())
                    line += std::to_string(e.code) + ":" + std::to_string(static_cast<long long>(e.value)) +
                            ":" + (download_report::IsWriteFailureMessage(e.text) ? "w" : "") + " ";
            }
            line += "left=" +
                    std::to_string(std::distance(fs::directory_iterator(disk), fs::directory_iterator()));
            WriteFile(report, line);
            return 0;
        });
        if (code == kNoPrivateTmp)
            GTEST_SKIP() << "no tmpfs can be mounted here (not root, no namespaces, or a TSan build)";
        ASSERT_EQ(code, 0);
        const std::string seen = ReadFile(report);
        // Progress may come first; the end is always the same.
        const std::string end = "1006:" + std::to_string(kSize) + ":w 1004:";
        EXPECT_NE(seen.find(end), std::string::npos) << seen;
        EXPECT_EQ(seen.find("1005"), std::string::npos) << "retried: " << seen;
        const size_t at = seen.find(end) + end.size();
        EXPECT_TRUE(download_report::IsWriteFailure(std::stod(seen.substr(at, seen.find(':', at) - at))))
            << seen;
        EXPECT_NE(seen.find("left=0"), std::string::npos) << seen;
        EXPECT_EQ(m_server.Requests("GET", m_packagePath).size() - before, 1u);
    }
}

}  // namespace
}  // namespace lexivar::test
