#pragma once
// The window start point of the entry: the toolkit comes up on the display,
// the main window is created, centred and run modally; the call returns when
// it is gone.
#include <functional>
#include <memory>

#include "ui/MainWndReports.h"

// Opens the user's display for the toolkit. Without one the installer has
// nothing to show and must not pretend to run: false, after one line on
// stderr. The off-screen backend is for tests and tools only.
bool OpenInstallerDisplay();
// Brings the window of the installer that already runs to the front.
void RaiseRunningInstaller();

// The returned object is the main window; releasing it ends the window's jobs
// and then the toolkit. Needs an open display. The window makes `reports`,
// and tells `usageStatisticsChanged` when the user ticks or unticks "send
// usage statistics".
std::shared_ptr<void> RunMainWindow(MainWndReports reports,
                                    std::function<void(bool)> usageStatisticsChanged = {});

// Any thread, at any time: the main window's loop ends as if the window had
// been closed, prompts included, or never begins. The window is then released
// before RunMainWindow returns, so its jobs end before anything they use goes.
void StopMainWindow();
