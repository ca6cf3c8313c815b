// The downloaders and lexivar-fetch against a real nginx that serves the package
// the way the download server does.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "common/child_process.h"
#include "common/nginx_server.h"
#include "common/signing.h"
#include "download/CurlClient.h"
#include "download/download_fixture.h"
#include "platform/Crypto.h"

namespace lexivar::test {
namespace {

using Codes = std::vector<int>;

class NginxDownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = ScratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }

    void StartNginx(const StagedPackage& package) {
        m_nginx = std::make_unique<NginxServer>(
            NginxOptions{m_dir / "www", m_dir / "nginx", {{kPackageRoute, package.path}}});
    }

    std::vector<fs::path> Leftovers(const fs::path& target) const {
        std::vector<fs::path> found;
        for (const char* suffix : {".part", "_0", "_1", ".download"})
            if (fs::exists(target.string() + suffix)) found.push_back(target.string() + suffix);
        return found;
    }

    fs::path m_dir;
    std::unique_ptr<NginxServer> m_nginx;
};

TEST_F(NginxDownloadTest, EachDownloaderFetchesTheRedirectedPackage) {
    const StagedPackage package = StagePackage(m_dir / "www", 64 << 20);
    StartNginx(package);
    for (int type : {1, 2, 3}) {
        SCOPED_TRACE(type);
        const fs::path target = m_dir / ("package-" + std::to_string(type) + ".exe");
        const auto started = std::chrono::steady_clock::now();
        auto run = RunDownload(type, m_nginx->Url(kPackageRoute), target, DownloadOptions{});
        const auto seconds =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
        EXPECT_EQ(run->recorder.Codes(), (Codes{1001, 1003}));
        EXPECT_EQ(Md5OfFile(target), package.md5);
        EXPECT_TRUE(Leftovers(target).empty());
        double previous = 0.0;
        for (const Event& e : run->recorder.Progress()) {
            EXPECT_GE(e.value, previous);
            EXPECT_LE(e.value, 1.0);
            previous = e.value;
        }
        // The libcurl downloaders speak at most once per calendar second.
        if (type != 2) {
            EXPECT_LE(run->recorder.Progress().size(), static_cast<size_t>(seconds.count()) + 2);
        }
        fs::remove(target);
    }
}

TEST_F(NginxDownloadTest, FetchToolPrintsEventsAndExitCode) {
    const StagedPackage package = StagePackage(m_dir / "www", 2 << 20);
    StartNginx(package);
    const std::string tool = std::string(LEXIVAR_BUILD_DIR) + "/lexivar-fetch";
    const fs::path target = m_dir / "fetched.exe";

    ProcessResult ok = RunProcess({tool, "--type=3", m_nginx->Url(kPackageRoute), target.string()});
    EXPECT_EQ(ok.exitCode, 0);
    EXPECT_EQ(ok.out.substr(0, 8), "1001\t1\t\n");
    EXPECT_NE(ok.out.find("\n1003\t0\tLibCurl\n"), std::string::npos) << ok.out;
    EXPECT_EQ(Md5OfFile(target), package.md5);

    ProcessResult missing =
        RunProcess({tool, "--type=1", m_nginx->Url("/nothing/here.exe"), target.string()});
    EXPECT_EQ(missing.exitCode, 1);
    // A 404 no retry changes: the run ends at once with the status.
    EXPECT_EQ(missing.out, "1001\t1\t\n1004\t404\tLibCurl\n");

    EXPECT_EQ(RunProcess({tool, "--type=x", "u", "p"}).exitCode, 2);
}

// The publisher's tool signs what every downloader accepts, and what openssl
// itself verifies (the statement's first four lines); the fetch tool checks
// the key it is given, or none.
TEST_F(NginxDownloadTest, SignAndFetchTools) {
    const std::string sign = std::string(LEXIVAR_BUILD_DIR) + "/lexivar-sign";
    const std::string fetch = std::string(LEXIVAR_BUILD_DIR) + "/lexivar-fetch";
    const std::string key = std::string(LEXIVAR_BUILD_DIR) + "/package/signing-key.pem";
    const std::string publicKey = std::string(LEXIVAR_BUILD_DIR) + "/package/signing-key.pub.pem";
    const fs::path www = m_dir / "www";
    fs::create_directories(www / "files");
    const fs::path file = www / "files" / "setup.exe";
    WriteTestFile(file, 2 << 20);
    m_nginx = std::make_unique<NginxServer>(NginxOptions{www, m_dir / "nginx", {}});
    const std::string url = m_nginx->Url("/files/setup.exe");
    const fs::path target = m_dir / "fetched.exe";
    const std::vector<std::string> debug = [] {
        std::vector<std::string> env = EnvironmentWithout({"LEXIVAR_DEBUG_OUTPUT"});
        env.push_back("LEXIVAR_DEBUG_OUTPUT=1");
        return env;
    }();
    const std::string unchecked = "packages are not signature-checked";

    // Unsigned: refused with the built-in key, taken without one (saying so once).
    for (const char* type : {"--type=1", "--type=3"}) {
        ProcessResult refused = RunProcess({fetch, type, url, target.string()});
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_NE(refused.out.find("\t安装包签名校验失败："), std::string::npos) << refused.out;
        EXPECT_FALSE(fs::exists(target));
        lexivar::test::RunOptions withDebug;
        withDebug.environment = debug;
        ProcessResult taken = RunProcess({fetch, type, "--key=none", url, target.string()}, withDebug);
        EXPECT_EQ(taken.exitCode, 0) << taken.out;
        const size_t said = taken.err.find(unchecked);
        EXPECT_NE(said, std::string::npos);
        EXPECT_EQ(taken.err.find(unchecked, said + 1), std::string::npos) << "said more than once";
        fs::remove(target);
    }

    ASSERT_EQ(RunProcess({sign, key, file.string(), "Lexivar", "1.7.9"}).exitCode, 0);
    const std::string statement = ReadFile(file.string() + ".sig");
    const size_t signatureAt = statement.find("signature ");
    ASSERT_NE(signatureAt, std::string::npos) << statement;
    ProcessResult sha = RunProcess({"/usr/bin/openssl", "dgst", "-sha256", "-r", file.string()});
    ASSERT_EQ(sha.exitCode, 0);
    const fs::path message = m_dir / "message", signature = m_dir / "signature";
    // What the publisher states, in the only spelling there is.
    EXPECT_EQ(
        statement.substr(0, signatureAt),
        "lexivar-package-statement 1\nname Lexivar\nversion 1.7.9\nsha256 " + sha.out.substr(0, 64) + "\n");
    EXPECT_EQ(statement.size(), signatureAt + 10 + 88 + 1);
    WriteFile(message, statement.substr(0, signatureAt));
    WriteFile(signature, *Platform::Base64Decode(statement.substr(signatureAt + 10, 88)));
    ProcessResult verified =
        RunProcess({"/usr/bin/openssl", "pkeyutl", "-verify", "-pubin", "-inkey", publicKey, "-rawin", "-in",
                    message.string(), "-sigfile", signature.string()});
    EXPECT_EQ(verified.exitCode, 0) << verified.out << verified.err;
    for (const char* type : {"--type=1", "--type=2", "--type=3"}) {
        EXPECT_EQ(RunProcess({fetch, type, url, target.string()}).exitCode, 0) << type;
        fs::remove(target);
    }
    // The right signature under a key the fetch tool was told to trust instead.
    const fs::path otherKey = m_dir / "other.pub.pem";
    ASSERT_EQ(RunProcess({"/usr/bin/openssl", "genpkey", "-algorithm", "ed25519", "-out",
                          (m_dir / "other.pem").string()})
                  .exitCode,
              0);
    ASSERT_EQ(RunProcess({"/usr/bin/openssl", "pkey", "-in", (m_dir / "other.pem").string(), "-pubout",
                          "-out", otherKey.string()})
                  .exitCode,
              0);
    EXPECT_EQ(RunProcess({fetch, "--type=1", "--key=" + otherKey.string(), url, target.string()}).exitCode,
              1);
    EXPECT_EQ(RunProcess({fetch, "--type=1", "--key=" + (m_dir / "none.pem").string(), url, target.string()})
                  .exitCode,
              2);

    // What cannot sign writes nothing.
    fs::remove(file.string() + ".sig");
    EXPECT_EQ(RunProcess({sign, publicKey, file.string(), "Lexivar", "1.7.9"}).exitCode, 1);
    EXPECT_EQ(RunProcess({sign, key, (m_dir / "missing.exe").string(), "Lexivar", "1.7.9"}).exitCode, 1);
    EXPECT_EQ(RunProcess({sign, key, file.string(), "Lexivar", "1.7"}).exitCode, 1);
    EXPECT_EQ(RunProcess({sign, key, file.string(), "Lexi var", "1.7.9"}).exitCode, 1);
    EXPECT_EQ(RunProcess({sign, key, file.string()}).exitCode, 2);
    EXPECT_FALSE(fs::exists(file.string() + ".sig"));
    EXPECT_FALSE(fs::exists(m_dir / "missing.exe.sig"));
}

// Sizes and positions past 2 GiB: a resume offset, part ranges and the join. The
// package is sparse with a few marks, so that bytes in the wrong place show
// without hashing gigabytes.
TEST_F(NginxDownloadTest, PackageBeyondTwoGibibytes) {
    const std::uint64_t size = 3ull << 30;
    // The download writes real gigabytes; on a nearly full disk it would take
    // the space the tests running beside it need, and fail them too.
    const std::uintmax_t available = fs::space(m_dir).available;
    if (available < size + (2ull << 30))
        GTEST_SKIP() << "needs 5 GiB free for a 3 GiB download; " << (available >> 20) << " MiB free";
    const std::vector<std::uint64_t> marks = {0,          (3ull << 29) - 4, 3ull << 29,
                                              1ull << 31, (5ull << 29) + 3, size - 4};
    auto readMark = [](const fs::path& file, std::uint64_t at) {
        std::ifstream in(file, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(at));
        std::string text(4, '\0');
        in.read(text.data(), 4);
        return text;
    };
    // Mark i is "mk1i"; a file cut at `length` keeps the marks before it.
    auto makeSparse = [&](const fs::path& file, std::uint64_t length) {
        {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            for (size_t i = 0; i < marks.size() && marks[i] + 4 <= length; ++i) {
                out.seekp(static_cast<std::streamoff>(marks[i]));
                out << "mk" << 10 + i;
            }
        }
        fs::resize_file(file, length);
    };
    const fs::path source = m_dir / "www" / "files" / "setup.exe";
    fs::create_directories(source.parent_path());
    makeSparse(source, size);
    // Its signature is checked too: the digest streams across the join past 2 GiB.
    SignFile(source);
    m_nginx = std::make_unique<NginxServer>(NginxOptions{m_dir / "www", m_dir / "nginx", {}});
    const std::string url = m_nginx->Url("/files/setup.exe");

    // The multi-part downloader: the second part starts at 1.5 GiB and ends past 3 GiB.
    const fs::path target = m_dir / "big.exe";
    auto run = RunDownload(3, url, target, DownloadOptions{});
    EXPECT_EQ(run->recorder.Codes(), (Codes{1001, 1006, 1003}));  // no digest in this address
    EXPECT_EQ(fs::file_size(target), size);
    for (std::uint64_t at : marks) EXPECT_EQ(readMark(target, at), readMark(source, at)) << at;
    EXPECT_TRUE(Leftovers(target).empty());
    fs::remove(target);

    // The client resumes from a side file that already holds the first 2.5 GiB.
    const fs::path side = target.string() + ".part";
    makeSparse(side, 5ull << 29);
    CurlClient client(std::wstring(url.begin(), url.end()), target.wstring(), nullptr);
    ASSERT_EQ(client.Start(), 0);
    EXPECT_EQ(client.ResumeOffset(), static_cast<std::int64_t>(5ull << 29));
    EXPECT_EQ(fs::file_size(target), size);
    for (std::uint64_t at : marks) EXPECT_EQ(readMark(target, at), readMark(source, at)) << at;
    fs::remove(target);
}

}  // namespace
}  // namespace lexivar::test
