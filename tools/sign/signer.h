#pragma once
// The publisher's side of package signatures: the ".sig" file the installer
// checks before it runs a downloaded package.

#include <optional>
#include <string>
#include <string_view>

namespace signer {

// The text of the ".sig" file of the file at `path`: the standard Base64 of the
// Ed25519 signature, made with the private key in `privateKeyPem`, of the file's
// SHA-256 digest, and a line end. Nothing when the key is no Ed25519 private
// key or the file cannot be read; `error` then says which.
std::optional<std::string> SignatureFileText(std::string_view privateKeyPem, const std::string& path,
                                             std::string& error);

}  // namespace signer
