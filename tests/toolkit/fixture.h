#pragma once

// Builds skins in memory for tests: PNGs of solid colours and 7z archives,
// so no test depends on the shipped artwork.
#include <archive.h>
#include <archive_entry.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/offscreen.h"
#include "toolkit/painter.h"

namespace fixture {

// A PNG filled with one 0xAARRGGBB colour; `inner` fills the centre when the
// picture should look different at its edges (nine-patch checks).
inline std::string SolidPng(int w, int h, uint32_t argb, uint32_t inner = 0, int border = 0) {
    toolkit::Surface s(w, h);
    {
        const auto painter = toolkit::Painter::Create(s);
        painter->FillRect({0, 0, w, h}, argb);
        if (border > 0) painter->FillRect({border, border, w - border, h - border}, inner);
    }
    return toolkit::EncodePng(s);
}

using Files = std::vector<std::pair<std::string, std::string>>;

// A 7z archive holding the given files in one solid block, LZMA2-compressed
// or, with "store", as they are (as the shipped skin keeps its entries).
inline std::vector<std::byte> Make7z(const Files& files, const char* compression = "lzma2") {
    std::vector<std::byte> out(16 * 1024 * 1024);
    size_t used = 0;
    archive* a = archive_write_new();
    archive_write_set_format_7zip(a);
    archive_write_set_format_option(a, "7zip", "compression", compression);
    archive_write_open_memory(a, out.data(), out.size(), &used);
    for (const auto& [name, data] : files) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, name.c_str());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_size(e, static_cast<la_int64_t>(data.size()));
        archive_write_header(a, e);
        archive_write_data(a, data.data(), data.size());
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
    out.resize(used);
    out.shrink_to_fit();
    return out;
}

inline uint32_t PixelAt(const toolkit::Surface* s, int x, int y) { return s->Pixel(x, y); }

}  // namespace fixture
