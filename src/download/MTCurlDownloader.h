#pragma once
// The multi-part downloader: up to two byte ranges over parallel libcurl
// connections, each into a part file of its own that a later run resumes; the
// parts are joined and checked against the MD5 in the final address.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "download/BackgroundDigests.h"
#include "download/DownloadOptions.h"
#include "download/Downloader.h"
#include "download/RestartableWorker.h"
#include "download/RetryPolicy.h"
#include "download/StallWatch.h"
#include "download/StopSignal.h"
#include "platform/StagedFile.h"

typedef void CURL;
class BodyFile;

class CMTCurlDownloader final : public CDownloader {
public:
    static constexpr std::int64_t kPartUnit = 10485760;  // below two of these: one part
    static constexpr int kMaxParts = 2;
    static constexpr std::int64_t kMinimumLength = 256;
    // An address lookup that found no length of at least kMinimumLength.
    static constexpr int kNoUsableLength = -998;

    struct DownloadPartNode {
        DownloadPartNode() = default;
        ~DownloadPartNode();
        DownloadPartNode(const DownloadPartNode&) = delete;
        DownloadPartNode& operator=(const DownloadPartNode&) = delete;
        // False when what the part received could not all be written.
        bool CloseFile();

        // The first part's digests grow as it is written; the join adds the rest.
        // Declared before the file, which feeds them until it closes.
        std::unique_ptr<BackgroundDigests> digests;
        std::unique_ptr<BodyFile> file;
        std::int64_t first = 0;  // position in the resource of the part's first byte
        std::int64_t next = 0;   // position in the resource of the next byte this part needs
        std::int64_t last = 0;   // position of the part's last byte
        CURL* handle = nullptr;
        CMTCurlDownloader* owner = nullptr;
        curl_common::StallWatch stall;  // of the attempt that runs
        std::string realUrl;
        std::string partPath;
        int status = -1;  // -1 to download, 0 complete, -2 no part file, else the last libcurl result
        std::atomic<std::int64_t> received{0};
        // Position in the resource of the next byte the current response carries;
        // -1 until its status is known. A server that ignores the range starts at 0.
        std::int64_t streamPos = -1;
        retry_policy::Answer answer;  // of the attempt's response
    };

    // Sizes of the parts of a resource of `totalLength` bytes, in order.
    static std::vector<std::int64_t> PartSizes(std::int64_t totalLength);

    CMTCurlDownloader(StatusCallback statusCallback, std::wstring url, std::wstring filePath,
                      DownloadOptions options = {});
    ~CMTCurlDownloader() override;

    void Start() override;

private:
    // The method names below are the ones its log lines carry, kept so that
    // logs read the same everywhere: Start_Down is the worker's whole run,
    // getRealDownloadUrl the address lookup, downloadExe one attempt at one
    // part, downloadThreadFun a part's thread and waitForFinishThreadFun the
    // thread that joins and checks the parts.
    void Start_Down();
    // One address lookup (HEAD): 0 when it found the final address and a
    // usable length, else libcurl's result or kNoUsableLength.
    int getRealDownloadUrl(const std::string& url);
    // Waits before the next attempt after `answer`; false when none is to follow.
    bool WaitBeforeRetry(retry_policy::Schedule& schedule, const retry_policy::Answer& answer);
    void BuildParts();
    // `budget` and `schedule`: what the address lookup left of the retry budget
    // and of the waiting time; each part goes on with them.
    void RunParts(int budget, const retry_policy::Schedule& schedule);
    int downloadExe(DownloadPartNode& node);
    void downloadThreadFun(DownloadPartNode& node, int budget, retry_policy::Schedule schedule);
    void waitForFinishThreadFun();
    void FinishComplete();
    void FinishFailed(int error);
    // The part files joined into the package, open; nothing when they could not be.
    Platform::StagedFile JoinParts(BackgroundDigests* digests);
    void ReleaseNodes();
    void DeletePartFiles() const;
    std::string PartPath(int index) const;
    void SetLastPercent(double percent);
    double LastPercent();

    static size_t WritePart(char* data, size_t size, size_t count, void* node);
    static int SharedProgress(void* node, std::int64_t, std::int64_t, std::int64_t, std::int64_t);
    void Report(std::int32_t code, double value, const wchar_t* text);

    std::vector<std::unique_ptr<DownloadPartNode>> m_parts;
    StatusCallback m_statusCallback;
    std::wstring m_filePath;
    std::wstring m_url;
    std::string m_narrowPath;
    std::string m_realUrl;
    std::int64_t m_totalLength = -1;
    std::string m_expectedMd5;
    retry_policy::Answer m_lookupAnswer;  // of the last address lookup
    double m_lastPercent = 0.0;
    std::mutex m_lock;  // guards the last percent and the last progress time
    std::int64_t m_lastProgressTime = 0;
    bool m_retried = false;
    DownloadOptions m_options;
    StopSignal m_stop;
    RestartableWorker m_worker;
};
