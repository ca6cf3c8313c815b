#pragma once
// The file a download's body goes to. libcurl hands a body over 16 KiB at a
// time, and a write call for each piece costs the kernel more than the MD5 of
// it, on the core the digests need: pieces are gathered into blocks of a
// mebibyte, each written with one call and then handed to the package's
// digests as it is, so that every byte is copied once on its way.

#include <cstdio>
#include <string>
#include <vector>

class BackgroundDigests;

class BodyFile final {
public:
    // Opens `path` with fopen's `mode`. `digests`, when given, hashes every
    // byte written after what it was fed before, and must outlive Close.
    BodyFile(const std::string& path, const char* mode, BackgroundDigests* digests = nullptr);
    ~BodyFile();  // closes; a failure to write the last block is lost, so callers Close
    BodyFile(const BodyFile&) = delete;
    BodyFile& operator=(const BodyFile&) = delete;

    explicit operator bool() const { return m_file != nullptr; }
    // False once a block could not be written: the file then holds a prefix of
    // what came, which a later attempt resumes from.
    bool Write(const char* data, size_t size);
    // Writes the last block and closes; false when anything could not be
    // written, or when the file never opened.
    bool Close();

private:
    static constexpr size_t kBlockBytes = 1 << 20;
    void WriteBlock();

    std::FILE* m_file = nullptr;
    BackgroundDigests* m_digests = nullptr;
    std::vector<char> m_block;
    bool m_failed = false;
};
