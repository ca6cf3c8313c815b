#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "toolkit/geometry.h"

namespace toolkit {

// Frees a surface's pixels: its own with free(), a decoder's with its release.
struct PixelRelease {
    void (*release)(void*) = nullptr;
    void* owner = nullptr;
    void operator()(uint32_t* p) const {
        if (release)
            release(owner);
        else
            std::free(p);
    }
};

// A picture in memory, the one the toolkit paints into, decodes skin pictures
// into and hands to a window to show: rows of 32-bit pixels 0xAARRGGBB, the
// colour already multiplied by alpha, packed top to bottom with no gap, and
// the scale it is drawn at (screen pixels per layout pixel). Every drawing
// engine and every window backend works on this layout, so pixels pass
// between them without conversion.
class Surface final {
public:
    // Transparent; a side below 1 is taken as 1.
    Surface(int pixelWidth, int pixelHeight, int scale = 1);
    // Pixels in this layout that a decoder made: the surface takes them over
    // without a copy and calls `release(owner)` when it goes.
    Surface(int pixelWidth, int pixelHeight, uint32_t* pixels, void (*release)(void*), void* owner);
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    int PixelWidth() const { return m_width; }
    int PixelHeight() const { return m_height; }
    // Bytes from one row to the next.
    int Stride() const { return m_width * 4; }
    int Scale() const { return m_scale; }
    void SetScale(int scale) { m_scale = scale < 1 ? 1 : scale; }
    // The size in layout pixels.
    int Width() const { return m_width / m_scale; }
    int Height() const { return m_height / m_scale; }

    uint32_t* Row(int y) { return m_pixels.get() + static_cast<ptrdiff_t>(y) * m_width; }
    const uint32_t* Row(int y) const { return m_pixels.get() + static_cast<ptrdiff_t>(y) * m_width; }
    uint32_t Pixel(int x, int y) const { return Row(y)[x]; }
    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(m_pixels.get()); }
    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(m_pixels.get()); }

private:
    int m_width;
    int m_height;
    int m_scale;
    std::unique_ptr<uint32_t, PixelRelease> m_pixels;
};

using SurfacePtr = std::unique_ptr<Surface>;

}  // namespace toolkit
