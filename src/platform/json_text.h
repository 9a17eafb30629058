// Reading JSON that comes from outside (level files, stored texts) without trusting its shape:
// the whole text is read (a NUL byte does not end it), nesting is bounded before any tree is
// built, and bad values are quoted only by their first few characters.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace p8 {

// Parses `text` as one JSON value. Nothing, with the reason in *why, when the text holds a NUL
// byte, is not JSON (with the byte offset), has content after the value, or nests arrays and
// objects deeper than `maxDepth` (the outermost container is depth 1).
std::optional<nlohmann::json> parseJsonText(std::string_view text, int maxDepth, std::string* why);

// A short description of a value for a log line: numbers, booleans and null as written, texts
// and containers by at most `limit` characters of their JSON with "..." when cut.
std::string jsonExcerpt(const nlohmann::json& value, std::size_t limit = 24);

// At most `limit` bytes of raw text with control bytes shown as '?', "..." when cut.
std::string textExcerpt(std::string_view text, std::size_t limit = 24);

}  // namespace p8
