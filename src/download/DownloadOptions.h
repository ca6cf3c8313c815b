#pragma once
// Pauses, clocks and the publisher key of the downloaders. The defaults are
// the product's; tests shorten the pauses and drive the clock so that they
// need not wait.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "download/PublisherKey.h"
#include "download/RetryPolicy.h"

struct DownloadOptions {
    // The waits between attempts, the same for every downloader (RetryPolicy.h).
    retry_policy::Settings retry;
    // A uniform number in [0, 1) for the waits' jitter; empty: a real random source.
    std::function<double()> random;
    std::chrono::milliseconds partStagger{100};  // multi-part, between starting two parts
    // The most a download may receive from a server that announced no length
    // (the system-style downloader asks no HEAD); a response beyond it fails.
    std::int64_t unannouncedLengthLimit = std::int64_t{4} << 30;
    // The stall rule of every request of every downloader (StallWatch.h): once
    // sent, a request that received fewer than stallMinimumBytes of its answer
    // in the last stallBound is abandoned as a timeout and retried within its
    // budget.
    std::chrono::seconds stallBound{30};
    std::int64_t stallMinimumBytes = 1024;
    // Where the single-stream downloader keeps a partial download for a later
    // run (ResumeStore.h); empty: the partial lives beside the package and
    // goes with it.
    std::string resumeFolder;
    // Calendar time in whole seconds; the progress limits count calendar seconds.
    std::function<std::int64_t()> now;
    // Told why a package's length could not be learned (the usage reports
    // take it); empty: nobody is told.
    std::function<void(const std::wstring& reason)> reportFailureReason;
    // Whether the transfer library initialised; without it the multi-part
    // downloader cannot resolve the real address.
    bool curlUsable = true;
    // The Ed25519 public key (PEM) a package's signature must verify under
    // before any downloader reports it complete; empty: no signature is checked.
    std::string publisherKey = EmbeddedPublisherKey();
    // What a signed statement beside the package must say before it is taken:
    // this product's name, the version asked for (empty: any), and no version
    // older than the one installed here (nothing recorded: empty). The last is
    // asked for when the signature is checked, so a record written meanwhile counts.
    std::string packageName = "Lexivar";
    std::string requestedVersion;
    std::function<std::string()> installedVersion;
    // Told the version of a package whose statement verified, before the
    // downloader reports it complete; not called for the older one-line form.
    std::function<void(const std::string& version)> onVerifiedVersion;
};

std::int64_t CalendarSeconds(const DownloadOptions& options);

// The schedule of waits of one download (or of one part of it).
retry_policy::Schedule RetrySchedule(const DownloadOptions& options);
