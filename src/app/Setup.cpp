/*
 * Attaches the usage reports, and attaches the display, window, stop and raise hooks only when no
 * window step is attached yet, then runs the entry.
 */
#include "app/Setup.h"

#include "app/AnalyticsReports.h"
#include "app/WindowStart.h"
#include "utils/CommandLine.h"

int RunSetup(EntryHooks& hooks) {
    AttachAnalyticsReports(hooks);
    if (!hooks.WindowStart) {
        hooks.OpenDisplay = &OpenInstallerDisplay;
        hooks.WindowStart = [] { return RunMainWindow(WindowReports(), UsageStatisticsChanged); };
        hooks.WindowStop = &StopMainWindow;
        hooks.RaiseRunningInstance = &RaiseRunningInstaller;
    }
    return RunInstaller(hooks, Utils::CommandLine::FromProcess());
}
