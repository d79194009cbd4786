#include "platform/content_json.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace citybus {

using json = nlohmann::json;

namespace {

// Builds the document from the parser's events, keeping the path to the value being read so
// that a fault can name its pointer (made only then, since content is read on every load).
class StrictReader : public nlohmann::json_sax<json> {
 public:
  StrictReader(const std::string& file, ContentFaultList& faults) : file_(file), faults_(faults) {}

  std::optional<json> take() {
    if (failed_) return std::nullopt;
    return std::move(root_);
  }

  bool null() override { return place(nullptr); }
  bool boolean(bool v) override { return place(v); }
  bool number_integer(number_integer_t v) override { return place(v); }
  bool number_unsigned(number_unsigned_t v) override { return place(v); }
  bool number_float(number_float_t v, const string_t&) override { return place(v); }
  bool string(string_t& v) override { return place(std::move(v)); }
  bool binary(binary_t&) override { return fail("", "holds binary data, which is not JSON"); }

  bool start_object(std::size_t) override { return open(json::object()); }
  bool start_array(std::size_t) override { return open(json::array()); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  bool key(string_t& k) override {
    Level& top = levels_.back();
    if (top.value->contains(k)) {
      faults_.add(file_, jsonPointerAt(pointerOf(levels_.size() - 1), k),
                  "the key \"" + k + "\" is given twice in one object");
      failed_ = true;
    }
    top.key = std::move(k);
    return true;
  }

  bool parse_error(std::size_t, const std::string& token,
                   const nlohmann::detail::exception& e) override {
    // The library reports a number too large for a double as a range error, not a syntax one.
    if (e.id == 406) return fail(here(), "the number " + token + " is beyond the range of a number");
    return fail("", std::string("is not valid JSON: ") + e.what());
  }

 private:
  struct Level {
    json* value;
    std::string key;  // of the member being read, in an object
  };

  bool fail(std::string pointer, std::string message) {
    faults_.add(file_, std::move(pointer), std::move(message));
    failed_ = true;
    return false;
  }

  // The pointer of the open container at `depth`: each is the last element of its array, or
  // the member being read of its object.
  std::string pointerOf(size_t depth) const {
    std::string pointer;
    for (size_t i = 0; i < depth; ++i) {
      const Level& parent = levels_[i];
      pointer = parent.value->is_array() ? jsonPointerAt(pointer, parent.value->size() - 1)
                                         : jsonPointerAt(pointer, parent.key);
    }
    return pointer;
  }

  // The pointer of the value about to be placed.
  std::string here() const {
    if (levels_.empty()) return "";
    const Level& top = levels_.back();
    std::string pointer = pointerOf(levels_.size() - 1);
    return top.value->is_array() ? jsonPointerAt(pointer, top.value->size())
                                 : jsonPointerAt(pointer, top.key);
  }

  json* slot(json v) {
    if (levels_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    json& top = *levels_.back().value;
    if (top.is_array()) {
      top.push_back(std::move(v));
      return &top.back();
    }
    json& member = top[levels_.back().key];
    member = std::move(v);
    return &member;
  }

  bool place(json v) {
    slot(std::move(v));
    return true;
  }

  bool open(json container) {
    if (levels_.size() >= kMaxJsonDepth)
      return fail(here(), "nests deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    json* value = slot(std::move(container));
    levels_.push_back({value, {}});
    return true;
  }

  bool close() {
    levels_.pop_back();
    return true;
  }

  const std::string& file_;
  ContentFaultList& faults_;
  json root_;
  std::vector<Level> levels_;
  bool failed_ = false;
};

// Reads well-formed JSON straight into a document, a byte at a time, and gives up (false) at
// the first thing it does not read the way the strict reader would: the strict reader then has
// the last word. A container's elements or members are gathered on a stack first and then put
// into the document in one piece, so each container takes one allocation of the document's.
class PlainReader {
 public:
  PlainReader(std::string_view text, JsonDocument& doc)
      : p_(text.data()), end_(text.data() + text.size()), doc_(doc) {}

  bool read() {
    skipSpace();
    JsonValue root;
    if (!value(root, 0)) return false;
    skipSpace();
    if (p_ != end_) return false;
    doc_.setRoot(root);
    return true;
  }

 private:
  using Member = JsonValue::Member;
  // Far below the strict reader's own limit, which then reports anything deeper.
  static constexpr size_t kDeepest = 64;

  void skipSpace() {
    for (;;) {
      // Content is written indented: most of a scene file's bytes are runs of spaces.
      std::uint64_t eight;
      while (end_ - p_ >= 8 && (std::memcpy(&eight, p_, 8), eight == 0x2020202020202020ull)) p_ += 8;
      if (p_ == end_ || (*p_ != ' ' && *p_ != '\n' && *p_ != '\r' && *p_ != '\t')) return;
      ++p_;
    }
  }

  bool literal(std::string_view word) {
    if (static_cast<size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word)
      return false;
    p_ += word.size();
    return true;
  }

  bool value(JsonValue& out, size_t depth) {
    if (p_ == end_) return false;
    switch (*p_) {
      case '{': return object(out, depth + 1);
      case '[': return array(out, depth + 1);
      case '"': {
        std::string_view s;
        if (!string(s)) return false;
        out = JsonValue::ofString(s.data(), s.size());
        return true;
      }
      case 't': out = JsonValue::of(true); return literal("true");
      case 'f': out = JsonValue::of(false); return literal("false");
      case 'n': out = JsonValue::null(); return literal("null");
      default: return number(out);
    }
  }

  bool object(JsonValue& out, size_t depth) {
    if (depth > kDeepest) return false;
    ++p_;
    const size_t mark = members_.size();
    skipSpace();
    if (p_ != end_ && *p_ == '}') {
      ++p_;
      out = JsonValue::ofObject(nullptr, 0);
      return true;
    }
    for (;;) {
      std::string_view key;
      if (p_ == end_ || *p_ != '"' || !string(key)) return false;
      skipSpace();
      if (p_ == end_ || *p_ != ':') return false;
      ++p_;
      skipSpace();
      JsonValue member;
      if (!value(member, depth)) return false;
      members_.push_back({key, member});
      skipSpace();
      if (p_ == end_) return false;
      if (*p_ == '}') {
        ++p_;
        return finishObject(mark, out);
      }
      if (*p_ != ',') return false;
      ++p_;
      skipSpace();
    }
  }

  // The members gathered since `mark`, in the order of their keys; a key given twice is left
  // to the strict reader, which names it.
  bool finishObject(size_t mark, JsonValue& out) {
    const auto first = members_.begin() + static_cast<std::ptrdiff_t>(mark);
    std::sort(first, members_.end(), [](const Member& a, const Member& b) { return a.key < b.key; });
    for (auto it = first; it + 1 < members_.end(); ++it)
      if (it->key == (it + 1)->key) return false;
    const size_t n = members_.size() - mark;
    Member* placed = doc_.members(n);
    std::uninitialized_copy(first, members_.end(), placed);
    members_.resize(mark);
    out = JsonValue::ofObject(placed, n);
    return true;
  }

  bool array(JsonValue& out, size_t depth) {
    if (depth > kDeepest) return false;
    ++p_;
    const size_t mark = elements_.size();
    skipSpace();
    if (p_ != end_ && *p_ == ']') {
      ++p_;
      out = JsonValue::ofArray(nullptr, 0);
      return true;
    }
    for (;;) {
      JsonValue element;
      if (!value(element, depth)) return false;
      elements_.push_back(element);
      skipSpace();
      if (p_ == end_) return false;
      if (*p_ == ']') {
        ++p_;
        const auto first = elements_.begin() + static_cast<std::ptrdiff_t>(mark);
        const size_t n = elements_.size() - mark;
        JsonValue* placed = doc_.values(n);
        std::uninitialized_copy(first, elements_.end(), placed);
        elements_.resize(mark);
        out = JsonValue::ofArray(placed, n);
        return true;
      }
      if (*p_ != ',') return false;
      ++p_;
      skipSpace();
    }
  }

  static bool within(unsigned char c, unsigned char low, unsigned char high) {
    return c >= low && c <= high;
  }

  // One UTF-8 sequence of a string, well formed as the strict reader holds it (no overlong
  // forms, no surrogates, nothing past U+10FFFF); false when it is not.
  bool utf8Sequence() {
    const auto lead = static_cast<unsigned char>(*p_);
    int more;
    unsigned char low = 0x80, high = 0xBF;
    if (within(lead, 0xC2, 0xDF)) more = 1;
    else if (lead == 0xE0) { more = 2; low = 0xA0; }
    else if (within(lead, 0xE1, 0xEC) || within(lead, 0xEE, 0xEF)) more = 2;
    else if (lead == 0xED) { more = 2; high = 0x9F; }
    else if (lead == 0xF0) { more = 3; low = 0x90; }
    else if (within(lead, 0xF1, 0xF3)) more = 3;
    else if (lead == 0xF4) { more = 3; high = 0x8F; }
    else return false;
    if (end_ - p_ <= more) return false;
    for (int i = 1; i <= more; ++i) {
      const auto c = static_cast<unsigned char>(p_[i]);
      if (!within(c, i == 1 ? low : 0x80, i == 1 ? high : 0xBF)) return false;
    }
    p_ += more + 1;
    return true;
  }

  // The bytes a string's text holds as they stand: printable ASCII but the quote and the
  // backslash.
  static constexpr std::array<bool, 256> kPlain = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '\\';
    return plain;
  }();

  // A string from its opening quote, copied into the document; \u escapes are left to the
  // strict reader. The first pass checks it and finds its end, the second copies it.
  bool string(std::string_view& out) {
    ++p_;
    const char* start = p_;
    bool escaped = false;
    for (;;) {
      while (p_ != end_ && kPlain[static_cast<unsigned char>(*p_)]) ++p_;
      if (p_ == end_) return false;
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') break;
      if (c < 0x20) return false;
      if (c >= 0x80) {
        if (!utf8Sequence()) return false;
        continue;
      }
      if (c == '\\') {
        escaped = true;
        if (++p_ == end_) return false;
        switch (*p_) {
          case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't': break;
          default: return false;
        }
      }
      ++p_;
    }
    const size_t raw = static_cast<size_t>(p_ - start);
    ++p_;
    if (!escaped) {
      out = doc_.text({start, raw});
      return true;
    }
    char* copy = doc_.bytes(raw);
    size_t n = 0;
    for (const char* q = start; q != start + raw; ++q) {
      if (*q != '\\') {
        copy[n++] = *q;
        continue;
      }
      switch (*++q) {
        case 'b': copy[n++] = '\b'; break;
        case 'f': copy[n++] = '\f'; break;
        case 'n': copy[n++] = '\n'; break;
        case 'r': copy[n++] = '\r'; break;
        case 't': copy[n++] = '\t'; break;
        default: copy[n++] = *q; break;  // '"', '\\' and '/' stand for themselves
      }
    }
    out = {copy, n};
    return true;
  }

  static bool isDigit(char c) { return c >= '0' && c <= '9'; }

  // A number as JSON writes it: an integer when it has neither fraction nor exponent (unsigned
  // unless negative), else a double, each converted exactly as the strict reader does; one
  // that does not fit is left to it.
  bool number(JsonValue& out) {
    const char* start = p_;
    const bool negative = *p_ == '-';
    if (negative) ++p_;
    if (p_ == end_ || !isDigit(*p_)) return false;
    if (*p_ == '0') ++p_;
    else while (p_ != end_ && isDigit(*p_)) ++p_;
    bool whole = true;
    if (p_ != end_ && *p_ == '.') {
      whole = false;
      ++p_;
      if (p_ == end_ || !isDigit(*p_)) return false;
      while (p_ != end_ && isDigit(*p_)) ++p_;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      whole = false;
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || !isDigit(*p_)) return false;
      while (p_ != end_ && isDigit(*p_)) ++p_;
    }
    if (whole && negative) {
      std::int64_t v;
      if (std::from_chars(start, p_, v).ec != std::errc()) return false;
      out = JsonValue::of(v);
    } else if (whole) {
      std::uint64_t v;
      if (std::from_chars(start, p_, v).ec != std::errc()) return false;
      out = JsonValue::of(v);
    } else if (std::optional<double> exact = shortDecimal(start, p_)) {
      out = JsonValue::of(*exact);
    } else {
      double v;
      if (std::from_chars(start, p_, v).ec != std::errc() || !std::isfinite(v)) return false;
      out = JsonValue::of(v);
    }
    return true;
  }

  // A number of at most 15 digits with a power of ten within 22 of them (0.3, -9.5, 1.5e3),
  // as content writes them: its digits and the power are exact doubles, so one multiplication
  // or division rounds to the nearest double as from_chars does. Nothing for any other.
  static std::optional<double> shortDecimal(const char* p, const char* end) {
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const bool negative = *p == '-';
    if (negative) ++p;
    std::uint64_t digits = 0;
    int count = 0, fraction = 0;
    bool inFraction = false;
    for (; p != end && *p != 'e' && *p != 'E'; ++p) {
      if (*p == '.') {
        inFraction = true;
        continue;
      }
      if (++count > 15) return std::nullopt;
      digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
      if (inFraction) ++fraction;
    }
    int exponent = 0;
    if (p != end) {
      ++p;  // the 'e'
      const bool down = *p == '-';
      if (*p == '+' || *p == '-') ++p;
      if (end - p > 3) return std::nullopt;
      for (; p != end; ++p) exponent = exponent * 10 + (*p - '0');
      if (down) exponent = -exponent;
    }
    const int power = exponent - fraction;
    if (power < -22 || power > 22) return std::nullopt;
    const double whole = static_cast<double>(digits);
    const double v = power < 0 ? whole / kPowers[-power] : whole * kPowers[power];
    return negative ? -v : v;
  }

  const char* p_;
  const char* end_;
  JsonDocument& doc_;
  std::vector<JsonValue> elements_;
  std::vector<Member> members_;
};

// The strict reader's document, put into one of the content part's own.
JsonValue placed(const json& j, JsonDocument& doc) {
  switch (j.type()) {
    case json::value_t::boolean: return JsonValue::of(j.get<bool>());
    case json::value_t::number_integer: return JsonValue::of(j.get<std::int64_t>());
    case json::value_t::number_unsigned: return JsonValue::of(j.get<std::uint64_t>());
    case json::value_t::number_float: return JsonValue::of(j.get<double>());
    case json::value_t::string: {
      const std::string_view s = doc.text(j.get_ref<const std::string&>());
      return JsonValue::ofString(s.data(), s.size());
    }
    case json::value_t::array: {
      JsonValue* elements = doc.values(j.size());
      for (size_t i = 0; i < j.size(); ++i) new (elements + i) JsonValue(placed(j[i], doc));
      return JsonValue::ofArray(elements, j.size());
    }
    case json::value_t::object: {
      JsonValue::Member* members = doc.members(j.size());
      size_t i = 0;
      for (auto it = j.begin(); it != j.end(); ++it, ++i) {
        new (members + i) JsonValue::Member{doc.text(it.key()), placed(it.value(), doc)};
      }
      return JsonValue::ofObject(members, j.size());
    }
    default: return JsonValue::null();
  }
}

}  // namespace

void* JsonDocument::room(size_t bytes) {
  // Blocks grow from a few kilobytes (a template) to a quarter megabyte (a scene's bulk).
  constexpr size_t kFirstBlock = 4096, kLargestBlock = 256 * 1024;
  constexpr size_t kUnit = sizeof(std::max_align_t);
  bytes = (bytes + alignof(JsonValue) - 1) & ~(alignof(JsonValue) - 1);
  if (bytes > left_) {
    const size_t block = std::min(kLargestBlock, kFirstBlock << std::min<size_t>(blocks_.size(), 6));
    if (bytes > block / 2) {
      // A piece this large gets a block of its own, and the current block stays in use.
      blocks_.emplace_back(new std::max_align_t[(bytes + kUnit - 1) / kUnit]);
      return blocks_.back().get();
    }
    blocks_.emplace_back(new std::max_align_t[block / kUnit]);
    next_ = reinterpret_cast<char*>(blocks_.back().get());
    left_ = block;
  }
  void* at = next_;
  next_ += bytes;
  left_ -= bytes;
  return at;
}

const JsonValue* JsonValue::find(std::string_view key) const {
  for (const Member& m : members())
    if (m.key == key) return &m.value;
  return nullptr;
}

const char* jsonKind(const JsonValue& v) {
  switch (v.kind()) {
    case JsonValue::Kind::Null: return "null";
    case JsonValue::Kind::Boolean: return "a boolean";
    case JsonValue::Kind::Integer:
    case JsonValue::Kind::Unsigned: return "an integer";
    case JsonValue::Kind::Float: return "a number";
    case JsonValue::Kind::String: return "a string";
    case JsonValue::Kind::Array: return "an array";
    case JsonValue::Kind::Object: return "an object";
  }
  return "a value";
}

json toLibraryJson(const JsonValue& v) {
  switch (v.kind()) {
    case JsonValue::Kind::Null: return nullptr;
    case JsonValue::Kind::Boolean: return v.boolean();
    case JsonValue::Kind::Integer: return v.integer();
    case JsonValue::Kind::Unsigned: return v.unsignedInteger();
    case JsonValue::Kind::Float: return v.number();
    case JsonValue::Kind::String: return std::string(v.string());
    case JsonValue::Kind::Array: {
      json out = json::array();
      for (size_t i = 0; i < v.size(); ++i) out.push_back(toLibraryJson(v[i]));
      return out;
    }
    case JsonValue::Kind::Object: {
      json out = json::object();
      for (const JsonValue::Member& m : v.members()) out[std::string(m.key)] = toLibraryJson(m.value);
      return out;
    }
  }
  return nullptr;
}

std::optional<json> readStrictJson(std::string_view text, const std::string& file,
                                   ContentFaultList& faults) {
  StrictReader reader(file, faults);
  json::sax_parse(text.begin(), text.end(), &reader);
  return reader.take();
}

std::optional<JsonDocument> readPlainJson(std::string_view text) {
  JsonDocument doc;
  if (!PlainReader(text, doc).read()) return std::nullopt;
  return doc;
}

std::optional<JsonDocument> readContentJson(std::string_view text, const std::string& file,
                                            ContentFaultList& faults) {
  // Content is read at every scene load: the quick reader for what is well formed, the strict
  // one for everything it leaves.
  if (std::optional<JsonDocument> doc = readPlainJson(text)) return doc;
  std::optional<json> strict = readStrictJson(text, file, faults);
  if (!strict) return std::nullopt;
  JsonDocument doc;
  doc.setRoot(placed(*strict, doc));
  return doc;
}

}  // namespace citybus
