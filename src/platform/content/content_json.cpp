#include "platform/content_json.h"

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

std::optional<json> readContentJson(std::string_view text, const std::string& file, ContentFaultList& faults) {
  StrictReader reader(file, faults);
  json::sax_parse(text.begin(), text.end(), &reader);
  return reader.take();
}

}  // namespace citybus
