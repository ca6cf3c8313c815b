// A package whose signature does not verify never runs: every downloader
// against nginx and the fault server, through the controller and the real
// package runner. A signed statement binds the package to one release, so a
// server that serves an older release, validly signed, while a newer one is
// recorded on this machine is refused too. The test package is the scripted stand-in, which leaves a
// marker ("<itself>.args") whenever it runs, followed by data, so that bytes
// changed, cut or added after signing still make a program that would run.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>

#include "common/fault_server.h"
#include "common/nginx_server.h"
#include "common/signing.h"
#include "common/test_files.h"
#include "download/PackageSignature.h"
#include "event_log.h"
#include "install/CDownloadInstaller.h"
#include "install/Records.h"
#include "utils/Text.h"
#include "utils/scoped_env.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace lexivar::test;

namespace {

constexpr std::uint64_t kPackageSize = 3 << 19;  // 1.5 MiB, above the smallest the downloaders take

// Where the ".sig" address leads on the fault server.
enum class SignatureAt {
    Beside,
    Redirected,            // a redirect to another path of the same server
    RedirectedToLocalFile  // a redirect to a file:// address where the right signature lies
};

// What the server publishes for one case. The routes' faults apply on the
// fault server only.
struct Publication {
    std::string package;
    std::optional<std::string> signature;  // nothing: no ".sig" at all (404)
    FaultRoute packageRoute = {};
    FaultRoute signatureRoute = {};
    SignatureAt signatureAt = SignatureAt::Beside;
};

struct Case {
    const char* what;
    std::function<Publication(const std::string& signedPackage)> publish;
    bool installs;
    bool faultServerOnly = false;
    std::uint64_t size = kPackageSize;
    bool withoutKey = false;  // a build without a publisher key
    // The version this machine records before the run ("": none), and the
    // one the run asks for ("": any).
    std::string recorded = {};
    std::string requested = {};
    // What the record says after the run: the statement's version after an
    // installation, the same as before after a refusal.
    std::string recordedAfter = {};
    bool refusedAsOlder = false;
};

Publication Signed(const std::string& package) { return {package, SignatureFor(package)}; }

// A case whose package comes with a statement of `name` and `version`.
Case StatementCase(const char* what, std::string name, std::string version, bool installs,
                   std::string recorded = {}, std::string requested = {}) {
    Case c{what,
           [name, version](const std::string& p) {
               return Publication{p, StatementFor(p, name, version)};
           },
           installs};
    c.recorded = recorded;
    c.requested = requested;
    c.recordedAfter = installs ? version : recorded;
    return c;
}

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"signed", Signed, true},
        {"changed after signing",
         [](const std::string& p) {
             std::string changed = p;
             changed[changed.size() - 100] ^= 0x20;
             return Publication{changed, SignatureFor(p)};
         },
         false},
        {"signed with another key",
         [](const std::string& p) {
             return Publication{p, SignatureFor(p, NewSigningKey())};
         },
         false},
        {"no signature",
         [](const std::string& p) {
             return Publication{p, std::nullopt};
         },
         false},
        {"empty signature",
         [](const std::string& p) {
             return Publication{p, ""};
         },
         false},
        {"garbage signature",
         [](const std::string& p) {
             return Publication{p, "<html>not found</html>\n"};
         },
         false},
        {"a signature of 1 MiB",
         [](const std::string& p) {
             Publication publication{p, std::string(1 << 20, 'A')};
             publication.signatureRoute.chunked = true;  // nothing announced: the body itself is cut off
             return publication;
         },
         false},
        {"truncated package",
         [](const std::string& p) {
             return Publication{p.substr(0, p.size() - 4096), SignatureFor(p)};
         },
         false},
        {"signature of a longer file",
         [](const std::string& p) {
             return Publication{p, SignatureFor(p + std::string(4096, 'x'))};
         },
         false},
        {"data added after signing",
         [](const std::string& p) {
             return Publication{p + std::string(4096, 'x'), SignatureFor(p)};
         },
         false},
        {"no key built in: an unsigned package installs as before",
         [](const std::string& p) {
             return Publication{p, std::nullopt};
         },
         true, false, kPackageSize, true},
        // Two parts for the two-part downloader; each resumes from its part file.
        {"resumed after a drop at 50%",
         [](const std::string& p) {
             Publication publication = Signed(p);
             publication.packageRoute.dropAt = {p.size() / 2 - 1000};
             return publication;
         },
         true, true, 24 << 20},
        {"signature behind a redirect",
         [](const std::string& p) {
             Publication publication = Signed(p);
             publication.signatureAt = SignatureAt::Redirected;
             return publication;
         },
         true, true},
        // A redirect the package's request would not follow either.
        {"signature behind a redirect to a local file",
         [](const std::string& p) {
             Publication publication = Signed(p);
             publication.signatureAt = SignatureAt::RedirectedToLocalFile;
             return publication;
         },
         false, true},
        {"signature that stalls once, then comes",
         [](const std::string& p) {
             Publication publication = Signed(p);
             publication.signatureRoute.stallAt = 0;
             publication.signatureRoute.stallFor = 60s;
             return publication;
         },
         true, true},
        {"signature that keeps failing",
         [](const std::string& p) {
             Publication publication = Signed(p);
             publication.signatureRoute.failTimes = 1000;
             return publication;
         },
         false, true},
        StatementCase("statement of this release", "Lexivar", "1.7.9", true),
        StatementCase("statement of a newer release than the recorded one", "Lexivar", "1.10.0", true,
                      "1.9.3"),
        StatementCase("statement of the recorded release", "Lexivar", "1.7.9", true, "1.7.9"),
        StatementCase("statement of the release asked for", "Lexivar", "2.0.0", true, "1.7.9", "2.0.0"),
        // The attack: the server still has an older release, and its valid signature.
        [] {
            Case c = StatementCase("an older release, validly signed, while a newer one is recorded",
                                   "Lexivar", "1.7.9", false, "1.10.0");
            c.refusedAsOlder = true;
            return c;
        }(),
        StatementCase("statement of another product", "Lexivar-Viewer", "1.7.9", false),
        StatementCase("statement of another version than the one asked for", "Lexivar", "1.7.9", false, "",
                      "1.8.0"),
        [] {
            Case c = StatementCase("statement of another package", "Lexivar", "1.7.9", false);
            c.publish = [](const std::string& p) {
                return Publication{p, StatementFor(p + "x", "Lexivar", "1.7.9")};
            };
            return c;
        }(),
        [] {
            Case c = StatementCase("statement signed with another key", "Lexivar", "1.7.9", false);
            c.publish = [](const std::string& p) {
                return Publication{p, StatementFor(p, "Lexivar", "1.7.9", NewSigningKey())};
            };
            return c;
        }(),
        // Says nothing of the version: an older package signed so would pass.
        [] {
            Case c{"one-line signature while a version is recorded", Signed, false};
            c.recorded = c.recordedAfter = "1.7.9";
            return c;
        }(),
        [] {
            Case c{"one-line signature when a version is asked for but none recorded", Signed, true};
            c.requested = "1.7.9";
            return c;
        }(),
    };
    return cases;
}

class SignatureTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = ScratchDir(std::string("signature-") +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        m_config = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", (m_dir / "config").string());
        fs::create_directories(m_dir / "temp");
    }

    // The stand-in program with data after it, `size` bytes in all.
    static std::string TestPackage(std::uint64_t size) {
        std::string package = ReadFile(SCRIPTED_CHILD);
        package += MakeTestBytes(size - package.size());
        return package;
    }

    // Runs one installation of the package at `url` and checks its end.
    void Install(const Case& c, int type, const std::string& url, const std::string& name) {
        SCOPED_TRACE(std::string(c.what) + ", type " + std::to_string(type));
        const fs::path folder = m_dir / name;
        fs::path package;
        // This machine's record as the case has it; each case starts from its own.
        const fs::path records = m_dir / "config/ZeRinSoft/Lexivar.reg";
        fs::remove(records);
        if (!c.recorded.empty()) {
            ASSERT_TRUE(WriteInstalledVersion(c.recorded));
        }
        EventLog log;
        const auto started = std::chrono::steady_clock::now();
        {
            CDownloadInstaller controller(log.Callback());
            DownloadInstallerEnvironment env;
            env.downloadType = type;
            env.downloadOptions.retry.base = 0ms;
            env.downloadOptions.stallBound = 2s;
            if (c.withoutKey) env.downloadOptions.publisherKey.clear();
            env.downloadOptions.requestedVersion = c.requested;
            env.tempFolder = [this] { return (m_dir / "temp").wstring() + L"/"; };
            controller.SetEnvironment(env);
            // The scripted stand-in reads its script beside where it is downloaded.
            package = controller.GetPackagePath();
            ASSERT_FALSE(package.empty());
            WriteFile(package.string() + ".script", "out Encode=UTF8\\nProgress=1\\nState=Success\\n\n");
            InstallRequest request;
            request.downloadUrl = Utils::ToWide(url, Utils::kCodePageUtf8);
            request.installFolder = folder.wstring();
            request.desktopShortcut = false;
            request.quickLaunch = false;
            request.consoleUserIsAdmin = false;
            request.processIsAdmin = false;
            request.installLanguage = L"en-US";
            controller.Init(request);
            controller.Start();
            ASSERT_TRUE(log.WaitFor({DL_CODE_FAIL, 2003, 2004}, 60s));
        }
        // Every request is bounded: even the stalling signature is over in seconds.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
        const std::vector<Event> events = log.Events();
        const std::vector<int32_t> codes = log.Codes();
        auto count = [&](int32_t code) { return std::count(codes.begin(), codes.end(), code); };
        const bool refused = std::any_of(events.begin(), events.end(), [](const Event& e) {
            return e.code == DL_CODE_MESSAGE && package_signature::IsFailureMessage(e.text);
        });
        // The package is gone either way: installed and deleted, or refused and deleted.
        EXPECT_FALSE(fs::exists(package));
        EXPECT_EQ(ReadInstalledVersion(), c.recordedAfter);
        const bool refusedAsOlder = std::any_of(events.begin(), events.end(), [](const Event& e) {
            return e.code == DL_CODE_MESSAGE && package_signature::IsOlderPackageMessage(e.text);
        });
        EXPECT_EQ(refusedAsOlder, c.refusedAsOlder);
        if (c.installs) {
            EXPECT_FALSE(refused);
            // A resumed download hashes what it had and what came: no second run was needed.
            EXPECT_EQ(count(DL_CODE_RETRY), 0);
            EXPECT_EQ(count(DL_CODE_SUCCESS), 1);
            EXPECT_EQ(count(2003), 1);
            EXPECT_TRUE(fs::exists(package.string() + ".args"));
            return;
        }
        EXPECT_TRUE(refused);
        EXPECT_EQ(count(DL_CODE_SUCCESS), 0);
        EXPECT_EQ(count(DL_CODE_FAIL), 1);
        EXPECT_EQ(codes.back(), DL_CODE_FAIL);
        EXPECT_EQ(count(2001) + count(2003), 0);
        // Never run, nothing of it left beside its script, and no record of an installation.
        EXPECT_FALSE(fs::exists(package.string() + ".args"));
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(package.parent_path()))
            left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"__Package_Lexivar.exe.script"});
        EXPECT_EQ(fs::exists(records), !c.recorded.empty());
    }

    fs::path m_dir;
    std::unique_ptr<ScopedEnv> m_config;
};

// "/<name>/<MD5 of what is served>/LexivarSetup.exe": the address names the
// digest of the bytes a hostile mirror serves, so only the signature tells.
std::string PackagePath(const std::string& name, const std::string& bytes) {
    return "/" + name + "/" + Md5Hex(bytes) + "/LexivarSetup.exe";
}

std::string CaseName(size_t index, int type) {
    return "case-" + std::to_string(index) + "-type-" + std::to_string(type);
}

TEST_F(SignatureTest, AgainstNginx) {
    const fs::path www = m_dir / "www";
    fs::create_directories(www);
    NginxServer nginx({www, m_dir / "nginx", {}});
    for (size_t i = 0; i < Cases().size(); ++i) {
        const Case& c = Cases()[i];
        if (c.faultServerOnly) continue;
        const Publication p = c.publish(TestPackage(c.size));
        for (int type : {1, 2, 3}) {
            const std::string path = PackagePath(CaseName(i, type), p.package);
            fs::create_directories((www / path.substr(1)).parent_path());
            WriteFile(www / path.substr(1), p.package);
            if (p.signature) WriteFile(www / (path.substr(1) + ".sig"), *p.signature);
            Install(c, type, nginx.Url(path), CaseName(i, type));
        }
    }
}

TEST_F(SignatureTest, AgainstTheFaultServer) {
    FaultServer server;
    for (size_t i = 0; i < Cases().size(); ++i) {
        const Case& c = Cases()[i];
        const Publication p = c.publish(TestPackage(c.size));
        for (int type : {1, 2, 3}) {
            const std::string path = PackagePath(CaseName(i, type), p.package);
            FaultRoute package = p.packageRoute;
            package.body = std::make_shared<const std::string>(p.package);
            server.Route(path, package);
            if (p.signature) {
                FaultRoute signature = p.signatureRoute;
                signature.body = std::make_shared<const std::string>(*p.signature);
                switch (p.signatureAt) {
                    case SignatureAt::Beside:
                        server.Route(path + ".sig", signature);
                        break;
                    case SignatureAt::Redirected:
                        server.Route("/elsewhere" + path + ".sig", signature);
                        server.Route(path + ".sig", Redirect("/elsewhere" + path + ".sig"));
                        break;
                    case SignatureAt::RedirectedToLocalFile: {
                        const fs::path local = m_dir / (CaseName(i, type) + ".sig");
                        WriteFile(local, *p.signature);
                        server.Route(path + ".sig", Redirect("file://" + local.string()));
                        break;
                    }
                }
            }
            Install(c, type, server.Url(path), CaseName(i, type));
        }
    }
}

}  // namespace
