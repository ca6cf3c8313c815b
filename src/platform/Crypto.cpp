#include "platform/Crypto.h"

#include <openssl/evp.h>

namespace Platform {

struct Md5::State {
    EVP_MD_CTX* ctx = nullptr;
    bool usable = false;
};

Md5::Md5() : m_state(std::make_unique<State>()) {
    m_state->ctx = EVP_MD_CTX_new();
    m_state->usable = m_state->ctx && EVP_DigestInit_ex(m_state->ctx, EVP_md5(), nullptr) == 1;
}

Md5::~Md5() { EVP_MD_CTX_free(m_state->ctx); }

bool Md5::Update(const void* data, size_t size) {
    if (m_state->usable && size > 0) m_state->usable = EVP_DigestUpdate(m_state->ctx, data, size) == 1;
    return m_state->usable;
}

std::optional<Md5Digest> Md5::Finish() {
    Md5Digest digest{};
    unsigned int length = 0;
    if (!m_state->usable || EVP_DigestFinal_ex(m_state->ctx, digest.data(), &length) != 1 ||
        length != digest.size())
        return std::nullopt;
    m_state->usable = false;
    return digest;
}

std::string Base64Encode(std::string_view data) {
    std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
    const int written =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    out.resize(static_cast<size_t>(written));
    return out;
}

}  // namespace Platform
