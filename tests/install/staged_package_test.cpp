// The downloaded package as another program sharing its folder would attack
// it: renaming a program of its own over the package while it is checked and
// started, planting symlinks where the download's files are about to be
// made, or counting on the umask to leave them writable.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "common/fault_server.h"
#include "common/signing.h"
#include "common/test_files.h"
#include "common/wait.h"
#include "download/download_fixture.h"
#include "event_log.h"
#include "install/CDownloadInstaller.h"
#include "install/CInstaller.h"
#include "install/InstallCodes.h"

namespace lexivar::test {
namespace {

using namespace std::chrono_literals;

constexpr int kTypes[] = {1, 2, 3};  // single-stream, system-style, two-part
const char* const kSideNames[] = {".part", "_0", "_1", ".download"};

// A program that leaves `marker` when it runs; at least 1 MiB, as the
// single-stream downloader takes nothing smaller. A script, so its start
// also shows that an interpreter can read a package started from its file.
std::string MarkingScript(const fs::path& marker, size_t padding) {
    return "#!/bin/sh\necho ran >> '" + marker.string() + "'\nexit 0\n#" + std::string(padding, 'x') + "\n";
}

// Keeps doing `step` on a thread of its own until destroyed.
class Attacker final {
public:
    explicit Attacker(std::function<void()> step)
        : m_thread([this, step = std::move(step)] {
              while (!m_stop.load()) step();
          }) {}
    ~Attacker() {
        m_stop.store(true);
        m_thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class StagedPackageTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = ScratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        m_shared = m_dir / "shared";
        fs::create_directories(m_shared);
    }

    // Serves `bytes` signed under a folder named after their MD5.
    std::string ServeSigned(const std::string& bytes) {
        auto body = std::make_shared<const std::string>(bytes);
        const std::string path = PackagePathFor(Md5Hex(bytes));
        m_server.Route(path, Serve(body));
        m_server.Route(path + ".sig", Serve(std::make_shared<const std::string>(SignatureFor(bytes))));
        return m_server.Url(path);
    }

    // Over 20 MiB, so that the two-part downloader makes both its part files.
    std::string ServePackageBytes() { return ServeSigned(MakeTestBytes(21u << 20)); }

    fs::path Target() const { return m_shared / "__Package_Lexivar.exe"; }

    FaultServer m_server;
    fs::path m_dir;
    fs::path m_shared;  // a folder the attacker can write, as an installation folder may be
};

// The attacker renames a program of its own over the package's name again
// and again while each downloader receives, checks and hands on the package
// and the runner starts it. Whatever the timing, only the package that was
// verified runs, and every try runs it.
TEST_F(StagedPackageTest, TheVerifiedFileIsTheOneThatRuns) {
    const fs::path good = m_dir / "good-ran", evil = m_dir / "evil-ran";
    const std::string url = ServeSigned(MarkingScript(good, 1048576));
    const std::string evilProgram = MarkingScript(evil, 0);
    const fs::path evilCopy = m_shared / "evil.tmp";
    // Enough tries that a window between check and start would be hit; the
    // sanitized builds, several times slower, look for other faults and take fewer.
    constexpr int kTries = 200 / lexivar::test::kSlowdown;
    for (const int type : kTypes) {
        SCOPED_TRACE("type " + std::to_string(type));
        int ran = 0;
        for (int attempt = 0; attempt < kTries && !HasFailure(); ++attempt) {
            fs::remove(good);
            std::shared_ptr<VerifiedPackage> package;
            EventLog log;
            {
                Attacker swapper([&] {
                    WriteFile(evilCopy, evilProgram);
                    chmod(evilCopy.c_str(), 0755);
                    std::rename(evilCopy.c_str(), Target().c_str());
                });
                auto run = RunDownload(type, url, Target());
                ASSERT_EQ(run->recorder.Last().code, DL_CODE_SUCCESS);
                package = run->downloader->TakeVerifiedPackage();
                ASSERT_TRUE(package);
                ASSERT_TRUE(package->MakeRunnable());
                CInstaller installer(log.Callback(), L"\"" + Target().wstring() + L"\"", m_dir.wstring(),
                                     false, false, false);
                installer.SetPackageFile(VerifiedPackage::FileOf(package));
                installer.Start();
                ASSERT_TRUE(log.WaitFor({IST_CODE_SUCCESS, IST_CODE_FAIL}, 30s));
            }
            EXPECT_EQ(log.Codes().back(), IST_CODE_SUCCESS);
            ran += fs::exists(good) ? 1 : 0;
            ASSERT_FALSE(fs::exists(evil)) << "the attacker's program ran at try " << attempt;
        }
        EXPECT_EQ(ran, kTries);
    }
}

// Symlinks to the user's own file are planted, again and again, at every
// name a download makes its files under. The file is never written through
// them; the download either succeeds regardless or fails the ordinary way.
TEST_F(StagedPackageTest, PlantedLinksLeadNowhere) {
    const fs::path victim = m_dir / "victim.txt";
    WriteFile(victim, "precious\n");
    chmod(victim.c_str(), 0644);
    const std::string url = ServePackageBytes();
    for (const int type : kTypes) {
        SCOPED_TRACE("type " + std::to_string(type));
        {
            Attacker planter([&] {
                for (const char* suffix : kSideNames)
                    static_cast<void>(symlink(victim.c_str(), (Target().string() + suffix).c_str()));
                std::this_thread::yield();
            });
            auto run = RunDownload(type, url, Target());
            const int last = run->recorder.Last().code;
            EXPECT_TRUE(last == DL_CODE_SUCCESS || last == DL_CODE_FAIL) << last;
        }
        EXPECT_TRUE(ReadFile(victim) == "precious\n") << "written through a planted link";
        struct stat st {};
        ASSERT_EQ(stat(victim.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0644u);
        for (const char* suffix : kSideNames) fs::remove(Target().string() + suffix);
    }
}

// Under umask 000, every file a download makes is this user's alone while it
// is written (0600), and so is the package once runnable (0700); the folder
// the installer downloads into is 0700.
TEST_F(StagedPackageTest, NothingDownloadedIsOpenToOthersWhateverTheUmask) {
    const std::string url = ServePackageBytes();
    const mode_t previous = umask(0);
    for (const int type : kTypes) {
        SCOPED_TRACE("type " + std::to_string(type));
        std::atomic<unsigned> seen{0};
        std::shared_ptr<VerifiedPackage> package;
        {
            Attacker watcher([&] {
                for (const char* suffix : kSideNames) {
                    struct stat st {};
                    if (lstat((Target().string() + suffix).c_str(), &st) == 0)
                        seen.fetch_or(st.st_mode & 077);
                }
            });
            auto run = RunDownload(type, url, Target());
            ASSERT_EQ(run->recorder.Last().code, DL_CODE_SUCCESS);
            package = run->downloader->TakeVerifiedPackage();
        }
        EXPECT_EQ(seen.load(), 0u);
        struct stat st {};
        ASSERT_EQ(stat(Target().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        ASSERT_TRUE(package && package->MakeRunnable());
        ASSERT_EQ(stat(Target().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        fs::remove(Target());
    }
    CDownloadInstaller controller(nullptr);
    DownloadInstallerEnvironment env;
    env.tempFolder = [this] { return (m_dir / "private").wstring() + L"/"; };
    fs::create_directories(m_dir / "private");
    controller.SetEnvironment(env);
    const fs::path staging = fs::path(controller.GetPackagePath()).parent_path();
    umask(previous);
    struct stat st {};
    ASSERT_EQ(stat(staging.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(staging.parent_path(), m_dir / "private");
}

}  // namespace
}  // namespace lexivar::test
