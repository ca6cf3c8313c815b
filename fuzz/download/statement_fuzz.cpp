// A package's signed statement comes from the download server: any bytes.
// What the parser takes is exactly one spelling (writing it again gives the
// same bytes) within the size bound, and no made-up statement verifies under
// the publisher key. A version text it takes reads back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "download/PackageStatement.h"
#include "download/PublisherKey.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto statement = package_statement::Parse(text)) {
        if (size > package_statement::kMaxBytes || !package_statement::LooksLikeStatement(text)) std::abort();
        if (package_statement::FileText(*statement) != text) std::abort();
        if (!package_statement::IsValidName(statement->name)) std::abort();
        if (package_statement::Verify(*statement, EmbeddedPublisherKey())) std::abort();
    }
    if (const auto version = package_statement::ParseVersion(text)) {
        if (package_statement::VersionText(*version) != text) std::abort();
    }
    return 0;
}
