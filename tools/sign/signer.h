#pragma once
// The publisher's side of package signatures: the ".sig" file the installer
// checks before it runs a downloaded package.

#include <optional>
#include <string>
#include <string_view>

#include "platform/Crypto.h"

namespace signer {

// The text of the ".sig" file of a package whose SHA-256 digest is `digest`:
// the standard Base64 of the Ed25519 signature of the digest, made with the
// private key in `privateKeyPem`, and a line end. Nothing when the key is no
// Ed25519 private key (or needs a pass phrase); `error` then says so.
std::optional<std::string> SignatureText(std::string_view privateKeyPem, const Platform::Sha256Digest& digest,
                                         std::string& error);

// The same for the file at `path`; nothing also when it cannot be read.
std::optional<std::string> SignatureFileText(std::string_view privateKeyPem, const std::string& path,
                                             std::string& error);

// The signed statement of the package named `name` at version `version`
// whose SHA-256 digest is `digest` (PackageStatement.h), which ties the
// signature to that release. Nothing, with `error` saying why, for a name or
// version a statement cannot carry or a key that cannot sign.
std::optional<std::string> StatementText(std::string_view privateKeyPem, std::string_view name,
                                         std::string_view version, const Platform::Sha256Digest& digest,
                                         std::string& error);

// The same for the file at `path`; nothing also when it cannot be read.
std::optional<std::string> StatementFileText(std::string_view privateKeyPem, std::string_view name,
                                             std::string_view version, const std::string& path,
                                             std::string& error);

}  // namespace signer
