// Image descriptions and integer patterns are free text from layouts.
#include <cstddef>
#include <cstdint>

#include "platform/CodePage.h"
#include "toolkit/image_desc.h"
#include "toolkit/int_format.h"
#include "toolkit/text.h"

// Each parser gets the same decoded text and its result is discarded, so only crashes, hangs or
// sanitizer reports fail the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::wstring text = Platform::Utf8ToWide({reinterpret_cast<const char*>(data), size});
    // Converting the parsed file name back to UTF-8 exercises the field the parser filled.
    if (auto desc = toolkit::ParseImageDesc(text)) (void)Platform::WideToUtf8(desc->file);
    (void)toolkit::FormatInteger(text, static_cast<long long>(size) - 100);
    (void)toolkit::ParseColour(text);
    (void)toolkit::ParseIntList(text, 4);
    return 0;
}
