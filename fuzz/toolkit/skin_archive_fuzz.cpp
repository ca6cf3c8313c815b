// A skin archive is bytes from the executable's resources, but a patched or
// damaged file can put anything there: opening it must fail cleanly or give
// entries within the limits, and the deferred second pass must hold too.
#include <cstddef>
#include <cstdint>
#include <span>

#include "toolkit/skin_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto bytes = std::as_bytes(std::span(data, size));
    if (auto archive = toolkit::SkinArchive::FromMemory(bytes)) (void)archive->ReadLayout(L"mainWnd.xml");
    // Lasting bytes: the "@2x" entries are read on the first lookup of one.
    if (auto archive = toolkit::SkinArchive::FromMemory(bytes, true)) {
        (void)archive->Find(L"res/a@2x.png");
        (void)archive->Find(L"res/b@2x.png");
    }
    return 0;
}
