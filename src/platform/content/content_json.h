#pragma once
// Reading the JSON text of a content file strictly. Beyond what the JSON grammar refuses, a key
// given twice in one object (where the library would keep the last silently), a number beyond
// the range of a double, and nesting deeper than any content needs (which would only serve to
// exhaust the stack of whatever walks the document) are faults with their JSON pointer.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/content_faults.h"

namespace citybus {

constexpr size_t kMaxJsonDepth = 128;

// The document of `text`, read from `file` (named in the faults); nothing when it has faults.
std::optional<nlohmann::json> readContentJson(std::string_view text, const std::string& file,
                               ContentFaultList& faults);

// The two readers readContentJson goes by. The quick one reads the well-formed text that content
// is, and gives nothing on anything else (a fault, or a form it leaves to the other: \u
// escapes, a byte order mark, deep nesting, a number a double or a 64-bit integer cannot hold
// exactly as written); the strict one then reads the text again, for its faults or its
// document. Whatever document the quick one gives, the strict one gives the same.
std::optional<nlohmann::json> readPlainJson(std::string_view text);
std::optional<nlohmann::json> readStrictJson(std::string_view text, const std::string& file,
                                             ContentFaultList& faults);

// "a string", "an array", ... for messages.
const char* jsonKind(const nlohmann::json& v);

}  // namespace citybus
