#include "platform/Resources.h"

#include <windows.h>

#include <string>

namespace Platform {

// A Windows program carries its blobs in its resource section, compiled in
// from the build's .rc files: nothing is registered at run time.
bool RegisterResource(std::string_view, int, ResourceBytes) { return false; }

ResourceBytes FindResourceBytes(std::string_view type, int id) {
    // Type names are ASCII; the system compares them without regard to case.
    const std::wstring wideType(type.begin(), type.end());
    HMODULE self = ::GetModuleHandleW(nullptr);
    HRSRC found = ::FindResourceW(self, MAKEINTRESOURCEW(id), wideType.c_str());
    if (!found) return {};
    HGLOBAL loaded = ::LoadResource(self, found);
    const DWORD size = ::SizeofResource(self, found);
    // Resource memory is mapped with the image and never freed: the span
    // lasts as long as the process, as the declaration promises.
    const void* bytes = loaded ? ::LockResource(loaded) : nullptr;
    if (!bytes || size == 0) return {};
    return {static_cast<const std::uint8_t*>(bytes), size};
}

}  // namespace Platform
