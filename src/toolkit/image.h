#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "toolkit/surface.h"

namespace toolkit {

class SkinArchive;

// Decodes PNG bytes into a premultiplied ARGB surface; null for anything that
// is not a PNG, is damaged, or is larger than any skin picture could be.
SurfacePtr DecodePng(std::span<const uint8_t> bytes);

// Turns every pixel of the given RGB into a transparent one.
void ApplyMask(Surface& surface, uint32_t rgb);

// Decoded pictures of one window, by archive name and mask colour. A name
// that is missing or not decodable is remembered as missing. Drawn at a scale
// above 1, a picture comes from its twice-as-large version "name@2x.png"
// when the skin has one; that picture carries scale 2, so its size in layout
// pixels is the same.
class ImageCache final {
public:
    explicit ImageCache(std::shared_ptr<const SkinArchive> archive) : m_archive(std::move(archive)) {}
    const Surface* Get(const std::wstring& name, std::optional<uint32_t> mask = std::nullopt);
    void SetArchive(std::shared_ptr<const SkinArchive> archive);
    void SetScale(int scale);

private:
    SurfacePtr Decode(const std::wstring& name) const;

    std::shared_ptr<const SkinArchive> m_archive;
    std::map<std::pair<std::wstring, uint32_t>, SurfacePtr> m_images;
    int m_scale = 1;
};

}  // namespace toolkit
