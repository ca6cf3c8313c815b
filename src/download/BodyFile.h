#pragma once
// The file a download's body goes to. libcurl hands a body over 16 KiB at a
// time, and a write call for each piece costs the kernel more than the MD5 of
// it, on the core the digests need: pieces are gathered into blocks of a
// mebibyte, each written with one call and then handed to the package's
// digests as it is, so that every byte is copied once on its way.
//
// What was written goes on to the disk right behind the download, and out of
// the system's cache a few blocks later: a package of a gibibyte would
// otherwise push a gibibyte of other files out of memory, and taking that
// much fresh memory for the cache costs more processor time than writing it
// (on a virtual machine many times more). Resident pages are reused block
// after block instead.
//
// The file is made the way every downloaded file is (Platform::StagedFile):
// new and exclusive, never through a symlink, 0600, or, to resume, an
// existing plain file of this user only. It stays open until it is handed on
// as the finished package, so what was written is what gets checked and run.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/StagedFile.h"

class BackgroundDigests;

class BodyFile final {
public:
    enum class Mode {
        Fresh,   // whatever is at the path goes first; the file is made anew
        Resume,  // appends to the path's own file when there is one
    };
    // `digests`, when given, hashes every byte written after what it was fed
    // before, and must outlive Close.
    BodyFile(const std::string& path, Mode mode, BackgroundDigests* digests = nullptr);
    ~BodyFile();  // closes; a failure to write the last block is lost, so callers Close
    BodyFile(const BodyFile&) = delete;
    BodyFile& operator=(const BodyFile&) = delete;

    explicit operator bool() const { return static_cast<bool>(m_file); }
    // False once a block could not be written: the file then holds a prefix of
    // what came, which a later attempt resumes from.
    bool Write(const char* data, size_t size);
    // Its size with every byte given so far; -1 when it cannot be told.
    std::int64_t Size();
    // Where the bytes already in the file can be read (to hash what an earlier
    // attempt left): the open file itself, not its name.
    std::string ContentPath() const { return m_file.ContentPath(); }
    // Writes the last block and closes; false when anything could not be
    // written, or when the file never opened.
    bool Close();
    // Writes the last block, gives the file the name `path` and hands it on,
    // open for reading: the package as it was written. Nothing on failure.
    Platform::StagedFile Finish(const std::string& path);

private:
    static constexpr size_t kBlockBytes = 1 << 20;
    // How far the disk may fall behind before the writer waits for it.
    static constexpr std::int64_t kCachedBytes = std::int64_t{16} << 20;
    void WriteBlock();

    Platform::StagedFile m_file;
    BackgroundDigests* m_digests = nullptr;
    std::vector<char> m_block;
    std::int64_t m_end = 0;      // the file's size after the blocks written so far
    std::int64_t m_dropped = 0;  // the bytes before it are on the disk and out of the cache
    bool m_failed = false;
};
