#include "platform/content_json.h"

#include <charconv>
#include <cmath>
#include <cstdint>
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

// Reads well-formed JSON straight into the document, a byte at a time with no copy of the text
// on the side, and gives up (false) at the first thing it does not read the way the strict
// reader would: the strict reader then has the last word.
class PlainReader {
 public:
  explicit PlainReader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  bool read(json& doc) {
    skipSpace();
    if (!value(doc, 0)) return false;
    skipSpace();
    return p_ == end_;
  }

 private:
  // Far below the strict reader's own limit, which then reports anything deeper.
  static constexpr size_t kDeepest = 64;

  void skipSpace() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  bool literal(std::string_view word) {
    if (static_cast<size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word)
      return false;
    p_ += word.size();
    return true;
  }

  bool value(json& out, size_t depth) {
    if (p_ == end_) return false;
    switch (*p_) {
      case '{': return object(out, depth + 1);
      case '[': return array(out, depth + 1);
      case '"': {
        std::string s;
        if (!string(s)) return false;
        out = std::move(s);
        return true;
      }
      case 't': out = true; return literal("true");
      case 'f': out = false; return literal("false");
      case 'n': out = nullptr; return literal("null");
      default: return number(out);
    }
  }

  bool object(json& out, size_t depth) {
    if (depth > kDeepest) return false;
    ++p_;
    out = json::object();
    auto& members = out.get_ref<json::object_t&>();
    skipSpace();
    if (p_ != end_ && *p_ == '}') {
      ++p_;
      return true;
    }
    for (;;) {
      std::string key;
      if (p_ == end_ || *p_ != '"' || !string(key)) return false;
      skipSpace();
      if (p_ == end_ || *p_ != ':') return false;
      ++p_;
      skipSpace();
      auto [member, fresh] = members.try_emplace(std::move(key));
      if (!fresh || !value(member->second, depth)) return false;
      skipSpace();
      if (p_ == end_) return false;
      if (*p_ == '}') {
        ++p_;
        return true;
      }
      if (*p_ != ',') return false;
      ++p_;
      skipSpace();
    }
  }

  bool array(json& out, size_t depth) {
    if (depth > kDeepest) return false;
    ++p_;
    out = json::array();
    auto& elements = out.get_ref<json::array_t&>();
    skipSpace();
    if (p_ != end_ && *p_ == ']') {
      ++p_;
      return true;
    }
    for (;;) {
      elements.emplace_back();
      if (!value(elements.back(), depth)) return false;
      skipSpace();
      if (p_ == end_) return false;
      if (*p_ == ']') {
        ++p_;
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

  // A string from its opening quote; \u escapes are left to the strict reader.
  bool string(std::string& out) {
    ++p_;
    const char* run = p_;
    for (;;) {
      if (p_ == end_) return false;
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        out.append(run, p_);
        ++p_;
        return true;
      }
      if (c < 0x20) return false;
      if (c >= 0x80) {
        if (!utf8Sequence()) return false;
        continue;
      }
      if (c != '\\') {
        ++p_;
        continue;
      }
      out.append(run, p_);
      if (++p_ == end_) return false;
      switch (*p_) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        default: return false;
      }
      run = ++p_;
    }
  }

  static bool isDigit(char c) { return c >= '0' && c <= '9'; }

  // A number as JSON writes it: an integer when it has neither fraction nor exponent (unsigned
  // unless negative), else a double, each converted exactly as the strict reader does; one
  // that does not fit is left to it.
  bool number(json& out) {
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
      out = v;
    } else if (whole) {
      std::uint64_t v;
      if (std::from_chars(start, p_, v).ec != std::errc()) return false;
      out = v;
    } else {
      double v;
      if (std::from_chars(start, p_, v).ec != std::errc() || !std::isfinite(v)) return false;
      out = v;
    }
    return true;
  }

  const char* p_;
  const char* end_;
};

}  // namespace

const char* jsonKind(const json& v) {
  switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "a boolean";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "an integer";
    case json::value_t::number_float: return "a number";
    case json::value_t::string: return "a string";
    case json::value_t::array: return "an array";
    case json::value_t::object: return "an object";
    default: return "a value";
  }
}

std::optional<json> readStrictJson(std::string_view text, const std::string& file,
                                   ContentFaultList& faults) {
  StrictReader reader(file, faults);
  json::sax_parse(text.begin(), text.end(), &reader);
  return reader.take();
}

std::optional<json> readPlainJson(std::string_view text) {
  json doc;
  if (!PlainReader(text).read(doc)) return std::nullopt;
  return doc;
}

std::optional<json> readContentJson(std::string_view text, const std::string& file, ContentFaultList& faults) {
  // Content is read at every scene load: the quick reader for what is well formed, the strict
  // one for everything it leaves.
  if (std::optional<json> doc = readPlainJson(text)) return doc;
  return readStrictJson(text, file, faults);
}

}  // namespace citybus
