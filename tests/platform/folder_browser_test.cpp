// The folder chooser with stand-in chooser programs on PATH; the desktop
// portal is asked only when the test display has one (see the last test).
#include "platform/FolderBrowser.h"

#include "platform/Bus.h"
#include "platform/Process.h"

#include "common/child_process.h"
#include "common/test_files.h"
#include "common/wait.h"
#include "utils/scoped_env.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;
using lexivar::test::ReadFile;
using lexivar::test::ScopedEnv;
using lexivar::test::ScratchDir;
using lexivar::test::WriteScript;

namespace {

constexpr const char* kTitle = "选择一个文件夹";

// PATH holds only the stand-ins, and no session bus can be reached, so the
// real desktop never gets a dialog from these tests.
class FolderBrowserTest : public ::testing::Test {
protected:
    fs::path m_bin = ScratchDir("folder-browser-bin");
    ScopedEnv m_path{"PATH", m_bin.string()};
    ScopedEnv m_bus{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (m_bin / "no-bus").string()};
};

}  // namespace

TEST(FolderBrowser, FileUris) {
    struct Case {
        const char* uri;
        std::optional<std::string> path;
    };
    const Case cases[] = {
        {"file:///home/ann/My%20Apps", "/home/ann/My Apps"},
        {"file://localhost/opt/%E8%BD%AF%E4%BB%B6", "/opt/软件"},
        {"file:///a%2", std::nullopt},          // cut-off escape
        {"file:///a%zz", std::nullopt},         // not hex
        {"file:///a%00b", std::nullopt},        // would cut the path short
        {"file://server/share", std::nullopt},  // another machine
        {"https://example.com/x", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(Platform::FileUriToPath(c.uri), c.path) << c.uri;
}

TEST_F(FolderBrowserTest, ProgramChoosers) {
    struct Case {
        const char* what;
        const char* zenity;  // script body; nullptr: not installed
        const char* kdialog;
        std::optional<std::string> folder;
        bool shown = true;
    };
    const Case cases[] = {
        {"zenity answers", "printf '/tmp/x y/Apps\\n'", "printf '/wrong\\n'", "/tmp/x y/Apps"},
        {"cancel is final", "exit 1", "printf '/wrong\\n'", std::nullopt},
        {"zenity missing", nullptr, "printf '/opt/k\\n'", "/opt/k"},
        {"zenity cannot show", "exit 255", "printf '/opt/k\\n'", "/opt/k"},
        {"zenity without --attach", "case \"$*\" in *--attach*) exit 255;; esac\nprintf '/opt/z\\n'",
         "printf '/wrong\\n'", "/opt/z"},
        {"a relative answer", "printf 'Apps\\n'", nullptr, std::nullopt},
        {"no chooser at all", nullptr, nullptr, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(m_bin / "zenity");
        fs::remove(m_bin / "kdialog");
        if (c.zenity) WriteScript(m_bin / "zenity", c.zenity);
        if (c.kdialog) WriteScript(m_bin / "kdialog", c.kdialog);
        const Platform::ChooserAnswer answer = Platform::BrowseForFolder({kTitle, "", 77}, {});
        EXPECT_EQ(answer.folder, c.folder);
        EXPECT_EQ(answer.shown, c.shown);
    }
}

// The dialog opens at the folder asked for, or at the nearest folder above it
// that exists, and is attached to the window it belongs to.
TEST_F(FolderBrowserTest, ProgramChooserStartsAtTheFolderAndBelongsToTheWindow) {
    const fs::path existing = ScratchDir("folder-browser-start") / "My Apps";
    fs::create_directories(existing);
    struct Case {
        std::string start;
        unsigned long parent;
        std::string arguments;  // after the title
    };
    const Case cases[] = {
        {existing.string(), 4242, "--filename=" + existing.string() + "/\n--attach=4242\n"},
        {(existing / "not yet" / "Lexivar").string(), 0, "--filename=" + existing.string() + "/\n"},
        {"relative/folder", 0, ""},
        {"", 7, "--attach=7\n"},
    };
    WriteScript(m_bin / "zenity", "printf '%s\\n' \"$@\" > \"$0.args\"\nexit 1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        Platform::BrowseForFolder({kTitle, c.start, c.parent}, {});
        EXPECT_EQ(ReadFile(m_bin / "zenity.args"),
                  std::string("--file-selection\n--directory\n--title=") + kTitle + "\n" + c.arguments);
    }
}

TEST_F(FolderBrowserTest, StopClosesADialogThatNeverAnswers) {
    const fs::path pidFile = m_bin / "zenity.pid";
    WriteScript(m_bin / "zenity", "echo $$ > '" + pidFile.string() + "'\nexec /bin/sleep 600");
    std::stop_source stop;
    auto answer = std::async(std::launch::async, [&] {
        return Platform::BrowseForFolder({kTitle, "", 0}, stop.get_token());
    });
    ASSERT_TRUE(lexivar::test::WaitUntil([&] { return !ReadFile(pidFile).empty(); }));
    EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    stop.request_stop();
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(answer.get().folder, std::nullopt);
    const std::string pid = ReadFile(pidFile).substr(0, ReadFile(pidFile).find('\n'));
    EXPECT_FALSE(fs::exists("/proc/" + pid)) << "the dialog outlived the request";
}

namespace {

// A session bus of the test's own, with the desktop portal started on demand
// by the bus; the portal and its helpers end with the bus.
class PrivateSessionBus final {
public:
    explicit PrivateSessionBus(const fs::path& runtime) {
        // libdbus keeps the first session bus address it saw for the whole
        // process; an earlier test's makes it look again for this one.
        dbus_shutdown();
        Platform::Handle readEnd = Platform::kNullHandle, writeEnd = Platform::kNullHandle;
        if (!Platform::CreatePipe(readEnd, writeEnd)) return;
        // The portal picks its dialogs by desktop; its GTK dialogs serve this one.
        ScopedEnv desktop("XDG_CURRENT_DESKTOP", "GNOME");
        ScopedEnv runtimeDir("XDG_RUNTIME_DIR", runtime.string());
        const int rc = Platform::Spawn({"dbus-daemon", "--session", "--nofork", "--print-address=1"},
                                       Platform::kNullHandle, writeEnd, Platform::kNullHandle, "", m_daemon);
        Platform::CloseHandle(writeEnd);
        char buffer[512];
        size_t n = 0;
        if (rc == 0 && Platform::WaitReadable(readEnd, 5000) &&
            Platform::ReadFile(readEnd, buffer, sizeof buffer, n))
            m_address.assign(buffer, n);
        m_address = m_address.substr(0, m_address.find('\n'));
        Platform::CloseHandle(readEnd);
    }
    ~PrivateSessionBus() {
        Platform::Terminate(m_daemon);
        Platform::WaitForExit(m_daemon);
    }
    const std::string& Address() const { return m_address; }

private:
    Platform::ChildProcess m_daemon;
    std::string m_address;
};

// The portal's file chooser as a process on the bus sees it: it records how
// it was asked and answers every request with one folder.
class FakePortal final {
public:
    FakePortal() {
        m_bus = Platform::BusConnection::Open(DBUS_BUS_SESSION);
        if (!m_bus) return;
        if (dbus_bus_request_name(m_bus->get(), "org.freedesktop.portal.Desktop", DBUS_NAME_FLAG_DO_NOT_QUEUE,
                                  nullptr) != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER)
            return;
        m_thread = std::jthread([this](std::stop_token stop) {
            while (!stop.stop_requested() && dbus_connection_read_write(m_bus->get(), 50))
                while (DBusMessage* message = dbus_connection_pop_message(m_bus->get())) {
                    Platform::BusMessage owned(message);
                    if (dbus_message_is_method_call(message, "org.freedesktop.portal.FileChooser",
                                                    "OpenFile"))
                        Answer(message);
                }
        });
    }
    bool Ready() const { return m_thread.joinable(); }

    std::mutex m_mutex;
    std::string m_parent, m_title, m_currentFolder;

private:
    void Answer(DBusMessage* call) {
        DBusMessageIter args, dict;
        const char* text = nullptr;
        std::string token;
        {
            std::lock_guard lock(m_mutex);
            dbus_message_iter_init(call, &args);
            dbus_message_iter_get_basic(&args, &text);
            m_parent = text;
            dbus_message_iter_next(&args);
            dbus_message_iter_get_basic(&args, &text);
            m_title = text;
            dbus_message_iter_next(&args);
            for (dbus_message_iter_recurse(&args, &dict);
                 dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY;
                 dbus_message_iter_next(&dict)) {
                DBusMessageIter entry, variant, bytes;
                dbus_message_iter_recurse(&dict, &entry);
                dbus_message_iter_get_basic(&entry, &text);
                const std::string key = text;
                dbus_message_iter_next(&entry);
                dbus_message_iter_recurse(&entry, &variant);
                if (key == "handle_token") {
                    dbus_message_iter_get_basic(&variant, &text);
                    token = text;
                } else if (key == "current_folder") {
                    dbus_message_iter_recurse(&variant, &bytes);
                    const char* data = nullptr;
                    int n = 0;
                    dbus_message_iter_get_fixed_array(&bytes, &data, &n);
                    m_currentFolder.assign(data, static_cast<size_t>(n));
                }
            }
        }
        std::string sender = dbus_message_get_sender(call) + 1;  // without the leading ':'
        std::replace(sender.begin(), sender.end(), '.', '_');
        const std::string path = "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
        const char* pathText = path.c_str();
        Platform::BusMessage reply(dbus_message_new_method_return(call));
        dbus_message_append_args(reply.get(), DBUS_TYPE_OBJECT_PATH, &pathText, DBUS_TYPE_INVALID);
        dbus_connection_send(m_bus->get(), reply.get(), nullptr);
        // Response(0, {"uris": ["file:///chosen%20one"]})
        Platform::BusMessage response(
            dbus_message_new_signal(path.c_str(), "org.freedesktop.portal.Request", "Response"));
        const dbus_uint32_t chosen = 0;
        const char* key = "uris";
        const char* uri = "file:///chosen%20one";
        DBusMessageIter out, results, entry, variant, uris;
        dbus_message_iter_init_append(response.get(), &out);
        dbus_message_iter_append_basic(&out, DBUS_TYPE_UINT32, &chosen);
        dbus_message_iter_open_container(&out, DBUS_TYPE_ARRAY, "{sv}", &results);
        dbus_message_iter_open_container(&results, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
        dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
        dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "as", &variant);
        dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "s", &uris);
        dbus_message_iter_append_basic(&uris, DBUS_TYPE_STRING, &uri);
        dbus_message_iter_close_container(&variant, &uris);
        dbus_message_iter_close_container(&entry, &variant);
        dbus_message_iter_close_container(&results, &entry);
        dbus_message_iter_close_container(&out, &results);
        dbus_connection_send(m_bus->get(), response.get(), nullptr);
        dbus_connection_flush(m_bus->get());
    }

    std::unique_ptr<Platform::BusConnection> m_bus;
    std::jthread m_thread;  // declared last: stopped before the connection goes
};

std::string FindWindow(const char* name) {
    const auto found = lexivar::test::RunProcess({"/usr/bin/xdotool", "search", "--name", name});
    return found.out.substr(0, found.out.find('\n'));
}

}  // namespace

// The portal's dialog carries our title and closes when the request is
// stopped. (Choosing inside it needs a window manager the test display lacks.)
TEST_F(FolderBrowserTest, DesktopPortal) {
    if (!std::getenv("DISPLAY") || !fs::exists("/usr/bin/xdotool") || !fs::exists("/usr/bin/dbus-daemon") ||
        !fs::exists("/usr/libexec/xdg-desktop-portal"))
        GTEST_SKIP() << "needs a display, xdotool, dbus-daemon and the desktop portal";
    ScopedEnv path("PATH", "/usr/bin:/bin");  // for the bus daemon; zenity is never reached below
    PrivateSessionBus bus(ScratchDir("folder-browser-runtime"));
    ASSERT_FALSE(bus.Address().empty());
    ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", bus.Address());

    std::stop_source stop;
    auto answer = std::async(std::launch::async, [&] {
        return Platform::BrowseForFolder({kTitle, "", 0}, stop.get_token());
    });
    std::string window;
    for (int i = 0; i < 300 && window.empty(); ++i) {
        if (answer.wait_for(std::chrono::milliseconds(50)) == std::future_status::ready) break;
        window = FindWindow(kTitle);
    }
    stop.request_stop();
    const bool ended = answer.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    if (window.empty() && ended) GTEST_SKIP() << "the portal shows no file chooser on this desktop";
    ASSERT_TRUE(ended) << "a stopped request kept waiting";
    EXPECT_EQ(answer.get().folder, std::nullopt);
    std::string stillThere = window;
    for (int i = 0; i < 100 && !stillThere.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        stillThere = FindWindow(kTitle);
    }
    EXPECT_TRUE(stillThere.empty()) << "the dialog stayed open";
}

// The portal is asked first: with the folder to open at, as a dialog of our
// window, and its answer is the chosen folder.
TEST_F(FolderBrowserTest, PortalIsAskedAtTheFolderForTheWindow) {
    if (!fs::exists("/usr/bin/dbus-daemon")) GTEST_SKIP() << "needs dbus-daemon";
    ScopedEnv path("PATH", "/usr/bin:/bin");  // for the bus daemon; zenity is never reached below
    PrivateSessionBus bus(ScratchDir("folder-browser-portal-runtime"));
    ASSERT_FALSE(bus.Address().empty());
    ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", bus.Address());
    FakePortal portal;
    ASSERT_TRUE(portal.Ready());
    const fs::path existing = ScratchDir("folder-browser-portal-start");

    const Platform::ChooserAnswer answer =
        Platform::BrowseForFolder({kTitle, (existing / "not yet").string(), 0x2a00007}, {});
    EXPECT_TRUE(answer.shown);
    EXPECT_EQ(answer.folder, "/chosen one");
    std::lock_guard lock(portal.m_mutex);
    EXPECT_EQ(portal.m_parent, "x11:2a00007");
    EXPECT_EQ(portal.m_title, kTitle);
    EXPECT_EQ(portal.m_currentFolder, existing.string() + std::string(1, '\0'));
}
