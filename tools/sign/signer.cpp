#include "signer.h"

#include "download/BackgroundDigests.h"

namespace signer {

std::optional<std::string> SignatureText(std::string_view privateKeyPem, const Platform::Sha256Digest& digest,
                                         std::string& error) {
    // Ed25519 signs the digest's bytes as its message, in one piece.
    const std::optional<std::string> signature = Platform::SignEd25519(
        privateKeyPem, std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
    if (!signature) {
        error = "the key is no Ed25519 private key without a pass phrase";
        return std::nullopt;
    }
    return Platform::Base64Encode(*signature) + "\n";
}

std::optional<std::string> SignatureFileText(std::string_view privateKeyPem, const std::string& path,
                                             std::string& error) {
    const std::optional<Platform::Sha256Digest> digest = BackgroundDigests::OfFile(path, false, true).sha256;
    if (!digest) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    return SignatureText(privateKeyPem, *digest, error);
}

}  // namespace signer
