#pragma once
// The installer as it ships: the usage reports and the main window on the
// user's display attached to the entry's points. A host that attached its own
// window step keeps it and gets everything else the same.
#include "app/Entry.h"

// Runs the whole installer with the process's command line; the exit code.
int RunSetup(EntryHooks& hooks);
