#include "toolkit/surface.h"

#include <algorithm>
#include <new>

namespace toolkit {

Surface::Surface(int pixelWidth, int pixelHeight, int scale)
    : m_width(std::max(1, pixelWidth)), m_height(std::max(1, pixelHeight)), m_scale(std::max(1, scale)) {
    // Zeroed memory is transparent; calloc gets it as fresh pages for large
    // surfaces instead of writing every byte.
    m_pixels.reset(static_cast<uint32_t*>(
        std::calloc(static_cast<size_t>(m_width) * static_cast<size_t>(m_height), sizeof(uint32_t))));
    if (!m_pixels) throw std::bad_alloc();
}

Surface::Surface(int pixelWidth, int pixelHeight, uint32_t* pixels, void (*release)(void*), void* owner)
    : m_width(pixelWidth),
      m_height(pixelHeight),
      m_scale(1),
      m_pixels(pixels, PixelRelease{release, owner}) {}

}  // namespace toolkit
