/*
 * Creates scratch folders, deterministic test bytes, file helpers and hex digests for tests.
 * FillBytes derives each byte from its absolute offset alone, so MakeTestBytes in one piece and
 * WriteTestFile in 1 MiB blocks produce the same bytes. WriteTestFile hashes each block as it
 * writes it. TrustedDigest computes MD5 and SHA-256 with libcrypto, or with Platform::HashStream
 * on Windows.
 */
#include "common/test_files.h"

#if defined(_WIN32)
#include <process.h>

#include "platform/Crypto.h"
#else
#include <openssl/evp.h>
#include <unistd.h>
#endif

#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace lexivar::test {
namespace fs = std::filesystem;

namespace {

// The digests the tests trust: libcrypto's, independent of the code under
// test; Windows has no libcrypto build, so there the system's own stands in.
class TrustedDigest final {
public:
    enum Kind { kMd5, kSha256 };
#if defined(_WIN32)
    explicit TrustedDigest(Kind kind)
        : m_stream(kind == kMd5 ? Platform::HashKind::Md5 : Platform::HashKind::Sha256),
          m_size(kind == kMd5 ? 16 : 32) {}
    void Update(const void* data, size_t size) { m_stream.Update(data, size); }
    std::string Hex() {
        // 32 bytes hold a SHA-256 digest, the larger of the two.
        unsigned char digest[32];
        if (!m_stream.Finish(digest, m_size)) throw std::runtime_error("digest");
        return ToHex(digest, m_size);
    }

private:
    Platform::HashStream m_stream;
    size_t m_size;
#else
    // m_ctx is built before this body runs, so a failed EVP_MD_CTX_new shows up here as a null
    // context.
    explicit TrustedDigest(Kind kind) {
        if (!m_ctx || EVP_DigestInit_ex(m_ctx.get(), kind == kMd5 ? EVP_md5() : EVP_sha256(), nullptr) != 1)
            throw std::runtime_error("digest init");
    }
    void Update(const void* data, size_t size) { EVP_DigestUpdate(m_ctx.get(), data, size); }
    // Hex finalizes the context; every caller below calls it once, on a fresh object.
    std::string Hex() {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(m_ctx.get(), digest, &length);
        return ToHex(digest, length);
    }

private:
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> m_ctx{EVP_MD_CTX_new(), &EVP_MD_CTX_free};
#endif
};

// xorshift keeps the pattern cheap to make and free of short periods.
void FillBytes(char* out, std::uint64_t size, std::uint64_t start, std::uint32_t seed) {
    for (std::uint64_t i = 0; i < size; ++i) {
        // Offsets are taken in groups of eight. Every byte of a group comes from the same mixed
        // value, and the offset within the group picks which of its bytes to use. Example: offset
        // 13 is group 1, byte 5, bits 40 to 47.
        std::uint64_t x = (start + i) / 8 * 0x9E3779B97F4A7C15ull + seed;
        x ^= x >> 31;
        x *= 0xBF58476D1CE4E5B9ull;
        x ^= x >> 29;
        out[i] = static_cast<char>(x >> (((start + i) % 8) * 8));
    }
}

}  // namespace

fs::path ScratchDir(const std::string& name) {
    // The process id keeps parallel test processes apart; remove_all clears whatever an earlier
    // run with the same pid left behind.
    fs::path dir = fs::path(LEXIVAR_BUILD_DIR) / "test-scratch" / (name + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string MakeTestBytes(std::uint64_t size, std::uint32_t seed) {
    std::string out(size, '\0');
    FillBytes(out.data(), size, 0, seed);
    return out;
}

std::string WriteTestFile(const fs::path& path, std::uint64_t size, std::uint32_t seed) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    TrustedDigest md5(TrustedDigest::kMd5);
    std::vector<char> block(1 << 20);
    for (std::uint64_t done = 0; done < size;) {
        // Example: 2.5 MiB is written as two full blocks and one block of 0.5 MiB, each filled
        // from offset `done`.
        std::uint64_t n = std::min<std::uint64_t>(block.size(), size - done);
        FillBytes(block.data(), n, done, seed);
        out.write(block.data(), static_cast<std::streamsize>(n));
        md5.Update(block.data(), n);
        done += n;
    }
    // A failed write leaves the stream failed and makes later writes do nothing, so one check
    // after the loop catches a failure anywhere in it.
    if (!out) throw std::runtime_error("cannot write " + path.string());
    return md5.Hex();
}

std::string ToHex(const unsigned char* bytes, size_t size) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        out += kHex[bytes[i] >> 4];
        out += kHex[bytes[i] & 15];
    }
    return out;
}

std::string Md5Hex(const std::string& bytes) {
    TrustedDigest md5(TrustedDigest::kMd5);
    md5.Update(bytes.data(), bytes.size());
    return md5.Hex();
}

std::string Sha256Hex(const std::string& bytes) {
    TrustedDigest sha256(TrustedDigest::kSha256);
    sha256.Update(bytes.data(), bytes.size());
    return sha256.Hex();
}

std::string Md5OfFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    TrustedDigest md5(TrustedDigest::kMd5);
    std::vector<char> block(1 << 20);
    // A short last read sets failbit, but gcount still holds its length, so the tail is hashed.
    // The loop ends when a read gets nothing. An empty file yields the MD5 of no bytes.
    while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0)
        md5.Update(block.data(), static_cast<size_t>(in.gcount()));
    return md5.Hex();
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // An unreadable file gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void WriteScript(const fs::path& path, const std::string& body) {
    WriteFile(path, "#!/bin/sh\n" + body + "\n");
    // This replaces all permission bits: the owner may read, write and run the file, while group
    // and others get nothing.
    fs::permissions(path, fs::perms::owner_all);
}

}  // namespace lexivar::test
