#include "platform/Crypto.h"

#include <windows.h>

#include <bcrypt.h>
#include <wincrypt.h>

#include <sodium/crypto_sign_ed25519.h>

#include <climits>
#include <optional>
#include <string>

#include "platform/Base64Shape.h"

namespace Platform {

struct HashStream::State {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    bool usable = false;
};

HashStream::HashStream(HashKind kind) : m_state(std::make_unique<State>()) {
    const wchar_t* algorithm = kind == HashKind::Md5 ? BCRYPT_MD5_ALGORITHM : BCRYPT_SHA256_ALGORITHM;
    m_state->usable =
        BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&m_state->algorithm, algorithm, nullptr, 0)) &&
        BCRYPT_SUCCESS(BCryptCreateHash(m_state->algorithm, &m_state->hash, nullptr, 0, nullptr, 0, 0));
}

HashStream::~HashStream() {
    if (m_state->hash != nullptr) BCryptDestroyHash(m_state->hash);
    if (m_state->algorithm != nullptr) BCryptCloseAlgorithmProvider(m_state->algorithm, 0);
}

bool HashStream::Update(const void* data, size_t size) {
    auto bytes = static_cast<PUCHAR>(const_cast<void*>(data));
    while (m_state->usable && size > 0) {
        const ULONG piece = size > ULONG_MAX ? ULONG_MAX : static_cast<ULONG>(size);
        m_state->usable = BCRYPT_SUCCESS(BCryptHashData(m_state->hash, bytes, piece, 0));
        bytes += piece;
        size -= piece;
    }
    return m_state->usable;
}

bool HashStream::Finish(uint8_t* out, size_t size) {
    DWORD length = 0;
    ULONG got = 0;
    if (!m_state->usable ||
        !BCRYPT_SUCCESS(BCryptGetProperty(m_state->hash, BCRYPT_HASH_LENGTH,
                                          reinterpret_cast<PUCHAR>(&length), sizeof(length), &got, 0)) ||
        length != size)
        return false;
    m_state->usable = false;
    return BCRYPT_SUCCESS(BCryptFinishHash(m_state->hash, out, static_cast<ULONG>(size), 0));
}

std::string Base64Encode(std::string_view data) {
    if (data.empty() || data.size() > ULONG_MAX / 2) return {};
    const auto bytes = reinterpret_cast<const BYTE*>(data.data());
    const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
    DWORD chars = 0;
    if (!CryptBinaryToStringA(bytes, static_cast<DWORD>(data.size()), flags, nullptr, &chars)) return {};
    std::string out(chars, '\0');
    if (!CryptBinaryToStringA(bytes, static_cast<DWORD>(data.size()), flags, out.data(), &chars)) return {};
    out.resize(chars);  // without the terminating zero
    return out;
}

std::optional<std::string> Base64Decode(std::string_view text) {
    if (!IsStandardBase64(text) || text.size() > ULONG_MAX / 2) return std::nullopt;
    if (text.empty()) return std::string();
    DWORD bytes = 0;
    const DWORD chars = static_cast<DWORD>(text.size());
    if (!CryptStringToBinaryA(text.data(), chars, CRYPT_STRING_BASE64, nullptr, &bytes, nullptr, nullptr))
        return std::nullopt;
    std::string out(bytes, '\0');
    if (!CryptStringToBinaryA(text.data(), chars, CRYPT_STRING_BASE64, reinterpret_cast<BYTE*>(out.data()),
                              &bytes, nullptr, nullptr))
        return std::nullopt;
    out.resize(bytes);
    return out;
}

namespace {

// The DER of the first PEM block labelled `label` in the text, when it is
// this fixed `prefix` and `size` more bytes: those bytes. Ed25519 keys have one
// fixed layout each; anything else is no key.
std::optional<std::string> FixedPemKey(std::string_view pem, std::string_view label, std::string_view prefix,
                                       size_t size) {
    const std::string kBegin = "-----BEGIN " + std::string(label) + "-----";
    const std::string kEnd = "-----END " + std::string(label) + "-----";
    size_t begin = pem.find(kBegin);
    // The markers stand at the start of a line.
    while (begin != std::string_view::npos && begin > 0 && pem[begin - 1] != '\n')
        begin = pem.find(kBegin, begin + 1);
    if (begin == std::string_view::npos) return std::nullopt;
    const size_t body = begin + kBegin.size();
    const size_t end = pem.find(kEnd, body);
    if (end == std::string_view::npos || pem[end - 1] != '\n') return std::nullopt;
    std::string text;
    for (const char c : pem.substr(body, end - body))
        if (c != '\n' && c != '\r' && c != ' ' && c != '\t') text += c;
    std::optional<std::string> der = Base64Decode(text);
    if (!der || der->size() != prefix.size() + size || !der->starts_with(prefix)) return std::nullopt;
    return der->substr(prefix.size());
}

// An Ed25519 public key's SubjectPublicKeyInfo: the algorithm without
// parameters and a 33-byte bit string holding the 32-byte point.
std::optional<std::string> Ed25519PublicKey(std::string_view pem) {
    constexpr std::string_view kPrefix{"\x30\x2a\x30\x05\x06\x03\x2b\x65\x70\x03\x21\x00", 12};
    return FixedPemKey(pem, "PUBLIC KEY", kPrefix, crypto_sign_ed25519_PUBLICKEYBYTES);
}

// An Ed25519 private key's PKCS #8 form: version 0, the algorithm, and an
// octet string wrapping the 32-byte seed. (A key with its public half attached,
// or under a pass phrase, is refused.)
std::optional<std::string> Ed25519Seed(std::string_view pem) {
    constexpr std::string_view kPrefix{"\x30\x2e\x02\x01\x00\x30\x05\x06\x03\x2b\x65\x70\x04\x22\x04\x20",
                                       16};
    return FixedPemKey(pem, "PRIVATE KEY", kPrefix, crypto_sign_ed25519_SEEDBYTES);
}

}  // namespace

// The system's providers offer no Ed25519: libsodium's verifier, linked in.
// Beyond the equation it refuses a second form of a valid signature (S not
// reduced) and a key or an R of small order, under which a signature made
// without the private key would check.
bool VerifyEd25519(std::string_view publicKeyPem, std::string_view message, std::string_view signature) {
    const std::optional<std::string> key = Ed25519PublicKey(publicKeyPem);
    if (!key || signature.size() != crypto_sign_ed25519_BYTES) return false;
    return crypto_sign_ed25519_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                               reinterpret_cast<const unsigned char*>(message.data()),
                                               message.size(),
                                               reinterpret_cast<const unsigned char*>(key->data())) == 0;
}

std::optional<std::string> SignEd25519(std::string_view privateKeyPem, std::string_view message) {
    std::optional<std::string> seed = Ed25519Seed(privateKeyPem);
    if (!seed) return std::nullopt;
    unsigned char publicKey[crypto_sign_ed25519_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_ed25519_SECRETKEYBYTES];
    std::string signature(crypto_sign_ed25519_BYTES, '\0');
    const bool signed_ =
        crypto_sign_ed25519_seed_keypair(publicKey, secretKey,
                                         reinterpret_cast<const unsigned char*>(seed->data())) == 0 &&
        crypto_sign_ed25519_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                                     reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                                     secretKey) == 0;
    SecureZeroMemory(secretKey, sizeof secretKey);
    SecureZeroMemory(seed->data(), seed->size());
    if (!signed_) return std::nullopt;
    return signature;
}

}  // namespace Platform
