// Pasted text comes from whatever program owns the clipboard: any bytes must
// give the folder field a short line of valid text, and never more than it has
// room for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/CodePage.h"
#include "toolkit/edit.h"
#include "toolkit/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t room = data[0];
    const std::wstring text = Platform::Utf8ToWide({reinterpret_cast<const char*>(data + 1), size - 1});
    const std::wstring taken = toolkit::PastableText(text, room);
    if (taken.size() > room) std::abort();
    for (wchar_t c : taken)
        if (c < 0x20 || c == 0x7F || c == 0xFFFD) std::abort();
    return 0;
}
