/*
 * Makes Ed25519 keys and signature texts with OpenSSL for tests. Digests come from
 * Platform::Sha256, and the signed texts come from signer. Every failure throws
 * std::runtime_error, except that SignFile does nothing when the build has no key.
 */
#include "common/signing.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <stdexcept>

#include "common/test_files.h"
#include "signer.h"

namespace lexivar::test {

std::string BuildSigningKey() {
    // LEXIVAR_SIGNING_KEY is a file path fixed at build time. An empty path gives an empty key
    // instead of a file read.
    const std::string path = LEXIVAR_SIGNING_KEY;
    return path.empty() ? std::string() : ReadFile(path);
}

std::string NewSigningKey() {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"),
                                                            &EVP_PKEY_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new(BIO_s_mem()), &BIO_free);
    // The nullptr cipher writes the PEM unencrypted, so PublicKeyOf can read it without a
    // password.
    if (!key || !out ||
        PEM_write_bio_PrivateKey(out.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        throw std::runtime_error("cannot make an Ed25519 key");
    char* data = nullptr;
    // The data belongs to the BIO, so it is copied into the string before `out` frees it.
    const long size = BIO_get_mem_data(out.get(), &data);
    return std::string(data, static_cast<size_t>(size));
}

std::string PublicKeyOf(const std::string& privateKeyPem) {
    std::unique_ptr<BIO, decltype(&BIO_free)> in(
        BIO_new_mem_buf(privateKeyPem.data(), static_cast<int>(privateKeyPem.size())), &BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        in ? PEM_read_bio_PrivateKey(in.get(), nullptr, nullptr, nullptr) : nullptr, &EVP_PKEY_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new(BIO_s_mem()), &BIO_free);
    if (!key || !out || PEM_write_bio_PUBKEY(out.get(), key.get()) != 1)
        throw std::runtime_error("cannot read the private key");
    char* data = nullptr;
    const long size = BIO_get_mem_data(out.get(), &data);
    return std::string(data, static_cast<size_t>(size));
}

std::string SignatureFor(const std::string& bytes, const std::string& privateKeyPem) {
    Platform::Sha256 sha256;
    sha256.Update(bytes.data(), bytes.size());
    const std::optional<Platform::Sha256Digest> digest = sha256.Finish();
    std::string error;
    const std::optional<std::string> text =
        digest ? signer::SignatureText(privateKeyPem, *digest, error) : std::nullopt;
    if (!text) throw std::runtime_error("cannot sign: " + error);
    return *text;
}

std::string StatementFor(const std::string& bytes, const std::string& name, const std::string& version,
                         const std::string& privateKeyPem) {
    Platform::Sha256 sha256;
    sha256.Update(bytes.data(), bytes.size());
    const std::optional<Platform::Sha256Digest> digest = sha256.Finish();
    std::string error;
    const std::optional<std::string> text =
        digest ? signer::StatementText(privateKeyPem, name, version, *digest, error) : std::nullopt;
    if (!text) throw std::runtime_error("cannot sign: " + error);
    return *text;
}

void SignFile(const std::filesystem::path& file) {
    const std::string key = BuildSigningKey();
    // Without a build key, no .sig file is written.
    if (key.empty()) return;
    std::string error;
    // signer reads the file itself by its path. The result lands beside it, under the file's name
    // with .sig added.
    const std::optional<std::string> text = signer::SignatureFileText(key, file.string(), error);
    if (!text) throw std::runtime_error("cannot sign " + file.string() + ": " + error);
    WriteFile(file.string() + ".sig", *text);
}

}  // namespace lexivar::test
