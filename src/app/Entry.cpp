#include "app/Entry.h"

#include "platform/CrashHandler.h"
#include "platform/TerminationRequests.h"
#include "utils/CommandLine.h"
#include "utils/InstanceMutex.h"
#include "utils/Log.h"
#include "utils/Text.h"

#include <curl/curl.h>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Variables that make the dynamic loader pull code into our children (and into
// anything we load later) are dropped at once, before anything can start.
void HardenLibrarySearch() {
    for (const char* name : {"LD_PRELOAD", "LD_LIBRARY_PATH", "LD_AUDIT"}) unsetenv(name);
}

// The user's own "do not track" (DO_NOT_TRACK=1), which outweighs whatever
// the publisher's settings file or command line ask for.
bool UserAsksNotToBeTracked() {
    const char* value = std::getenv("DO_NOT_TRACK");
    return value != nullptr && std::string(value) == "1";
}

void Call(const std::function<void()>& hook) {
    if (hook) hook();
}

}  // namespace

int RunInstaller(EntryHooks& hooks, const Utils::CommandLine& commandLine) {
    InstallerSettings& settings = InstallerSettings::Instance();

    HardenLibrarySearch();                                                  // 1
    Platform::InstallCrashHandlers([&hooks] { Call(hooks.CrashReport); });  // 2
    if (curl_global_init(CURL_GLOBAL_ALL) != 0) {                           // 3
        settings.CurlUsable = false;
        Call(hooks.TransferFailureReport);
    }

    Utils::InstanceMutex mutex(kMutexBaseName);  // 4
    mutex.Acquire();
    if (!mutex.IsHeld()) {
        if (!mutex.HeldElsewhere()) {
            // No other installer runs: the lock itself failed. Leaving without a
            // word would read as "another installer runs" and hide the cause.
            const std::string line =
                "lexivar-setup: cannot take the single-instance lock: " + mutex.FailureText() + "\n";
            std::fputs(line.c_str(), stderr);
            LEXIVAR_LOG(L"cannot take the single-instance lock: %ls\r\n",
                        Utils::ToWide(mutex.FailureText(), Utils::kCodePageUtf8).c_str());
            return kExitAnotherInstance;
        }
        // Nothing of its own is shown and nothing cleaned up; the user sees the running one.
        Call(hooks.RaiseRunningInstance);
        return kExitAnotherInstance;
    }

    // From here on there is something to end properly: a request from outside
    // closes the window, and the steps after it deliver or stage the usage
    // events, clean up and release the lock.
    Platform::TerminationWatch termination([&hooks] { Call(hooks.WindowStop); });
    settings.ApplyCommandLine(commandLine);  // 5
    if (UserAsksNotToBeTracked()) settings.IsEnableAppSensors = false;
    // The user's own "no" from an earlier run, as "-isenableappsensors=false" would.
    if (settings.IsEnableAppSensors && hooks.UsageStatisticsDeclined && hooks.UsageStatisticsDeclined()) {
        settings.IsEnableAppSensors = false;
        settings.UsageStatisticsDeclined = true;
    }
    if (hooks.OpenDisplay && !hooks.OpenDisplay()) {
        curl_global_cleanup();
        mutex.Release();
        return kExitNoDisplay;
    }
    const bool sensors = settings.IsEnableAppSensors;
    if (sensors && hooks.AnalyticsStart) hooks.AnalyticsStart(settings);  // 6

    std::shared_ptr<void> window;  // 7-8: returns at once until a window is attached
    if (hooks.WindowStart) window = hooks.WindowStart();

    if (sensors) Call(hooks.AnalyticsStop);  // 9
    curl_global_cleanup();                   // 10
    window.reset();                          // 11
    mutex.Release();                         // 12
    return kExitNormal;                      // 13
}
