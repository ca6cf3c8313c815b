/*
 * Implements the digests, Base64 text and Ed25519 signatures with OpenSSL's libcrypto. HashStream
 * keeps one EVP digest context in its State and marks it unusable after any failure, so every
 * later Update and Finish fails. The Base64 functions size their buffers from the input length and
 * trim what EVP's block functions add. Signing and checking read a PEM key from a memory BIO and
 * clear the thread's error queue when they fail.
 */
#include "platform/Crypto.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <climits>

#include "platform/Base64Shape.h"

namespace Platform {

struct HashStream::State {
    EVP_MD_CTX* ctx = nullptr;
    bool usable = false;
};

HashStream::HashStream(HashKind kind) : m_state(std::make_unique<State>()) {
    const EVP_MD* algorithm = kind == HashKind::Md5 ? EVP_md5() : EVP_sha256();
    m_state->ctx = EVP_MD_CTX_new();
    // usable is false when the context could not be made or set up. The destructor still frees
    // ctx, and EVP_MD_CTX_free does nothing on null.
    m_state->usable = m_state->ctx && EVP_DigestInit_ex(m_state->ctx, algorithm, nullptr) == 1;
}

HashStream::~HashStream() { EVP_MD_CTX_free(m_state->ctx); }

bool HashStream::Update(const void* data, size_t size) {
    if (m_state->usable && size > 0) m_state->usable = EVP_DigestUpdate(m_state->ctx, data, size) == 1;
    return m_state->usable;
}

bool HashStream::Finish(uint8_t* out, size_t size) {
    // The digest is single use: usable drops before the final step, so a second Finish returns
    // false. size must equal the digest's length, 16 for MD5 and 32 for SHA-256.
    if (!m_state->usable || static_cast<size_t>(EVP_MD_CTX_get_size(m_state->ctx)) != size) return false;
    m_state->usable = false;
    unsigned int length = 0;
    return EVP_DigestFinal_ex(m_state->ctx, out, &length) == 1 && length == size;
}

std::string Base64Encode(std::string_view data) {
    // Four characters per started group of three bytes, plus one for the zero that EVP_EncodeBlock
    // ends with. Five bytes take 8 characters in a 9-byte buffer, and the resize to the 8 written
    // drops the zero.
    std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
    const int written =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    out.resize(static_cast<size_t>(written));
    return out;
}

std::optional<std::string> Base64Decode(std::string_view text) {
    if (!IsStandardBase64(text) || text.size() > INT_MAX) return std::nullopt;
    // EVP_DecodeBlock yields three bytes per four characters, padding included, and -1 on bad
    // input. For TWE= it writes 3 bytes, and removing the one padded byte leaves 2.
    std::string out(text.size() / 4 * 3, '\0');
    const int written =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (written < 0 || static_cast<size_t>(written) != out.size()) return std::nullopt;
    // The decoder writes the padding as zero bytes.
    out.resize(out.size() - Base64Padding(text));
    return out;
}

namespace {

bool CheckEd25519(std::string_view publicKeyPem, std::string_view message, std::string_view signature) {
    // BIO_new_mem_buf takes an int length, so a longer key text is refused first.
    if (publicKeyPem.size() > INT_MAX) return false;
    std::unique_ptr<BIO, decltype(&BIO_free)> pem(
        BIO_new_mem_buf(publicKeyPem.data(), static_cast<int>(publicKeyPem.size())), &BIO_free);
    if (!pem) return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        PEM_read_bio_PUBKEY(pem.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
    // Another kind of key would check another kind of signature.
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 signs the message itself, in one piece: no digest is named.
    return ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
           EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                            signature.size(), reinterpret_cast<const unsigned char*>(message.data()),
                            message.size()) == 1;
}

}  // namespace

bool VerifyEd25519(std::string_view publicKeyPem, std::string_view message, std::string_view signature) {
    const bool valid = CheckEd25519(publicKeyPem, message, signature);
    // A refusal leaves its reasons in this thread's error queue, where the
    // next TLS connection on the thread would find them.
    if (!valid) ERR_clear_error();
    return valid;
}

std::optional<std::string> SignEd25519(std::string_view privateKeyPem, std::string_view message) {
    if (privateKeyPem.size() > INT_MAX) return std::nullopt;
    std::unique_ptr<BIO, decltype(&BIO_free)> pem(
        BIO_new_mem_buf(privateKeyPem.data(), static_cast<int>(privateKeyPem.size())), &BIO_free);
    // An empty pass phrase: a protected key fails instead of asking on the terminal.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        pem ? PEM_read_bio_PrivateKey(pem.get(), nullptr, nullptr, const_cast<char*>("")) : nullptr,
        &EVP_PKEY_free);
    // Ed25519 signatures are 64 bytes. length goes in as the buffer's size and comes back as the
    // count written, which must fill the buffer.
    std::string signature(64, '\0');
    size_t length = signature.size();
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    const bool signed_ =
        key && EVP_PKEY_get_id(key.get()) == EVP_PKEY_ED25519 && ctx &&
        EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1 &&
        length == signature.size();
    if (!signed_) {
        ERR_clear_error();  // as above
        return std::nullopt;
    }
    return signature;
}

}  // namespace Platform
