/*
 * Produces the text of a package's .sig file in two forms: a Base64 Ed25519 signature over the raw
 * SHA-256 digest, or a statement that signs the name, version and digest together. The FileText
 * variants hash the file first and hand the digest to the matching Text function. Every failure
 * returns an empty optional with a message in error.
 */
#include "signer.h"

#include <algorithm>

#include "download/BackgroundDigests.h"
#include "download/PackageStatement.h"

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
    // Only the sha256 result is used; when it is absent, the file is reported as unreadable.
    const std::optional<Platform::Sha256Digest> digest = BackgroundDigests::OfFile(path, false, true).sha256;
    if (!digest) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    return SignatureText(privateKeyPem, *digest, error);
}

std::optional<std::string> StatementText(std::string_view privateKeyPem, std::string_view name,
                                         std::string_view version, const Platform::Sha256Digest& digest,
                                         std::string& error) {
    using namespace package_statement;
    // Name and version are checked before the key is used, so bad input fails without signing.
    if (!IsValidName(name)) {
        error =
            "the name must be 1 to 64 letters, digits, '.', '_', '+' or '-', starting with a letter or digit";
        return std::nullopt;
    }
    const std::optional<Version> parsed = ParseVersion(version);
    if (!parsed) {
        error = "the version must be three numbers like 1.7.9, without leading zeros";
        return std::nullopt;
    }
    // The signature slot starts empty; SignedText builds the signed bytes from name, version and
    // digest, so the signature covers exactly those three fields.
    Statement statement{std::string(name), *parsed, digest, {}};
    const std::optional<std::string> signature =
        Platform::SignEd25519(privateKeyPem, SignedText(statement.name, statement.version, statement.sha256));
    // The size check must come before the copy below, because the statement's signature array has
    // a fixed length.
    if (!signature || signature->size() != statement.signature.size()) {
        error = "the key is no Ed25519 private key without a pass phrase";
        return std::nullopt;
    }
    std::copy(signature->begin(), signature->end(), statement.signature.begin());
    return FileText(statement);
}

std::optional<std::string> StatementFileText(std::string_view privateKeyPem, std::string_view name,
                                             std::string_view version, const std::string& path,
                                             std::string& error) {
    const std::optional<Platform::Sha256Digest> digest = BackgroundDigests::OfFile(path, false, true).sha256;
    if (!digest) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    return StatementText(privateKeyPem, name, version, *digest, error);
}

}  // namespace signer
