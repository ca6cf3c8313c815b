// The key file of a kept partial download is read back from disk at the next
// run, where anything may have changed it: any bytes. What parses is exactly
// what writing that key gives, so a key can never say more than was written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "download/ResumeStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto key = resume_store::ParseKey(text);
    if (!key) return 0;
    if (resume_store::FormatKey(*key) != text || key->length <= 0 ||
        !resume_store::UsableValidator(key->validator))
        std::abort();
    return 0;
}
