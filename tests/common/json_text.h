#pragma once
// Records reach the tests as JSON text; a text that does not parse fails the
// test and shows itself.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace lexivar::test {

inline nlohmann::json ParseJson(const std::string& text) {
    nlohmann::json value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    EXPECT_FALSE(value.is_discarded()) << text;
    return value;
}

// A text member as text; a member that is missing (null) reads as empty, and
// any other value as its JSON text, so that a comparison shows what came.
inline std::string Text(const nlohmann::json& value) {
    if (value.is_string()) return value.get<std::string>();
    return value.is_null() ? std::string() : value.dump();
}

}  // namespace lexivar::test
