#include "app/WindowStart.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "app/InstallerSettings.h"
#include "toolkit/message.h"
#include "toolkit/message_loop.h"
#include "toolkit/startup.h"
#include "ui/CMainWnd.h"
#include "ui/MessagePump.h"

namespace {

// The loop may only be posted to while the toolkit is up: these say when.
std::mutex g_stopMutex;
bool g_stopRequested = false;
bool g_loopRunning = false;

}  // namespace

void RaiseRunningInstaller() {
    // Leaving with the usual code soon matters more than the raise: a display
    // that does not answer within this bound gets no more of our time.
    // Found by its class alone: its title is in the language it speaks,
    // which need not be this one's.
    toolkit::RaiseWindowOfOtherProcess(toolkit::kWindowResName, toolkit::kWindowResClass, "",
                                       std::chrono::seconds(2));
}

bool OpenInstallerDisplay() {
    if (toolkit::Startup(toolkit::BackendKind::Display)) return true;
    // Windows are shown through X (a Wayland session offers it as well).
    const char* display = std::getenv("DISPLAY");
    const std::string line =
        display && *display
            ? "lexivar-setup: cannot open the display \"" + std::string(display) + "\"\n"
            : std::string("lexivar-setup: no display to show the installer on (DISPLAY is not set)\n");
    std::fputs(line.c_str(), stderr);
    return false;
}

std::shared_ptr<void> RunMainWindow(MainWndReports reports,
                                    std::function<void(bool)> usageStatisticsChanged) {
    if (!toolkit::MessageLoop::Instance().HasBackend()) return nullptr;
    AttachMessagePump();
    const InstallerSettings& settings = InstallerSettings::Instance();
    MainWndEnvironment environment;
    environment.reports = std::move(reports);
    environment.usageStatisticsChanged = std::move(usageStatisticsChanged);
    if (settings.LanguageGiven) environment.languageOption = settings.LanguageIndex;
    MainWndSettings windowSettings;
    windowSettings.DownloadUrl = settings.DownloadUrl;
    windowSettings.InstCmd = settings.InstCmd;
    windowSettings.DownloadType = settings.DownloadType;
    windowSettings.DownloadScale = settings.DownloadScale;
    windowSettings.IsCheckNet = settings.IsCheckNet;
    windowSettings.InsNew = settings.InsNew;
    windowSettings.CurlUsable = settings.CurlUsable;
    windowSettings.DlAppVersion = settings.DlAppVersion;
    windowSettings.UsageStatistics = settings.IsEnableAppSensors;
    // Switched off by the publisher, the command line or DO_NOT_TRACK, the
    // box cannot turn them on; off by the user's own earlier no, it can.
    windowSettings.UsageStatisticsChangeable =
        settings.IsEnableAppSensors || settings.UsageStatisticsDeclined;
    auto* wnd = new CMainWnd(std::move(windowSettings), std::move(environment));
    std::shared_ptr<CMainWnd> owner(wnd, [](CMainWnd* w) {
        delete w;
        toolkit::Shutdown();
    });
    {
        std::lock_guard lock(g_stopMutex);
        if (g_stopRequested) return nullptr;
        g_loopRunning = true;
    }
    // Creation may already show a prompt with a loop of its own.
    wnd->Create(0, kWindowName, toolkit::ws::Visible | toolkit::ws::OverlappedWindow, 0);
    wnd->CenterWindow();
    wnd->ShowModal();
    std::lock_guard lock(g_stopMutex);
    g_loopRunning = false;
    // Stopped from outside: the window may have jobs running (a download, the
    // package installer's output); they end with it, before the tracker and
    // the transfer library are gone.
    if (g_stopRequested) return nullptr;
    return owner;
}

void StopMainWindow() {
    std::lock_guard lock(g_stopMutex);
    g_stopRequested = true;
    // A quit ends every modal loop, the prompts' included.
    if (g_loopRunning) toolkit::MessageLoop::Instance().PostQuit(0);
}
