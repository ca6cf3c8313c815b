#include "signer.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <climits>
#include <memory>

#include "download/BackgroundDigests.h"

namespace signer {

std::optional<std::string> SignatureText(std::string_view privateKeyPem, const Platform::Sha256Digest& digest,
                                         std::string& error) {
    if (privateKeyPem.size() > INT_MAX) privateKeyPem = {};
    std::unique_ptr<BIO, decltype(&BIO_free)> pem(
        BIO_new_mem_buf(privateKeyPem.data(), static_cast<int>(privateKeyPem.size())), &BIO_free);
    // An empty pass phrase: a protected key fails instead of asking on the terminal.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        pem ? PEM_read_bio_PrivateKey(pem.get(), nullptr, nullptr, const_cast<char*>("")) : nullptr,
        &EVP_PKEY_free);
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) {
        error = "the key is no Ed25519 private key without a pass phrase";
        return std::nullopt;
    }
    std::string signature(64, '\0');
    size_t length = signature.size();
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 signs the digest's bytes as its message, in one piece.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length, digest.data(),
                       digest.size()) != 1 ||
        length != signature.size()) {
        error = "signing failed";
        return std::nullopt;
    }
    return Platform::Base64Encode(signature) + "\n";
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
