#pragma once
// The one interface every downloader offers.

#include "utils/StatusCallback.h"

class CDownloader {
public:
    virtual ~CDownloader() = default;
    // Begins (or begins again) a run on a worker thread and returns at once. The
    // run reports 1001, progress, and ends with exactly one of 1003, 1004, 1005;
    // a run that gets no thread reports only 1004, before Start returns.
    virtual void Start() = 0;
};
