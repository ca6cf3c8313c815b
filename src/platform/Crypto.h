#pragma once
// MD5 digests and Base64 text: libcrypto here, the system's cryptography
// providers on Windows.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Platform {

using Md5Digest = std::array<uint8_t, 16>;

// An MD5 fed piece by piece.
class Md5 final {
public:
    Md5();
    ~Md5();
    Md5(const Md5&) = delete;
    Md5& operator=(const Md5&) = delete;

    // False when the digest could not be set up or fed; it stays unusable then.
    bool Update(const void* data, size_t size);
    // Ends the digest; nothing after any failure.
    std::optional<Md5Digest> Finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Standard alphabet with padding, no line breaks.
std::string Base64Encode(std::string_view data);

}  // namespace Platform
