#include "download/PackageSignature.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

#include "download/CurlCommon.h"
#include "download/PackageStatement.h"
#include "download/StallWatch.h"
#include "utils/Log.h"
#include "utils/Text.h"

namespace package_signature {

namespace {

struct Fetched {
    int result = CURLE_OK;  // libcurl's
    long status = 0;        // HTTP
    bool tooLarge = false;
    std::string body;
};

size_t Collect(char* data, size_t size, size_t count, void* fetched) {
    auto* out = static_cast<Fetched*>(fetched);
    const size_t bytes = size * count;
    // A short count ends the transfer with libcurl's write error.
    if (out->body.size() + bytes > kMaxFileBytes) {
        out->tooLarge = true;
        return 0;
    }
    out->body.append(data, bytes);
    return bytes;
}

// One request, bounded like the package's (connection, stall, redirects) and
// as a whole by the stall bound: a signature is one packet.
Fetched Fetch(const std::string& address, const DownloadOptions& options, StopSignal& stop) {
    Fetched fetched;
    CURL* handle = curl_easy_init();
    if (!handle) {
        fetched.result = CURLE_OUT_OF_MEMORY;
        return fetched;
    }
    int rc = curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
    rc |= curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    rc |= curl_common::FollowRedirects(handle);
    rc |= curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    rc |= curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, curl_common::kConnectTimeoutSeconds);
    rc |= curl_easy_setopt(
        handle, CURLOPT_TIMEOUT,
        static_cast<long>(std::max<std::int64_t>(1, static_cast<std::int64_t>(options.stallBound.count()))));
    // An announced length above the bound ends the request before its body.
    rc |= curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxFileBytes));
    rc |= curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Collect);
    rc |= curl_easy_setopt(handle, CURLOPT_WRITEDATA, &fetched);
    fetched.result = rc == CURLE_OK
                         ? curl_common::PerformWatched(handle, curl_common::StallRuleOf(options), stop.Flag())
                         : rc;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &fetched.status);
    curl_easy_cleanup(handle);
    if (fetched.result == CURLE_FILESIZE_EXCEEDED) fetched.tooLarge = true;
    return fetched;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

Outcome Refused(double code, const std::wstring& reason) {
    return {false, code, std::wstring(kFailureText) + L"：" + reason, {}};
}

std::wstring Wide(const std::string& text) { return Utils::ToWide(text, Utils::kCodePageUtf8); }

// The version recorded on this machine, when there is one that reads as a version.
std::optional<package_statement::Version> InstalledVersion(const DownloadOptions& options) {
    if (!options.installedVersion) return std::nullopt;
    const std::string text = options.installedVersion();
    if (text.empty()) return std::nullopt;
    const auto version = package_statement::ParseVersion(text);
    if (!version) LEXIVAR_LOG(L"the recorded version is no version: %hs", text.c_str());
    return version;
}

// The version asked for, when one was; a text that is no version (it may
// have been set for the usage events only) binds nothing.
std::optional<package_statement::Version> RequestedVersion(const DownloadOptions& options) {
    if (options.requestedVersion.empty()) return std::nullopt;
    const auto version = package_statement::ParseVersion(options.requestedVersion);
    if (!version) LEXIVAR_LOG(L"the version asked for is no version: %hs", options.requestedVersion.c_str());
    return version;
}

// A statement binds name, version and digest: each must be what this run
// takes, and the signature must cover them before any of them is believed.
Outcome CheckStatement(std::string_view text, const std::optional<Platform::Sha256Digest>& sha256,
                       const DownloadOptions& options) {
    namespace ps = package_statement;
    const std::optional<ps::Statement> statement = ps::Parse(text);
    if (!statement) return Refused(0.0, L"签名文件格式错误");
    if (!sha256) return Refused(0.0, L"安装包摘要无法计算");
    if (!ps::Verify(*statement, options.publisherKey) || statement->sha256 != *sha256)
        return Refused(0.0, L"签名与安装包不符");
    const std::wstring version = Wide(ps::VersionText(statement->version));
    if (statement->name != options.packageName)
        return Refused(0.0,
                       L"签名声明的产品为" + Wide(statement->name) + L"，不是" + Wide(options.packageName));
    if (const auto requested = RequestedVersion(options); requested && *requested != statement->version)
        return Refused(0.0,
                       L"签名声明的版本为" + version + L"，不是所请求的" + Wide(ps::VersionText(*requested)));
    if (const auto installed = InstalledVersion(options); installed && statement->version < *installed)
        return Refused(0.0, std::wstring(kOlderReason) + L"（" + version + L"，已安装" +
                                Wide(ps::VersionText(*installed)) + L"）");
    return {true, 0.0, {}, ps::VersionText(statement->version)};
}

}  // namespace

std::optional<Signature> Parse(std::string_view text) {
    size_t end = text.size();
    while (end > 0 && IsBlank(text[end - 1])) --end;
    // One line end at most; the decoder refuses blanks or line ends inside the line.
    const std::string_view after = text.substr(end);
    if (after.find('\n') != after.rfind('\n')) return std::nullopt;
    const std::optional<std::string> bytes = Platform::Base64Decode(text.substr(0, end));
    if (!bytes || bytes->size() != Signature().size()) return std::nullopt;
    Signature signature{};
    std::copy(bytes->begin(), bytes->end(), signature.begin());
    return signature;
}

std::string SignatureAddress(std::string_view packageAddress) {
    const size_t pathEnd = std::min(packageAddress.find('?'), packageAddress.find('#'));
    std::string address(packageAddress.substr(0, pathEnd));
    address += ".sig";
    if (pathEnd != std::string_view::npos) address += packageAddress.substr(pathEnd);
    return address;
}

bool Required(const DownloadOptions& options) {
    if (!options.publisherKey.empty()) return true;
    static std::once_flag said;
    std::call_once(said,
                   [] { LEXIVAR_LOG(L"no publisher key is built in: packages are not signature-checked"); });
    return false;
}

Outcome Check(const std::string& packageAddress, const std::optional<Platform::Sha256Digest>& sha256,
              const DownloadOptions& options, StopSignal& stop) {
    const std::string address = SignatureAddress(packageAddress);
    Fetched fetched;
    for (int attempt = 1;; ++attempt) {
        fetched = Fetch(address, options, stop);
        // Missing (a 4xx answer) or oversized stays so; anything else may pass.
        const bool final = fetched.result == CURLE_OK || fetched.tooLarge || stop.Raised() ||
                           (fetched.status >= 400 && fetched.status < 500);
        if (final || attempt == kFetchAttempts) break;
        LEXIVAR_LOG(L"signature not received: %d, HTTP %ld", fetched.result, fetched.status);
        const double unit = options.random ? options.random() : retry_policy::UniformUnit();
        if (!stop.Pause(retry_policy::BackoffDelay(attempt - 1, unit, options.retry))) break;
    }
    Outcome outcome;
    if (fetched.tooLarge) {
        outcome = Refused(0.0, L"签名文件超过" + std::to_wstring(kMaxFileBytes) + L"字节");
    } else if (fetched.result != CURLE_OK && fetched.status >= 400) {
        outcome = Refused(static_cast<double>(fetched.status),
                          L"签名文件不可用，HTTP状态码=" + std::to_wstring(fetched.status));
    } else if (fetched.result != CURLE_OK) {
        outcome = Refused(static_cast<double>(fetched.result),
                          L"签名文件下载失败，code=" + std::to_wstring(fetched.result));
    } else if (package_statement::LooksLikeStatement(fetched.body)) {
        outcome = CheckStatement(fetched.body, sha256, options);
    } else if (const std::optional<Signature> signature = Parse(fetched.body); !signature) {
        outcome = Refused(0.0, L"签名文件格式错误");
    } else if (!sha256) {
        outcome = Refused(0.0, L"安装包摘要无法计算");
    } else if (!Platform::VerifyEd25519(
                   options.publisherKey,
                   std::string_view(reinterpret_cast<const char*>(sha256->data()), sha256->size()),
                   std::string_view(reinterpret_cast<const char*>(signature->data()), signature->size()))) {
        outcome = Refused(0.0, L"签名与安装包不符");
    } else if (const auto installed = InstalledVersion(options)) {
        // The one-line form says nothing of the version: once a version is
        // recorded here, an older package signed that way could stand in
        // for a newer one.
        outcome = Refused(0.0, L"旧格式的签名不能证明安装包不低于已安装的版本" +
                                   Wide(package_statement::VersionText(*installed)));
    } else {
        outcome.verified = true;
    }
    LEXIVAR_LOG(L"%hs: %s", address.c_str(), outcome.verified ? L"verified" : outcome.message.c_str());
    return outcome;
}

bool IsFailureMessage(std::wstring_view text) { return text.starts_with(kFailureText); }

bool IsOlderPackageMessage(std::wstring_view text) {
    return text.starts_with(std::wstring(kFailureText) + L"：" + kOlderReason);
}

}  // namespace package_signature
