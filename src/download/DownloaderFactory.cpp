/*
 * Chooses a concrete downloader from the numeric download type and moves every argument into it.
 * Values 2 and 3 pick the system-service and multi-part downloaders, and every other value, zero
 * or negative included, picks the single-stream one.
 */
#include "download/DownloaderFactory.h"

#include "download/CurlDownloader.h"
#include "download/MTCurlDownloader.h"
#include "download/WinDownloader.h"

std::unique_ptr<CDownloader> CreateDownloader(int downloadType, StatusCallback statusCallback,
                                              std::wstring url, std::wstring filePath,
                                              DownloadOptions options) {
    // The caller owns the returned object; none of the three is started here.
    switch (downloadType) {
        case 2:
            return std::make_unique<CWinDownloader>(std::move(statusCallback), std::move(url),
                                                    std::move(filePath), std::move(options));
        case 3:
            return std::make_unique<CMTCurlDownloader>(std::move(statusCallback), std::move(url),
                                                       std::move(filePath), std::move(options));
        default:
            return std::make_unique<CCurlDownloader>(std::move(statusCallback), std::move(url),
                                                     std::move(filePath), std::move(options));
    }
}
