#pragma once
// The check every downloader makes of a finished package before it may report
// it complete (1003): the MD5 the final address names, then the publisher's
// signature. One place, so that the three downloaders cannot drift apart.

#include <memory>
#include <string>

#include "download/BackgroundDigests.h"
#include "download/DownloadOptions.h"
#include "download/StopSignal.h"
#include "download/VerifiedPackage.h"
#include "platform/StagedFile.h"
#include "utils/StatusCallback.h"

namespace package_verification {

// How a downloader words what the check reports.
struct Wording {
    const wchar_t* md5Source;       // begins the MD5 messages: "curl", "mtcurl", ...
    const wchar_t* downloaderText;  // the text of the downloader's 1004 and 1005
    bool saysWhenNoMd5;             // reports "<md5Source>获取url-md5失败" for an address without one
    const wchar_t* logTag;          // names the MD5 retry in the log; null: not logged
};

struct Download {
    std::string address;                 // the final address, after redirects
    Platform::StagedFile file;           // the finished package, open for reading
    BackgroundDigests::Result streamed;  // what was hashed as it was written; the rest comes from `file`
};

// The package, verified, or nothing once the refusal has been reported. A
// package whose MD5 differs from the address's (or cannot be computed) is
// deleted, then 1006 and, the first time (`retried` is set), 1005, else 1004
// (0.0). One the signature refuses is deleted after 1006 with the reason and
// ends with 1004 (0.0). A verified package is reported by the caller (1003),
// which hands it on first.
std::shared_ptr<VerifiedPackage> Verify(Download download, const DownloadOptions& options, StopSignal& stop,
                                        bool& retried, const StatusCallback& report, const Wording& wording);

}  // namespace package_verification
