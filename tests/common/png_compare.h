#pragma once
// Pictures of windows compared pixel by pixel: a screenshot against the
// off-screen rendering of the same layout.
#include <filesystem>

#include "toolkit/surface.h"

namespace lexivar::test {

// The picture in a PNG file, decoded as the toolkit decodes; null when the
// file cannot be read or is no picture.
toolkit::SurfacePtr ReadPng(const std::filesystem::path& path);

// Share of the opaque pixels of `a` (those inside a rounded window region)
// whose colour differs from `b` by more than a little; 1 when either file
// cannot be read or their sizes differ.
double PngDifference(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace lexivar::test
