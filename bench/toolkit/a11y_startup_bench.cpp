// What serving screen readers costs the start: the time from launching the
// installer to its mapped main window (the first frame, painted as it maps)
//  A. without any session bus,
//  B. with a session bus but no accessibility bus (the common desktop where
//     no assistive technology runs),
//  C. with the accessibility bus up (the bridge is loaded and registers),
// taken in turns, 15 rounds, medians and the ratios B/A and C/A. It starts
// its own buses in a temporary folder, and the installer with a home there.
// With BASELINE_BUILD (a build from before this work) its times are taken in
// the same turns and ours are given as ratios to them.
// Usage (under a display): a11y_startup_bench BUILD_DIR [BASELINE_BUILD]
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "launch_timing.h"

namespace {

namespace fs = std::filesystem;
using launch_timing::Median;
using launch_timing::Spawn;
using launch_timing::Stop;

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s BUILD_DIR [BASELINE_BUILD]\n", argv[0]);
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    const fs::path dir = fs::temp_directory_path() / ("a11y-bench-" + std::to_string(getpid()));
    fs::create_directories(dir / "home");
    fs::create_directories(dir / "run");
    fs::permissions(dir / "run", fs::perms::owner_all, fs::perm_options::replace);
    setenv("HOME", (dir / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir / "home/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir / "home/.local/share").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
    unsetenv("AT_SPI_BUS_ADDRESS");
    unsetenv("NO_AT_BRIDGE");

    // Two session buses: one bare, one with the accessibility bus's launcher.
    std::ofstream(dir / "session.conf")
        << "<busconfig><type>session</type><listen>unix:tmpdir=" << dir.string()
        << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
           "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
           "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
    std::vector<pid_t> children;
    std::string addresses[2];
    for (int i = 0; i < 2; ++i) {
        const fs::path file = dir / ("address" + std::to_string(i));
        children.push_back(Spawn({"/bin/sh", "-c",
                                  "exec dbus-daemon --nofork --config-file=\"$0\" --print-address=3 3>\"$1\"",
                                  (dir / "session.conf").string(), file.string()}));
        for (int n = 0; n < 100 && addresses[i].find('\n') == std::string::npos; ++n) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            addresses[i] = ReadAll(file);
        }
        addresses[i] = addresses[i].substr(0, addresses[i].find('\n'));
        if (addresses[i].empty()) {
            std::fprintf(stderr, "a session bus did not start\n");
            for (pid_t pid : children) Stop(pid);
            return 1;
        }
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", addresses[1].c_str(), 1);
    children.push_back(Spawn({"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"}));
    std::this_thread::sleep_for(std::chrono::seconds(2));

    // Ours, and with BASELINE_BUILD the same program before this work, in turns.
    std::vector<std::string> builds{argv[1]};
    if (argc > 2) builds.push_back(argv[2]);
    const char* modes[] = {"A no session bus", "B session bus, no a11y bus", "C accessibility bus up"};
    std::vector<double> times[2][3];
    for (int round = 0; round < 15; ++round)
        for (int mode = 0; mode < 3; ++mode) {
            if (mode == 0)
                unsetenv("DBUS_SESSION_BUS_ADDRESS");
            else
                setenv("DBUS_SESSION_BUS_ADDRESS", addresses[mode - 1].c_str(), 1);
            for (size_t b = 0; b < builds.size(); ++b)
                times[b][mode].push_back(launch_timing::TimeToVisible(
                    d,
                    {builds[b] + "/lexivar-setup", "-isenableappsensors=false", "-ischecknet=false",
                     "-language=0", "-downloadurl=http://127.0.0.1:9/software/364"},
                    "Lexivar"));
        }
    std::printf("launch to mapped main window, median of 15 in turns:\n");
    for (int mode = 0; mode < 3; ++mode) {
        const double ours = Median(times[0][mode]);
        std::printf("  %-28s %7.1f ms  (/A %.3f)", modes[mode], ours, ours / Median(times[0][0]));
        if (builds.size() > 1) {
            const double base = Median(times[1][mode]);
            std::printf("  baseline %7.1f ms  ours/baseline %.3f", base, ours / base);
        }
        std::printf("\n");
    }
    // The launcher first: it ends the accessibility bus it started.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        kill(*it, SIGTERM);
        waitpid(*it, nullptr, 0);
    }
    XCloseDisplay(d);
    fs::remove_all(dir);
    return 0;
}
