#pragma once
// The usage reports: tracker start and stop, the transfer-library failure and
// the crash report at the entry's points, and the reports the main window
// makes (the download's among them), handed to the window when it is made.
#include "app/Entry.h"
#include "ui/MainWndReports.h"

void AttachAnalyticsReports(EntryHooks& hooks);

// The main window's reports while the tracker runs; empty otherwise, so that a
// window without statistics builds no report at all.
MainWndReports WindowReports();

// The user ticked or unticked "send usage statistics": the choice is
// remembered for the next run, and a no ends the statistics of this run at
// once: nothing more is sent or staged, and what was staged is deleted.
void UsageStatisticsChanged(bool on);
