#pragma once
// The one interface every downloader offers.

#include <memory>
#include <mutex>
#include <utility>

#include "download/VerifiedPackage.h"
#include "utils/StatusCallback.h"

class CDownloader {
public:
    virtual ~CDownloader() = default;
    // Begins (or begins again) a run on a worker thread and returns at once. The
    // run reports 1001, progress, and ends with exactly one of 1003, 1004, 1005;
    // a run that gets no thread reports only 1004, before Start returns.
    virtual void Start() = 0;

    // The package a run verified, open, once it has reported 1003 (from the
    // 1003 callback on); nothing before, or once taken.
    std::shared_ptr<VerifiedPackage> TakeVerifiedPackage() {
        std::lock_guard<std::mutex> lock(m_packageMutex);
        return std::move(m_package);
    }

protected:
    // Called just before a run reports 1003.
    void HandOver(std::shared_ptr<VerifiedPackage> package) {
        std::lock_guard<std::mutex> lock(m_packageMutex);
        m_package = std::move(package);
    }

private:
    std::mutex m_packageMutex;
    std::shared_ptr<VerifiedPackage> m_package;
};
