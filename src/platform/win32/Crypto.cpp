#include "platform/Crypto.h"

#include <windows.h>

#include <bcrypt.h>
#include <wincrypt.h>

#include <climits>

namespace Platform {

struct Md5::State {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    bool usable = false;
};

Md5::Md5() : m_state(std::make_unique<State>()) {
    m_state->usable =
        BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&m_state->algorithm, BCRYPT_MD5_ALGORITHM, nullptr, 0)) &&
        BCRYPT_SUCCESS(BCryptCreateHash(m_state->algorithm, &m_state->hash, nullptr, 0, nullptr, 0, 0));
}

Md5::~Md5() {
    if (m_state->hash != nullptr) BCryptDestroyHash(m_state->hash);
    if (m_state->algorithm != nullptr) BCryptCloseAlgorithmProvider(m_state->algorithm, 0);
}

bool Md5::Update(const void* data, size_t size) {
    auto bytes = static_cast<PUCHAR>(const_cast<void*>(data));
    while (m_state->usable && size > 0) {
        const ULONG piece = size > ULONG_MAX ? ULONG_MAX : static_cast<ULONG>(size);
        m_state->usable = BCRYPT_SUCCESS(BCryptHashData(m_state->hash, bytes, piece, 0));
        bytes += piece;
        size -= piece;
    }
    return m_state->usable;
}

std::optional<Md5Digest> Md5::Finish() {
    Md5Digest digest{};
    if (!m_state->usable || !BCRYPT_SUCCESS(BCryptFinishHash(m_state->hash, digest.data(), digest.size(), 0)))
        return std::nullopt;
    m_state->usable = false;
    return digest;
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

}  // namespace Platform
