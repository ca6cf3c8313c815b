/*
 * Turns skin archive entries into surfaces and caches them per window. DecodePng screens the PNG
 * header before calling the drawing library's decoder. ApplyMask clears the pixels of one opaque
 * colour. ImageCache keys its results by lowercased name and mask, decodes on the first Get, and
 * keeps failures as null entries. Changing the archive or the scale empties the cache, because
 * every stored surface depends on both.
 */
#include "toolkit/image.h"

#include <cstring>

#include "toolkit/painter.h"
#include "toolkit/skin_archive.h"
#include "toolkit/text.h"

namespace toolkit {
namespace {

constexpr uint32_t kMaxSide = 8192;

uint32_t BigEndian32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// Checks the signature and the header's dimensions before handing the bytes
// to the decoder, so a tiny file cannot ask for a gigantic surface.
bool LooksLikeSanePng(std::span<const uint8_t> bytes) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // 33 bytes is the least that reaches the end of the IHDR chunk: 8 of signature, 4 of length, 4
    // of type, 13 of data and 4 of CRC. Width and height are at offsets 16 and 20.
    if (bytes.size() < 33 || std::memcmp(bytes.data(), kSignature, 8) != 0) return false;
    if (std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) return false;
    uint32_t w = BigEndian32(bytes.data() + 16);
    uint32_t h = BigEndian32(bytes.data() + 20);
    return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide;
}

}  // namespace

SurfacePtr DecodePng(std::span<const uint8_t> bytes) {
    if (!LooksLikeSanePng(bytes)) return nullptr;
    return Drawing().DecodePng(bytes);
}

void ApplyMask(Surface& surface, uint32_t rgb) {
    rgb &= 0xFFFFFF;
    for (int y = 0; y < surface.PixelHeight(); ++y) {
        uint32_t* row = surface.Row(y);
        // Only fully opaque pixels match, and in a premultiplied opaque pixel the colour bits
        // equal its RGB. For example, mask 0xFF00FF clears 0xFFFF00FF but not a half-transparent
        // magenta.
        for (int x = 0; x < surface.PixelWidth(); ++x)
            if ((row[x] >> 24) == 0xFF && (row[x] & 0xFFFFFF) == rgb) row[x] = 0;
    }
}

void ImageCache::SetArchive(std::shared_ptr<const SkinArchive> archive) {
    m_archive = std::move(archive);
    m_images.clear();
}

void ImageCache::SetScale(int scale) {
    if (scale == m_scale) return;
    m_scale = scale;
    m_images.clear();
}

SurfacePtr ImageCache::Decode(const std::wstring& name) const {
    if (!m_archive) return nullptr;
    if (m_scale > 1) {
        const size_t dot = name.rfind(L'.');
        const std::wstring sharp =
            dot == std::wstring::npos ? name + L"@2x" : name.substr(0, dot) + L"@2x" + name.substr(dot);
        if (const auto* entry = m_archive->Find(sharp))
            if (SurfacePtr surface = DecodePng(entry->bytes)) {
                surface->SetScale(2);
                return surface;
            }
    }
    const auto* entry = m_archive->Find(name);
    return entry ? DecodePng(entry->bytes) : nullptr;
}

const Surface* ImageCache::Get(const std::wstring& name, std::optional<uint32_t> mask) {
    if (name.empty()) return nullptr;
    // 0 never collides with a real mask key because masks carry their alpha bit.
    auto key = std::make_pair(ToLower(name), mask ? (*mask | 0xFF000000u) : 0u);
    auto it = m_images.find(key);
    if (it != m_images.end()) return it->second.get();
    SurfacePtr surface = Decode(name);
    if (surface && mask) ApplyMask(*surface, *mask);
    // A failed decode is stored as null too, so a missing picture is not searched for again on
    // every paint.
    return m_images.emplace(key, std::move(surface)).first->second.get();
}

}  // namespace toolkit
