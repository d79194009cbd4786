#pragma once
// Reading the JSON text of a content file strictly. Beyond what the JSON grammar refuses, a key
// given twice in one object (where the library would keep the last silently), a number beyond
// the range of a double, and nesting deeper than any content needs (which would only serve to
// exhaust the stack of whatever walks the document) are faults with their JSON pointer.
//
// What is read is a `JsonDocument`: content is read at every scene load and only read after,
// so every value of a document lies in a few blocks the document owns (a scene file of half a
// megabyte is tens of thousands of values, which one allocation each made dear to read).

#include <cstdint>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/content_faults.h"

namespace citybus {

constexpr size_t kMaxJsonDepth = 128;

// One value of a document; it lives as long as its document. An object's members are in the
// order of their keys (byte by byte), each key once.
class JsonValue {
 public:
  enum class Kind : std::uint8_t { Null, Boolean, Integer, Unsigned, Float, String, Array, Object };
  struct Member;

  Kind kind() const { return kind_; }
  bool isNull() const { return kind_ == Kind::Null; }
  bool isBoolean() const { return kind_ == Kind::Boolean; }
  bool isString() const { return kind_ == Kind::String; }
  bool isArray() const { return kind_ == Kind::Array; }
  bool isObject() const { return kind_ == Kind::Object; }
  // A whole number as written: negative ones are Integer, the others Unsigned.
  bool isWhole() const { return kind_ == Kind::Integer || kind_ == Kind::Unsigned; }
  bool isNumber() const { return isWhole() || kind_ == Kind::Float; }

  bool boolean() const { return b_; }
  std::int64_t integer() const { return i_; }
  std::uint64_t unsignedInteger() const { return u_; }
  // Any number, as a double.
  double number() const {
    return kind_ == Kind::Float ? d_ : kind_ == Kind::Integer ? static_cast<double>(i_)
                                                              : static_cast<double>(u_);
  }
  std::string_view string() const { return {s_, size_}; }

  // Elements of an array, members of an object; 0 for anything else.
  size_t size() const { return isArray() || isObject() ? size_ : 0; }
  const JsonValue& operator[](size_t i) const { return elements_[i]; }
  std::span<const Member> members() const;
  // The member `key` of an object; null when there is none or this is no object.
  const JsonValue* find(std::string_view key) const;

  static JsonValue null() { return JsonValue(Kind::Null); }
  static JsonValue of(bool b) {
    JsonValue v(Kind::Boolean);
    v.b_ = b;
    return v;
  }
  static JsonValue of(std::int64_t i) {
    JsonValue v(Kind::Integer);
    v.i_ = i;
    return v;
  }
  static JsonValue of(std::uint64_t u) {
    JsonValue v(Kind::Unsigned);
    v.u_ = u;
    return v;
  }
  static JsonValue of(double d) {
    JsonValue v(Kind::Float);
    v.d_ = d;
    return v;
  }
  // The text, elements and members must lie in the document the value goes into.
  static JsonValue ofString(const char* s, size_t n) {
    JsonValue v(Kind::String, n);
    v.s_ = s;
    return v;
  }
  static JsonValue ofArray(const JsonValue* elements, size_t n) {
    JsonValue v(Kind::Array, n);
    v.elements_ = elements;
    return v;
  }
  static JsonValue ofObject(const Member* members, size_t n) {
    JsonValue v(Kind::Object, n);
    v.members_ = members;
    return v;
  }

  JsonValue() : JsonValue(Kind::Null) {}

 private:
  explicit JsonValue(Kind k, size_t size = 0)
      : kind_(k), size_(static_cast<std::uint32_t>(size)), i_(0) {}

  Kind kind_;
  std::uint32_t size_;
  union {
    bool b_;
    std::int64_t i_;
    std::uint64_t u_;
    double d_;
    const char* s_;
    const JsonValue* elements_;
    const Member* members_;
  };
};

struct JsonValue::Member {
  std::string_view key;
  JsonValue value;
};

inline std::span<const JsonValue::Member> JsonValue::members() const {
  if (!isObject()) return {};
  return {members_, size_};
}

// A parsed document: its root and the blocks its values, strings and keys lie in.
class JsonDocument {
 public:
  JsonDocument() = default;
  JsonDocument(JsonDocument&&) = default;
  JsonDocument& operator=(JsonDocument&&) = default;

  const JsonValue& root() const { return root_; }

  // For the readers: room for `n` values, members or bytes that stays where it is.
  JsonValue* values(size_t n) { return static_cast<JsonValue*>(room(n * sizeof(JsonValue))); }
  JsonValue::Member* members(size_t n) {
    return static_cast<JsonValue::Member*>(room(n * sizeof(JsonValue::Member)));
  }
  char* bytes(size_t n) { return static_cast<char*>(room(n)); }
  // `s` copied into the document.
  std::string_view text(std::string_view s) {
    char* copy = bytes(s.size());
    if (!s.empty()) std::memcpy(copy, s.data(), s.size());
    return {copy, s.size()};
  }
  void setRoot(JsonValue root) { root_ = root; }

 private:
  void* room(size_t bytes);

  std::vector<std::unique_ptr<std::max_align_t[]>> blocks_;
  char* next_ = nullptr;
  size_t left_ = 0;
  JsonValue root_;
};

// The document of `text`, read from `file` (named in the faults); nothing when it has faults.
std::optional<JsonDocument> readContentJson(std::string_view text, const std::string& file,
                                            ContentFaultList& faults);

// The two readers readContentJson goes by. The quick one reads the well-formed text that content
// is, and gives nothing on anything else (a fault, or a form it leaves to the other: \u
// escapes, a byte order mark, deep nesting, a key given twice, a number a double or a 64-bit
// integer cannot hold exactly as written); the strict one, over the JSON library, then reads
// the text again, for its faults or its document. Whatever document the quick one gives, the
// strict one gives the same (`toLibraryJson` of it dumps the same).
std::optional<JsonDocument> readPlainJson(std::string_view text);
std::optional<nlohmann::json> readStrictJson(std::string_view text, const std::string& file,
                                             ContentFaultList& faults);
nlohmann::json toLibraryJson(const JsonValue& v);

// "a string", "an array", ... for messages.
const char* jsonKind(const JsonValue& v);

}  // namespace citybus
