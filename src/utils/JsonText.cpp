/*
 * Parses JSON with a depth callback that rejects nesting past the limit.
 */
#include "utils/JsonText.h"

namespace Utils {

std::optional<nlohmann::json> ParseJsonText(std::string_view text, bool allowComments) {
    bool tooDeep = false;
    auto limitDepth = [&tooDeep](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
        // In nlohmann::json a false return only discards that element and parsing goes on. The
        // flag is what makes the whole text fail.
        if (depth > kMaxJsonDepth) tooDeep = true;
        return !tooDeep;
    };
    nlohmann::json value = nlohmann::json::parse(text.begin(), text.end(), limitDepth,
                                                 /*allow_exceptions=*/false, allowComments);
    if (value.is_discarded() || tooDeep) return std::nullopt;
    return value;
}

}  // namespace Utils
