// JSON text from files and the command line into values, with a cap on nesting: a value nested
// thousands deep parses, but copying, printing or walking it recurses and overflows the stack.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace engine {

/// Deeper than any of the game's files (their deepest is about 20 levels).
constexpr int MAX_JSON_DEPTH = 128;

/// The value of `text`, or a discarded value with `error` saying why ("malformed JSON" or
/// "nested deeper than 128 levels").
nlohmann::json ParseJsonText(const std::string& text, std::string& error,
                             int maxDepth = MAX_JSON_DEPTH);

}  // namespace engine
