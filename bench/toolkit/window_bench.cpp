// Window start-up and animation cost under the current X display:
//  - time until the main window is visible, against `zenity --info` started
//    the same way (median of 5 each, ratio reported);
//  - with INSTALLER (dist/lexivar-setup, say): the same for the installer
//    itself, launch to its main window mapped, median of 9 against zenity;
//  - the same at twice the scale (GDK_SCALE=2), against 1x (21 pairs);
//  - CPU time of the running 49-frame animation over 10 s;
//  - resident memory with the skin loaded;
//  - with --vs OTHER_BUILD (an earlier build of the same tools): time to the
//    visible window and the animation's CPU of both, taken in turns in one
//    run, and their ratios.
// Usage: toolkit_window_bench BUILD_DIR [INSTALLER] [--vs OTHER_BUILD]
#include <X11/Xlib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "launch_timing.h"

namespace {

using launch_timing::Clock;
using launch_timing::Median;
using launch_timing::Spawn;
using launch_timing::Stop;
using launch_timing::TimeToVisible;

// The previewer showing the progress page (the animation running).
std::vector<std::string> Previewer(const std::string& build) {
    return {build + "/lexivar-skin-render", "mainWnd.xml", "/dev/null", "--archive",
            build + "/skin/skin.7z",        "--window",    "--page",    "2"};
}

// CPU time of all the process's threads, from the scheduler's own
// nanosecond count: the tick-based figures of /proc/PID/stat would make a
// tenth of a second of CPU coarse by a tenth.
double CpuSeconds(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code ec;
    unsigned long long ns = 0;
    for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
        std::ifstream in(task.path() / "schedstat");
        unsigned long long onCpu = 0;
        if (in >> onCpu) ns += onCpu;
    }
    return double(ns) / 1e9;
}

long RssKiB(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// Share of one core the animation takes over 10 s, once it runs.
double AnimationCpu(Display* d, const std::string& build) {
    pid_t pid = -1;
    TimeToVisible(d, Previewer(build), "mainWnd.xml", &pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double before = CpuSeconds(pid);
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = CpuSeconds(pid) - before;
    Stop(pid);
    return cpu / wall;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> positional;
    std::string other;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--vs" && i + 1 < argc)
            other = argv[++i];
        else
            positional.push_back(argv[i]);
    }
    if (positional.empty()) {
        std::fputs("usage: toolkit_window_bench BUILD_DIR [INSTALLER] [--vs OTHER_BUILD]\n", stderr);
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fputs("no display\n", stderr);
        return 1;
    }
    const std::string build = positional[0];
    const std::vector<std::string> ours = Previewer(build);
    unsetenv("GDK_SCALE");
    std::vector<std::string> zenity = {"/usr/bin/zenity", "--info", "--title=lexivar-bench-peer",
                                       "--text=Lexivar"};
    std::vector<double> ourTimes, peerTimes;
    for (int i = 0; i < 5; ++i) {
        ourTimes.push_back(TimeToVisible(d, ours, "mainWnd.xml"));
        peerTimes.push_back(TimeToVisible(d, zenity, "lexivar-bench-peer"));
    }
    double our = Median(ourTimes), peer = Median(peerTimes);
    std::printf("visible: main window %.1f ms, zenity --info %.1f ms, ratio %.2f (median of 5)\n", our, peer,
                our / peer);

    // Twice the scale: four times the pixels to draw and to send. Taken in
    // turns and compared pair by pair, so that the load of a shared machine
    // drifting during the run moves both sides alike.
    std::vector<double> oneTimes, twoTimes, scaleRatios;
    for (int i = 0; i < 21; ++i) {
        // Each side goes first every other time: the one that follows
        // another window's teardown is a little slower.
        for (int scale : i % 2 ? std::vector{2, 1} : std::vector{1, 2}) {
            if (scale == 2) setenv("GDK_SCALE", "2", 1);
            (scale == 2 ? twoTimes : oneTimes).push_back(TimeToVisible(d, ours, "mainWnd.xml"));
            unsetenv("GDK_SCALE");
        }
        scaleRatios.push_back(twoTimes.back() / oneTimes.back());
    }
    std::printf("visible at 2x: %.1f ms, at 1x %.1f ms, ratio %.2f (medians of 21 pairs)\n", Median(twoTimes),
                Median(oneTimes), Median(scaleRatios));

    if (!other.empty()) {
        const std::vector<std::string> theirs = Previewer(other);
        std::vector<double> ourTurns, theirTurns, ratios;
        for (int i = 0; i < 21; ++i) {
            if (i % 2) theirTurns.push_back(TimeToVisible(d, theirs, "mainWnd.xml"));
            ourTurns.push_back(TimeToVisible(d, ours, "mainWnd.xml"));
            if (i % 2 == 0) theirTurns.push_back(TimeToVisible(d, theirs, "mainWnd.xml"));
            ratios.push_back(ourTurns.back() / theirTurns.back());
        }
        std::printf("visible against %s: %.1f ms vs %.1f ms, ratio %.2f (medians of 21 pairs)\n",
                    other.c_str(), Median(ourTurns), Median(theirTurns), Median(ratios));
        std::vector<double> ourCpu, theirCpu, cpuRatios;
        for (int i = 0; i < 5; ++i) {
            ourCpu.push_back(AnimationCpu(d, build));
            theirCpu.push_back(AnimationCpu(d, other));
            cpuRatios.push_back(ourCpu.back() / theirCpu.back());
        }
        std::printf("animation against %s: %.2f%% vs %.2f%% of one core, ratio %.2f (medians of 5 pairs)\n",
                    other.c_str(), 100 * Median(ourCpu), 100 * Median(theirCpu), Median(cpuRatios));
    }

    if (positional.size() > 1) {
        // The installer keeps its lock, records and usage state in a home of
        // its own, and never gets as far as the network.
        char home[] = "/tmp/lexivar-window-bench-XXXXXX";
        if (!mkdtemp(home)) return 1;
        setenv("HOME", home, 1);
        setenv("XDG_RUNTIME_DIR", home, 1);
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DATA_HOME");
        std::vector<std::string> installer = {positional[1], "-downloadurl=http://127.0.0.1:9/software/364",
                                              "-isenableappsensors=false"};
        std::vector<double> setupTimes, zenityTimes;
        for (int i = 0; i < 9; ++i) {
            setupTimes.push_back(TimeToVisible(d, installer, "Lexivar"));
            zenityTimes.push_back(TimeToVisible(d, zenity, "lexivar-bench-peer"));
        }
        std::sort(setupTimes.begin(), setupTimes.end());
        std::printf(
            "installer %s: launch to mapped window %.1f ms (min %.1f, max %.1f), zenity --info %.1f ms, "
            "ratio %.2f (median of 9)\n",
            positional[1].c_str(), Median(setupTimes),
            *std::min_element(setupTimes.begin(), setupTimes.end()),
            *std::max_element(setupTimes.begin(), setupTimes.end()), Median(zenityTimes),
            Median(setupTimes) / Median(zenityTimes));
        std::filesystem::remove_all(home);
    }

    if (other.empty())
        std::printf("animation: %.2f%% of one core over 10 s\n", 100.0 * AnimationCpu(d, build));
    pid_t pid = -1;
    TimeToVisible(d, ours, "mainWnd.xml", &pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::printf("resident memory with the skin loaded: %.1f MiB\n", RssKiB(pid) / 1024.0);
    Stop(pid);
    XCloseDisplay(d);
    return 0;
}
