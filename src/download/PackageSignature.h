#pragma once
// Whether a downloaded package comes from its publisher. Beside the package the
// server publishes "<final package address>.sig": one line, the standard Base64
// of the 64-byte Ed25519 signature of the 32-byte SHA-256 digest of the whole
// package file. A program built with the publisher's public key accepts a
// package only when that signature verifies under it, as the last step before
// a downloader reports the package complete (1003); without a key nothing is
// fetched or checked.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "download/DownloadOptions.h"
#include "download/Downloader.h"
#include "download/StopSignal.h"
#include "platform/Crypto.h"

namespace package_signature {

using Signature = std::array<uint8_t, 64>;

// A signature file is one short line; anything longer is not waited for.
inline constexpr size_t kMaxFileBytes = 4096;
// How often a signature that could not be received is asked for (a 4xx
// answer or an oversized file is final at once).
inline constexpr int kFetchAttempts = 3;
// Every refusal's message (the 1006 text) begins with this; the reason follows.
inline constexpr wchar_t kFailureText[] = L"安装包签名校验失败";
// The reason of a refusal for a package older than the one installed.
inline constexpr wchar_t kOlderReason[] = L"安装包版本低于本机已安装的版本";

// The signature a one-line ".sig" file holds: exactly one line of standard Base64 that
// decodes to 64 bytes; blanks and one line end after it are allowed, nothing
// else is. Nothing for any other text.
std::optional<Signature> Parse(std::string_view text);

// Where the signature of the package at `packageAddress` is: ".sig" appended
// to its path, before any query or fragment.
std::string SignatureAddress(std::string_view packageAddress);

// Whether packages must be signed (a key is set); says once in the
// diagnostic log when they are not checked.
bool Required(const DownloadOptions& options);

struct Outcome {
    bool verified = false;
    double code = 0.0;     // the HTTP status or libcurl result when the signature was not received
    std::wstring message;  // kFailureText and the reason, for the 1006 before the failure
    std::string version;   // of a verified statement; empty for the one-line form
};

// Fetches the signature of the package at `packageAddress` (the final address,
// after redirects) under the bounds of a package request, and verifies it with
// `options.publisherKey` against the package's SHA-256, and a statement's name
// and version against what `options` asks for. A package whose digest could
// not be computed is refused.
Outcome Check(const std::string& packageAddress, const std::optional<Platform::Sha256Digest>& sha256,
              const DownloadOptions& options, StopSignal& stop);

// Whether a 1006 text is a signature refusal.
bool IsFailureMessage(std::wstring_view text);
// Whether it refuses a package older than the installed version.
bool IsOlderPackageMessage(std::wstring_view text);

}  // namespace package_signature
