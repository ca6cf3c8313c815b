// The shared test servers must themselves behave as promised, or every test
// built on them proves nothing.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include "common/child_process.h"
#include "common/fault_server.h"
#include "common/nginx_server.h"
#include "common/test_files.h"

namespace lexivar::test {
namespace {
namespace fs = std::filesystem;

// Holds what one transfer ended with: curl's result code, the HTTP status, the body, and the URL
// last requested after any redirects.
struct Fetched {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body;
    std::string effectiveUrl;
};

// curl's write callback. It appends each piece to the std::string given as WRITEDATA and returns
// the full count, since a smaller return makes curl abort the transfer.
size_t Append(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

Fetched Fetch(const std::string& url, const std::string& range = {}, bool follow = false) {
    Fetched f;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Append);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &f.body);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L);
    // `range` uses curl's range form, such as 1000-. curl sends it as bytes=1000-, which the /drop
    // test checks.
    if (!range.empty()) curl_easy_setopt(curl, CURLOPT_RANGE, range.c_str());
    f.code = curl_easy_perform(curl);
    // Status and effective URL are read even after a failed transfer, so a transfer cut short
    // still returns its status and the bytes that arrived.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &f.status);
    char* effective = nullptr;
    curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective);
    if (effective) f.effectiveUrl = effective;
    curl_easy_cleanup(curl);
    return f;
}

TEST(NginxServerTest, ServesStagedPackageBehindRedirect) {
    fs::path dir = ScratchDir("nginx-support");
    StagedPackage package = StagePackage(dir / "www", 300000);
    // The root is www, the work folder is nginx, and the package route redirects to the staged
    // file. Following the redirect must end at that file's own URL, with its MD5.
    NginxServer nginx({dir / "www", dir / "nginx", {{kPackageRoute, package.path}}});

    Fetched f = Fetch(nginx.Url(kPackageRoute), {}, true);
    EXPECT_EQ(f.code, CURLE_OK);
    EXPECT_EQ(f.status, 200);
    EXPECT_EQ(Md5Hex(f.body), package.md5);
    EXPECT_EQ(f.effectiveUrl, nginx.Url(package.path));
}

TEST(FaultServerTest, FaultsHitTheRequestsTheyAreMeantFor) {
    FaultServer server;
    auto body = std::make_shared<const std::string>(MakeTestBytes(200000));
    FaultRoute dropping = Serve(body);
    // Each GET uses up the first drop point left. The three fetches below therefore get bytes
    // 0-999 cut short, then 1000-4999 cut short at the second drop, then 5000 to the end.
    dropping.dropAt = {1000, 5000};
    server.Route("/drop", dropping);
    FaultRoute ignoring = Serve(body);
    ignoring.ignoreRange = true;
    server.Route("/ignore", ignoring);
    FaultRoute corrupting = Serve(body);
    corrupting.corruptAt = 7;
    // Only the first GET is corrupted; the second must match the body.
    corrupting.corruptTimes = 1;
    server.Route("/corrupt", corrupting);
    server.Route("/missing", Status(404));
    server.Route("/moved", Redirect("/ignore"));

    Fetched first = Fetch(server.Url("/drop"));
    EXPECT_EQ(first.code, CURLE_PARTIAL_FILE);
    EXPECT_EQ(first.body, body->substr(0, 1000));
    Fetched resumed = Fetch(server.Url("/drop"), "1000-");
    EXPECT_EQ(resumed.status, 206);
    EXPECT_EQ(resumed.body, body->substr(1000, 4000));
    Fetched last = Fetch(server.Url("/drop"), "5000-");
    EXPECT_EQ(last.code, CURLE_OK);
    EXPECT_EQ(last.body, body->substr(5000));

    // ignoreRange answers 200 with the whole body, although only bytes 100-199 were asked for.
    Fetched whole = Fetch(server.Url("/ignore"), "100-199");
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.body, *body);

    Fetched bad = Fetch(server.Url("/corrupt"));
    EXPECT_EQ(bad.body.size(), body->size());
    EXPECT_NE(bad.body, *body);
    EXPECT_EQ(Fetch(server.Url("/corrupt")).body, *body);

    EXPECT_EQ(Fetch(server.Url("/missing")).status, 404);
    Fetched moved = Fetch(server.Url("/moved"), {}, true);
    EXPECT_EQ(moved.effectiveUrl, server.Url("/ignore"));

    // Index 1 is the resumed fetch, the second GET of /drop.
    ASSERT_EQ(server.Requests("GET", "/drop").size(), 3u);
    EXPECT_EQ(server.Requests("GET", "/drop")[1].range, "bytes=1000-");
}

}  // namespace
}  // namespace lexivar::test

// Every run has a deadline: a child that outlives it is killed and the run
// says so, whatever it was doing with its pipes.
TEST(ChildProcessTest, RunsEndWithinTheirBound) {
    using lexivar::test::RunProcess;
    const std::string megabyte(1 << 20, 'x');
    struct Case {
        const char* what;
        std::vector<std::string> argv;
        std::string input;
        int exitCode;
        bool timedOut;
        std::string out;
    };
    // Each case ends a different way: the child drains the input, exits without reading it, reads
    // to the end of the input, outlives the 1.5 s timeout, or cannot be started at all. The last
    // two cases expect exit code -1.
    const Case cases[] = {
        {"input echoed while it is written", {"cat"}, megabyte, 0, false, megabyte},
        {"input the child never reads", {"true"}, megabyte, 0, false, ""},
        {"input closed after its end", {"sh", "-c", "cat >/dev/null; echo read"}, "abc", 0, false, "read\n"},
        {"a child that outlives its bound",
         {"sh", "-c", "echo started; exec sleep 30"},
         "",
         -1,
         true,
         "started\n"},
        {"not there at all", {"/nonexistent/program"}, "", -1, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto started = std::chrono::steady_clock::now();
        lexivar::test::RunOptions options;
        options.input = c.input;
        options.timeout = std::chrono::milliseconds(1500);
        const lexivar::test::ProcessResult r = RunProcess(c.argv, options);
        // 10 seconds is far above the 1.5 s timeout, so only a run that the timeout failed to end
        // trips this check.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.timedOut, c.timedOut);
        // The size is compared first, so a mismatch prints two numbers. The content check uses
        // EXPECT_TRUE, so a megabyte of x is never printed.
        EXPECT_EQ(r.out.size(), c.out.size());
        EXPECT_TRUE(r.out == c.out);
    }
}

// A child in the background is read line by line while it runs.
TEST(ChildProcessTest, LinesWhileItRuns) {
    lexivar::test::ChildProcess child({"sh", "-c", "echo one; echo two >&2; echo three; exec sleep 30"});
    ASSERT_TRUE(child.Started());
    // The stderr line "two" never appears here; it comes back in r.err after Finish.
    EXPECT_EQ(child.ReadLine(std::chrono::seconds(10)), "one");
    EXPECT_EQ(child.ReadLine(std::chrono::seconds(10)), "three");
    EXPECT_EQ(child.ReadLine(std::chrono::milliseconds(100)), std::nullopt);  // nothing more yet
    child.Signal(SIGTERM);
    const lexivar::test::ProcessResult r = child.Finish(std::chrono::seconds(10));
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, -1);  // ended by the signal
    EXPECT_EQ(r.err, "two\n");
}
