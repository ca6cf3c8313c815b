/*
 * Tests how the tracker creates, keeps and repairs an installation's identity in its INI
 * configuration under the fixture's data folder. Each test may plant or corrupt that file with
 * writeConfig, then calls start() from the TrackerTest fixture. It then checks what the tracker
 * saved, read back through stored(), along with its in-memory state and the records it emitted.
 * Some tests also drive clicks or logins, or end the run and start a second one, to see what
 * survives between runs.
 */
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "analytics/ZrException.h"
#include "platform/PrivateProfile.h"
#include "support/tracker_fixture.h"

namespace zerin::analytics::test {
namespace {

class IdentityTest : public TrackerTest {
protected:
    std::string configPath() const {
        return (m_dir.path() / "data/ZRLocal/Lexivar.downloader/Lexivar.downloader_ZRSConfigure.ini")
            .string();
    }
    std::string stored(const char* section, const char* key) const {
        return Platform::GetPrivateProfileStringA(section, key, "<none>", 4096, configPath());
    }
    void writeConfig(const std::string& text) {
        // std::ofstream does not create parent folders, so without this the write would fail
        // quietly and the test would start from no configuration.
        std::filesystem::create_directories(std::filesystem::path(configPath()).parent_path());
        std::ofstream(configPath()) << text;
    }
};

TEST_F(IdentityTest, FirstRunCreatesTheConfigurationWithOneGuid) {
    auto& tracker = start();
    const std::string id = stored("Base", "DistinctId");
    // Matches a GUID written in uppercase hex as 8-4-4-4-12 groups; the id is streamed after a
    // failure so the bad value shows in the log.
    EXPECT_TRUE(
        std::regex_match(id, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")))
        << id;
    // On a first run the primary id and the current distinct id are the same GUID.
    EXPECT_EQ(stored("Base", "PrimaryDistinctId"), id);
    EXPECT_EQ(stored("Base", "isLogined"), "NG");
    EXPECT_EQ(stored("Base", "URL"), info().serverUrl);
    EXPECT_EQ(stored("UninstallInfo", "AppStore"), "lexivar-setup");
    EXPECT_EQ(tracker.getPrimaryDistinctId(), id);
    // The track log sits beside the configuration and starts empty.
    const auto log = m_dir.path() / "data/ZRLocal/Lexivar.downloader/Lexivar.downloader_ZRSLog.txt";
    EXPECT_TRUE(std::filesystem::exists(log));
    EXPECT_EQ(std::filesystem::file_size(log), 0u);

    tracker.trackClick(clickNamed("x"), nullptr);
    EXPECT_EQ(Text(lastRecord()["distinct_id"]), id);

    // The next run keeps the id.
    m_tracker.reset();
    // The tracker is dropped before the SDK is shut down, so the next start() is a fresh run that
    // can only get the id back from the saved file.
    event_sdk::Sdk::Shutdown();
    EXPECT_EQ(start().getPrimaryDistinctId(), id);
}

// The folder and its three files hold the installation's ids and what the
// user did: only this user may read them, whether this run made them or an
// older one left them readable by others.
TEST_F(IdentityTest, StateFilesAreForTheUsersEyesOnly) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(configPath()).parent_path();
    const fs::path files[] = {configPath(), folder / "Lexivar.downloader_ZRSLog.txt",
                              folder / "Lexivar.downloader_ZRSEvents.txt"};
    // With a 022 mask, plain file creation would give 0644 and 0755, so the 0600/0700 checks pass
    // only if the tracker sets modes itself; the old mask is restored at the end.
    const mode_t previousMask = umask(022);
    // The first pass lets the tracker make the folder and files; the second loosens them to
    // 0755/0644 as an older run might have left them, and expects them to be tightened again.
    for (const bool older : {false, true}) {
        SCOPED_TRACE(older ? "left by an older run" : "made by this run");
        if (older) {
            fs::permissions(folder, fs::perms(0755));
            for (const auto& file : files) fs::permissions(file, fs::perms(0644));
        }
        start().trackClick(clickNamed("x"), nullptr);
        m_tracker.reset();  // the click is staged: nothing listens at the endpoint
        EXPECT_EQ(fs::status(folder).permissions(), fs::perms(0700));
        for (const auto& file : files) EXPECT_EQ(fs::status(file).permissions(), fs::perms(0600)) << file;
    }
    umask(previousMask);
}

TEST_F(IdentityTest, AnotherEndpointResetsToThePrimaryId) {
    // The saved URL differs from info().serverUrl, which should throw away the logged-in user and
    // fall back to DEVICE-1.
    writeConfig(
        "[Base]\nDistinctId=user-42\nPrimaryDistinctId=DEVICE-1\nUserId=user-42\nisLogined=OK\n"
        "URL=https://elsewhere.example/collect\n");
    start();
    EXPECT_EQ(stored("Base", "DistinctId"), "DEVICE-1");
    EXPECT_EQ(stored("Base", "UserId"), "");
    EXPECT_EQ(stored("Base", "isLogined"), "NG");
    EXPECT_EQ(stored("Base", "URL"), info().serverUrl);
    EXPECT_FALSE(m_tracker->trackerState().isLogined);
}

TEST_F(IdentityTest, LoginStateReadsOnlyExactOK) {
    // Lowercase "ok" must read as logged out, and with no PrimaryDistinctId key the primary id
    // comes from DistinctId.
    writeConfig("[Base]\nDistinctId=D1\nUserId=u1\nisLogined=ok\nURL=" + info().serverUrl + "\n");
    start();
    EXPECT_FALSE(m_tracker->trackerState().isLogined);
    EXPECT_EQ(m_tracker->trackerState().primaryDistinctId, "D1");  // taken from the distinct id
}

TEST_F(IdentityTest, LoginSignsUpOnceAndSaves) {
    auto& tracker = start();
    ZrUserInfo user;
    user.userId = "u-7";
    user.vipLevel = 3;
    // The same user logs in twice; only the first call may emit a track_signup record.
    tracker.trackLogin(user, true, "", nullptr);
    tracker.trackLogin(user, true, "", nullptr);
    int signups = 0;
    for (auto r : records()) signups += Text(r["type"]) == "track_signup" ? 1 : 0;
    EXPECT_EQ(signups, 1);
    EXPECT_EQ(stored("Base", "UserId"), "u-7");
    EXPECT_EQ(stored("Base", "isLogined"), "OK");
    EXPECT_EQ(stored("Base", "UserVipLevel"), "3");
    tracker.trackClick(clickNamed("after"), nullptr);
    nlohmann::json last = lastRecord();
    EXPECT_EQ(Text(last["distinct_id"]), "u-7");
    EXPECT_EQ(Text(last["properties"]["zr_user_id"]), "u-7");
    EXPECT_TRUE(last["properties"]["$is_login_id"].get<bool>());
}

TEST_F(IdentityTest, SetIniPointerNamesTheConfigurationFile) {
    const auto exe = m_dir.path() / "exe";
    const auto target = m_dir.path() / "installed/a/b/ZRAnalytics.ini";
    std::filesystem::create_directories(exe);
    // Set.ini in the exe folder points its [Install] ZRAnalyticsIni key at a nested path; the
    // tracker must create that file and use its parent, with a trailing slash, as the data folder.
    std::ofstream(exe / "Set.ini") << "[Install]\nZRAnalyticsIni=" << target.string() << "\n";
    start();
    EXPECT_EQ(m_tracker->trackerState().configPath, target.string());
    EXPECT_EQ(m_tracker->trackerState().dataFolder, target.parent_path().string() + "/");
    EXPECT_TRUE(std::filesystem::exists(target));
}

TEST_F(IdentityTest, JunkAndOversizedValuesStillGiveAUsableIdentity) {
    // Control bytes, an unclosed section header and a 10 MiB (10485760-byte) DistinctId value; the
    // id must still come out non-empty and no longer than 127 characters.
    writeConfig("\x01\x02garbage\n[Base\nDistinctId=" + std::string(10 * 1024 * 1024, 'x') + "\n");
    auto& tracker = start();
    EXPECT_FALSE(tracker.getPrimaryDistinctId().empty());
    EXPECT_LE(tracker.getPrimaryDistinctId().size(), 127u);
    tracker.trackClick(clickNamed("x"), nullptr);
    EXPECT_EQ(Text(lastRecord()["event"]), "ZrEventClick");
}

TEST_F(IdentityTest, UnwritableDataFolderKeepsTheIdInMemory) {
    std::filesystem::create_directories(m_dir.path());
    // A plain file named "data" blocks creation of the data folder below it, so nothing can be
    // saved and the id must live only in memory.
    std::ofstream(m_dir.path() / "data") << "a file where the folder should be";
    auto& tracker = start();
    EXPECT_FALSE(tracker.getPrimaryDistinctId().empty());
    tracker.trackClick(clickNamed("x"), nullptr);
    EXPECT_EQ(Text(lastRecord()["distinct_id"]), tracker.getPrimaryDistinctId());
}

TEST_F(IdentityTest, InitChecksTheApplicationFields) {
    // Each pass blanks one field through a pointer to member and expects init() to throw with the
    // matching message.
    for (auto [field, message] : {std::pair{&TrackerInitInfo::appName, "appName is empty"},
                                  std::pair{&TrackerInitInfo::appVersion, "appVersion is empty"},
                                  std::pair{&TrackerInitInfo::appStore, "appStore is empty"}}) {
        TrackerInitInfo i = info();
        i.*field = "";
        UsageTrackerImpl tracker(i, roots(), observedHooks());
        try {
            tracker.init();
            ADD_FAILURE() << "init accepted " << message;
        } catch (const ZrException& e) {
            EXPECT_STREQ(e.what(), message);
            EXPECT_EQ(e.operation(), "init");
        }
        // A refused init must leave no logger behind, and after all three passes the SDK must
        // still be uninitialized.
        EXPECT_FALSE(tracker.initialized());
        EXPECT_EQ(tracker.getTrackLogger(), nullptr);
    }
    EXPECT_FALSE(event_sdk::Sdk::IsInitialized());
}

}  // namespace
}  // namespace zerin::analytics::test
