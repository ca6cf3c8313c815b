/*
 * Writes and reads the 16-byte trailer at the end of the package: eight magic bytes, then the
 * payload's start offset as eight little-endian bytes. MakeTrailer produces exactly the layout
 * FindPayload parses.
 */
#include <cstring>
#include <fstream>

#include "payload.h"

namespace lexivar::package {

bool FindPayload(const std::filesystem::path& file, PayloadRegion& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    const auto end = static_cast<std::uint64_t>(in.tellg());
    if (end < kTrailerSize) return false;
    in.seekg(static_cast<std::streamoff>(end - kTrailerSize));
    unsigned char trailer[kTrailerSize];
    if (!in.read(reinterpret_cast<char*>(trailer), kTrailerSize)) return false;
    if (std::memcmp(trailer, kTrailerMagic, sizeof kTrailerMagic) != 0) return false;
    std::uint64_t offset = 0;
    // Bytes are taken from high to low, so trailer byte 8 ends up as the lowest byte.
    for (int i = 7; i >= 0; --i) offset = (offset << 8) | trailer[8 + i];
    // The payload must start before the trailer; a 1000-byte file with offset 600 gives a 384-byte
    // region.
    if (offset >= end - kTrailerSize) return false;
    out.m_offset = offset;
    out.m_size = end - kTrailerSize - offset;
    return true;
}

std::string MakeTrailer(std::uint64_t offset) {
    std::string t(kTrailerMagic, sizeof kTrailerMagic);
    for (int i = 0; i < 8; ++i) t.push_back(static_cast<char>((offset >> (8 * i)) & 0xFF));
    return t;
}

}  // namespace lexivar::package
