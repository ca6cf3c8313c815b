#include "download/PackageVerification.h"

#include <cstdio>

#include "download/CurlCommon.h"
#include "download/Downloader.h"
#include "download/PackageSignature.h"
#include "utils/Log.h"

namespace package_verification {

std::shared_ptr<VerifiedPackage> Verify(Download download, const DownloadOptions& options, StopSignal& stop,
                                        bool& retried, const StatusCallback& report, const Wording& wording) {
    const std::string expected = curl_common::ExpectedMd5(download.address);
    const bool checkSignature = package_signature::Required(options);
    const std::string path = download.file.Path();
    BackgroundDigests::Result digests = std::move(download.streamed);
    // What could not be computed while receiving comes from one read of the
    // open file: the bytes that will run, not whatever its name means now.
    if ((!expected.empty() && digests.md5.empty()) || (checkSignature && !digests.sha256))
        digests = BackgroundDigests::OfFile(download.file.ContentPath(), !expected.empty(), checkSignature);
    if (expected.empty()) {
        if (wording.saysWhenNoMd5)
            report(DL_CODE_MESSAGE, 0.0, (std::wstring(wording.md5Source) + L"获取url-md5失败").c_str());
    } else if (digests.md5 != expected) {
        // A digest that cannot be computed proves nothing: it fails like a wrong one.
        report(DL_CODE_MESSAGE, 0.0, (std::wstring(wording.md5Source) + L"文件md5校验失败").c_str());
        // The bytes are not the package; nobody may take them for it.
        download.file.Close();
        std::remove(path.c_str());
        if (!retried) {
            retried = true;
            if (wording.logTag)
                Utils::Log(wording.logTag, __LINE__, L"finish recv, md5 chaek failed retry once.");
            report(DL_CODE_RETRY, 0.0, wording.downloaderText);
        } else {
            if (wording.logTag)
                Utils::Log(wording.logTag, __LINE__, L"finish recv, md5 chaek failed and retry failed.");
            report(DL_CODE_FAIL, 0.0, wording.downloaderText);
        }
        return nullptr;
    }
    if (checkSignature) {
        const package_signature::Outcome outcome =
            package_signature::Check(download.address, digests.sha256, options, stop);
        if (!outcome.verified) {
            report(DL_CODE_MESSAGE, outcome.code, outcome.message.c_str());
            // Deleted before anything could make it runnable or start it.
            download.file.Close();
            std::remove(path.c_str());
            report(DL_CODE_FAIL, 0.0, wording.downloaderText);
            return nullptr;
        }
        if (!outcome.version.empty() && options.onVerifiedVersion) options.onVerifiedVersion(outcome.version);
    }
    return std::make_shared<VerifiedPackage>(std::move(download.file));
}

}  // namespace package_verification
