#pragma once
// Digests (MD5, SHA-256), Base64 text and Ed25519 signatures: libcrypto here,
// the system's cryptography providers on Windows (with libsodium's Ed25519).
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Platform {

enum class HashKind { Md5, Sha256 };

// One digest fed piece by piece.
class HashStream final {
public:
    explicit HashStream(HashKind kind);
    ~HashStream();
    HashStream(const HashStream&) = delete;
    HashStream& operator=(const HashStream&) = delete;

    // False when the digest could not be set up or fed; it stays unusable then.
    bool Update(const void* data, size_t size);
    // Ends the digest into `out`, which holds exactly the digest's size; false
    // after any failure (nothing is written then).
    bool Finish(uint8_t* out, size_t size);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// A digest of `Bytes` bytes whose result has its own type.
template <HashKind Kind, size_t Bytes>
class Digest final {
public:
    using Value = std::array<uint8_t, Bytes>;

    bool Update(const void* data, size_t size) { return m_stream.Update(data, size); }
    // Ends the digest; nothing after any failure.
    std::optional<Value> Finish() {
        Value value{};
        if (!m_stream.Finish(value.data(), value.size())) return std::nullopt;
        return value;
    }

private:
    HashStream m_stream{Kind};
};

using Md5 = Digest<HashKind::Md5, 16>;
using Sha256 = Digest<HashKind::Sha256, 32>;
using Md5Digest = Md5::Value;
using Sha256Digest = Sha256::Value;

// Standard alphabet with padding, no line breaks.
std::string Base64Encode(std::string_view data);
// The bytes of standard Base64 with its padding; nothing for any other text
// (blanks and line breaks included).
std::optional<std::string> Base64Decode(std::string_view text);

// Whether `signature` is a valid Ed25519 signature of `message` under the public
// key in `publicKeyPem` (a PEM "PUBLIC KEY" block). False for anything that
// cannot be checked: a malformed or non-Ed25519 key, or a system that offers no
// Ed25519, so that a caller relying on it fails closed.
bool VerifyEd25519(std::string_view publicKeyPem, std::string_view message, std::string_view signature);

// The 64-byte Ed25519 signature of `message` made with the private key in
// `privateKeyPem` (a PEM "PRIVATE KEY" block without a pass phrase); nothing
// when the key is no such key. The publisher's side of the check above.
std::optional<std::string> SignEd25519(std::string_view privateKeyPem, std::string_view message);

}  // namespace Platform
