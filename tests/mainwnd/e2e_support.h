#pragma once
// The real installer on the test display: started as a child, found by its
// process id, clicked with xdotool at window coordinates.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/child_process.h"
#include "common/loopback.h"
#include "common/nginx_server.h"
#include "common/png_compare.h"
#include "common/test_files.h"
#include "common/wait.h"

namespace mainwnd_e2e {

namespace fs = std::filesystem;
using lexivar::test::ReadFile;
using lexivar::test::RunProcess;
using lexivar::test::ScratchDir;

inline const std::string kBuild = LEXIVAR_BUILD_DIR;
inline const std::string kSetup = kBuild + "/lexivar-setup";

// Centres of the controls in window coordinates, as the layouts place them.
struct At {
    int x;
    int y;
};
inline constexpr At kDefaultInstallBtn{300, 259};
inline constexpr At kCustomeBtn{300, 310};
inline constexpr At kInstallDirEdit{250, 183};
inline constexpr At kUsageStatsCb{120, 262};
inline constexpr At kCustomeInstallBtn{
    300, 336};  // "立即安装" on the custom page  // "send anonymous usage statistics" on the custom page
inline constexpr At kChDirBtn{495, 183};  // the folder button beside the field
inline constexpr At kMainCloseBtn{577, 18};
inline constexpr At kExitTipYes{208, 146};
inline constexpr At kNetworkTipClose{345, 15};
inline constexpr At kOpenProductBtn{300, 299};  // "立即体验" on the finished page

inline bool HaveDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display && *display && fs::exists("/usr/bin/xdotool") &&
           RunProcess({"/usr/bin/xdotool", "getdisplaygeometry"}).exitCode == 0;
}

// The demo package behind "/software/364" on a private nginx.
inline std::unique_ptr<lexivar::test::NginxServer> ServePackage() {
    std::string md5 = ReadFile(fs::path(kBuild) / "package" / "package.md5");
    md5.resize(32);
    return std::make_unique<lexivar::test::NginxServer>(lexivar::test::NginxOptions{
        fs::path(kBuild) / "package" / "www",
        ScratchDir("e2e-nginx"),
        {{lexivar::test::kPackageRoute, "/download_silent/" + md5 + "/LexivarSetup.exe"}}});
}

// The records of these runs stay in a home of their own.
inline void UseScratchHome(const char* name) {
    const fs::path home = ScratchDir(name);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
}

// The single-instance lock of these runs lives apart from that of any other
// installer on the machine (a benchmark, a person trying it out).
inline void UsePrivateRuntimeDir(const char* name) {
    const fs::path dir = ScratchDir(name);
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
}

using lexivar::test::WaitExit;
inline pid_t Start(const std::vector<std::string>& argv) { return lexivar::test::StartProcess(argv); }

// As Start, with the child's standard error going to `log`.
inline pid_t StartLogged(const std::vector<std::string>& argv, const fs::path& log) {
    return lexivar::test::StartProcess(argv, log.string());
}

// The installer, as StartLogged, writing its diagnostic lines (pages, the
// finished folder, waits) to `log`.
inline pid_t StartInstallerLogged(const std::vector<std::string>& argv, const fs::path& log) {
    setenv("LEXIVAR_DEBUG_OUTPUT", "1", 1);
    const pid_t pid = StartLogged(argv, log);
    unsetenv("LEXIVAR_DEBUG_OUTPUT");
    return pid;
}

// Whether `line` appears in the file within `seconds`.
inline bool WaitForLogLine(const fs::path& log, const std::string& line, int seconds) {
    for (int i = 0; i < seconds * lexivar::test::kSlowdown * 10; ++i) {
        if (ReadFile(log).find(line) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// A visible window of the given process, so that windows other runs left
// behind on the display are never clicked. xdotool can end without an answer
// long before its bound (an X error when a window vanishes during its
// search), so an empty answer is asked again until the bound.
inline std::string WaitForWindow(const char* name, pid_t pid) {
    std::string found;
    lexivar::test::WaitUntil([&] {
        auto r = RunProcess({"/usr/bin/timeout", "2", "/usr/bin/xdotool", "search", "--sync", "--onlyvisible",
                             "--pid", std::to_string(pid), "--name", name});
        found = r.out.substr(0, r.out.find('\n'));
        return !found.empty();
    });
    return found;
}

// The installer's main window as xdotool finds it by name: its title is the
// installer's name in the interface language (a box shown before the main
// window, the only one then, carries it too). Every test finds the window
// through this, so that a new name is one change here.
inline constexpr const char* kMainWindowName = "^Lexivar (Setup|安装程序|安裝程式)$";

inline std::string WaitForMainWindow(pid_t pid) { return WaitForWindow(kMainWindowName, pid); }

// A visible installer window not in `except`: the box the main window opened;
// empty when none shows within `seconds`.
inline std::string WaitForOtherWindow(const std::set<std::string>& except, pid_t pid, int seconds = 10) {
    for (int i = 0; i < seconds * 10; ++i) {
        auto r = RunProcess({"/usr/bin/xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)});
        size_t start = 0;
        for (size_t end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1)
            if (std::string id = r.out.substr(start, end - start); !except.contains(id)) return id;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
}

// Waits until `window` of the process is no longer visible; false after 10 s.
inline bool WaitGone(const std::string& window, pid_t pid) {
    for (int i = 0; i < 100; ++i) {
        auto r = RunProcess({"/usr/bin/xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)});
        if (("\n" + r.out).find("\n" + window + "\n") == std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

using lexivar::test::ChildGuard;

inline void ClickAt(const std::string& window, At at) {
    RunProcess({"/usr/bin/xdotool", "mousemove", "--window", window, std::to_string(at.x),
                std::to_string(at.y), "click", "1"});
}

// The desktop's language as the installer reads it.
inline void UseLocale(const char* lang) {
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", lang, 1);
}

struct Geometry {
    int x = 0, y = 0, w = 0, h = 0;
};

inline Geometry WindowGeometry(const std::string& window) {
    Geometry g;
    const std::string shell = RunProcess({"/usr/bin/xdotool", "getwindowgeometry", "--shell", window}).out;
    std::sscanf(shell.c_str(), "WINDOW=%*d\nX=%d\nY=%d\nWIDTH=%d\nHEIGHT=%d", &g.x, &g.y, &g.w, &g.h);
    return g;
}

// The off-screen rendering of a layout of the build's skin in a language.
inline fs::path Render(const std::string& layout, const std::string& language, const fs::path& out,
                       int page = 0) {
    RunProcess({kBuild + "/lexivar-skin-render", layout, out.string(), "--archive", kBuild + "/skin/skin.7z",
                "--language", language, "--page", std::to_string(page)});
    return out;
}

// How much of the window differs from `expected`, looking again (every
// 100 ms, `attempts` times) while a busy machine paints its first frame.
inline double ScreenDifference(const std::string& window, const fs::path& expected, int attempts = 50) {
    const fs::path shot = fs::path(expected).replace_extension(".screen.png");
    double diff = 1.0;
    for (int i = 0; i < attempts && diff > 0.01; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const Geometry g = WindowGeometry(window);
        char crop[64];
        std::snprintf(crop, sizeof crop, "%dx%d+%d+%d", g.w, g.h, g.x, g.y);
        RunProcess({"/usr/bin/import", "-window", "root", "-crop", crop, "+repage", shot.string()});
        diff = lexivar::test::PngDifference(expected, shot);
    }
    return diff;
}

// Takes a picture of the window.
inline void Screenshot(const std::string& window, const fs::path& out) {
    RunProcess({"/usr/bin/import", "-window", window, out.string()});
}

// Waits (up to about 5 s) until the window no longer looks like `before`.
inline bool WaitForChange(const std::string& window, const fs::path& before) {
    const fs::path now = fs::path(before).replace_extension(".now.png");
    for (int i = 0; i < 50; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Screenshot(window, now);
        if (lexivar::test::PngDifference(before, now) > 0.001) return true;
    }
    return false;
}

// Keys typed on the keyboard while the window has it (xdotool's names: "Return", "ctrl+v").
inline void PressKeys(const std::string& window, const std::vector<std::string>& keys) {
    // --sync waits for the focus without a bound of its own.
    RunProcess({"/usr/bin/timeout", std::to_string(10 * lexivar::test::kSlowdown), "/usr/bin/xdotool",
                "windowfocus", "--sync", window});
    std::vector<std::string> argv{"/usr/bin/xdotool", "key", "--delay", "30"};
    argv.insert(argv.end(), keys.begin(), keys.end());
    RunProcess(argv);
}

// Clicks "立即安装" until its download reaches `server`, which takes the
// connection and leaves it hanging. A busy machine can lose a click on a
// window that has only just appeared; on the progress page the spot is empty.
inline bool StartHangingDownload(const std::string& window, lexivar::test::SilentPort& server) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        ClickAt(window, kDefaultInstallBtn);
        if (server.WaitForConnection(5)) return true;
    }
    return false;
}

// Processes running the program at `program`.
inline std::vector<pid_t> ProcessesOf(const fs::path& program) {
    std::vector<pid_t> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code ec;
        if (fs::read_symlink(entry.path() / "exe", ec) == program) found.push_back(std::stoi(name));
    }
    return found;
}

// The folder of the installation the finished page names in the log.
inline fs::path FinishedFolder(const fs::path& log) {
    const std::string text = ReadFile(log);
    const size_t at = text.find("FINISHED_PAGE ") + 14;
    return text.substr(at, text.find_first_of("\r\n", at) - at);
}

}  // namespace mainwnd_e2e
