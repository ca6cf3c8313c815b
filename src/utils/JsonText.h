#pragma once
// JSON text from outside the program (a language file, a batch of usage
// events) read into a value, with a bound on nesting so that a hostile text
// costs neither the stack of whoever walks the value nor unbounded time.

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace Utils {

constexpr int kMaxJsonDepth = 1000;

// Nothing for text that is not one JSON value or nests deeper than
// kMaxJsonDepth. Comments are accepted only when asked for: files people edit
// by hand carry them, machine-made texts must not.
std::optional<nlohmann::json> ParseJsonText(std::string_view text, bool allowComments = false);

}  // namespace Utils
