#pragma once
// The downloader that hands the whole transfer to the system's URL download
// service and follows it through a bind-status callback. The name is the one
// its log lines and settings (DownloadType=2) have always used; the service
// is our own, on libcurl, on both systems (UrlDownloadService).

#include <atomic>
#include <string>

#include "download/DownloadOptions.h"
#include "download/Downloader.h"
#include "download/RestartableWorker.h"
#include "download/StopSignal.h"
#include "download/UrlDownloadService.h"

class CWinDownloader final : public CDownloader {
public:
    class CBindCallback final : public url_download::IBindStatusCallback {
    public:
        ~CBindCallback() override;
        void SetStatusCallback(StatusCallback statusCallback);
        void Abort() { m_abort.store(true); }
        // Where the last download came from after its redirects; empty when it
        // was not redirected.
        const std::wstring& RedirectedUrl() const { return m_redirectedUrl; }
        // The length the last download announced, 0 when it announced none.
        std::uint64_t LastLength() const { return m_lastLength; }

        url_download::HResult OnStartBinding(void* binding) override;
        url_download::HResult OnProgress(std::uint64_t progress, std::uint64_t progressMax,
                                         std::uint32_t statusCode, const wchar_t* statusText) override;
        url_download::HResult OnStopBinding(url_download::HResult result, const wchar_t* error) override;
        url_download::HResult GetBindInfo(std::uint32_t* flags, url_download::BindInfo* info) override;

    private:
        StatusCallback m_statusCallback;
        std::atomic<bool> m_abort{false};
        void* m_binding = nullptr;
        std::uint64_t m_lastProgress = 0;
        std::uint64_t m_lastLength = 0;
        std::wstring m_redirectedUrl;
    };

    CWinDownloader(StatusCallback statusCallback, std::wstring url, std::wstring filePath,
                   DownloadOptions options = {});
    ~CWinDownloader() override;

    // Every start after a finished run downloads again.
    void Start() override;

    // The address handed to the service: "file:///" addresses as given, any other
    // percent-encoded over its UTF-8 bytes.
    static std::wstring DownloadUrl(const std::wstring& url);

private:
    static constexpr int kAttempts = 3;
    void dlThreadFun();  // the worker's whole run, by the name its log lines carry
    void CheckDigest(const std::wstring& url, Platform::StagedFile file);
    void Report(std::int32_t code, double value, const wchar_t* text);

    CBindCallback m_bindCallback;
    StatusCallback m_statusCallback;
    std::wstring m_filePath;
    std::wstring m_url;
    DownloadOptions m_options;
    bool m_retried = false;
    StopSignal m_stop;
    RestartableWorker m_worker;
};
