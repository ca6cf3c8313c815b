// A package's ".sig" file comes from the download server: any bytes. What the
// parser takes is exactly one line of 88 characters (64 bytes), and no made-up
// signature verifies under the publisher key; the signature's address is the
// package's with ".sig" in its path.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "download/PackageSignature.h"
#include "download/PublisherKey.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto signature = package_signature::Parse(text)) {
        const size_t last = text.find_last_not_of(" \t\r\n");
        if (last != 87 || text.substr(0, 88).find_first_of(" \t\r\n") != std::string_view::npos) std::abort();
        const std::string digest(32, '\x5A');
        const std::string_view bytes(reinterpret_cast<const char*>(signature->data()), signature->size());
        if (Platform::VerifyEd25519(EmbeddedPublisherKey(), digest, bytes)) std::abort();
    }
    const std::string address = package_signature::SignatureAddress(text);
    if (address.size() != size + 4 || address.find(".sig") == std::string::npos) std::abort();
    return 0;
}
