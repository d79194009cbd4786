#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>
#include <iostream>
#include <memory>
#include <string>
#include <type_traits>

#include "app/app.h"
#include "platform/engine.h"
#include "platform/store.h"
#include "profile/database.h"
#include "profile/profile_keys.h"

namespace citybus {

namespace {

struct ProfileArgs {
  std::string key;
  std::string value;
  bool asInt = false;
  bool asFloat = false;
  bool asString = false;
  bool yes = false;
};

using Type = KeyValueStore::Type;

// The length of the UTF-8 sequence at `text[i]` and its code point, or 0 for a byte that does
// not start a valid sequence.
size_t utf8At(std::string_view text, size_t i, char32_t& point) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  size_t length = lead < 0x80                    ? 1
                  : lead >= 0xc2 && lead <= 0xdf ? 2
                  : lead >= 0xe0 && lead <= 0xef ? 3
                  : lead >= 0xf0 && lead <= 0xf4 ? 4
                                                 : 0;
  if (length == 0 || i + length > text.size()) return 0;
  point = length == 1 ? lead : lead & (0x7f >> length);
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xc0) != 0x80) return 0;
    point = (point << 6) | (byte(i + k) & 0x3f);
  }
  // Overlong forms, surrogates and points past U+10FFFF are not UTF-8.
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (point < kLeast[length] || (point >= 0xd800 && point <= 0xdfff) || point > 0x10ffff) return 0;
  return length;
}

// `text` with control characters (C0, DEL and C1), backslashes, bytes that are not UTF-8 and,
// when `quote` is set, double quotes written as escapes: what a key or value holds shows, and
// nothing in it can steer the terminal.
std::string escaped(std::string_view text, bool quote) {
  std::string out;
  char code[16];
  for (size_t i = 0; i < text.size();) {
    char32_t point = 0;
    size_t length = utf8At(text, i, point);
    if (length == 0) {
      std::snprintf(code, sizeof code, "\\x%02x", static_cast<unsigned char>(text[i]));
      out += code;
      ++i;
      continue;
    }
    if (point == '\\' || (quote && point == '"')) {
      out += '\\';
      out += static_cast<char>(point);
    } else if (point == '\n') {
      out += "\\n";
    } else if (point == '\t') {
      out += "\\t";
    } else if (point < 0x20 || point == 0x7f) {
      std::snprintf(code, sizeof code, "\\x%02x", static_cast<unsigned>(point));
      out += code;
    } else if (point >= 0x80 && point <= 0x9f) {
      std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(point));
      out += code;
    } else {
      out.append(text.substr(i, length));
    }
    i += length;
  }
  return out;
}

// A string as a quoted literal, so that empty strings and spaces show too.
std::string literal(std::string_view text) { return "\"" + escaped(text, true) + "\""; }

// "an int", "a float", "a string".
std::string withArticle(Type type) {
  return (type == Type::Int ? "an " : "a ") + std::string(TypeName(type));
}

enum class Parsed { Ok, OutOfRange, NotANumber };

template <class T>
Parsed parseNumber(const std::string& text, T& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ptr != end) return Parsed::NotANumber;
  if (ec == std::errc::result_out_of_range) return Parsed::OutOfRange;
  if (ec != std::errc()) return Parsed::NotANumber;
  if constexpr (std::is_floating_point_v<T>) {
    if (!std::isfinite(value)) return Parsed::NotANumber;
  }
  return Parsed::Ok;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "citybus profile: %s\n", message.c_str());
  return 1;
}

// Writes `text` under `key` as `type`; 1, writing nothing, when the text is not one.
int write(KeyValueStore& store, const std::string& key, Type type, const std::string& text,
          const std::string& because) {
  int i = 0;
  float f = 0;
  switch (type) {
    case Type::Int:
      switch (parseNumber(text, i)) {
        case Parsed::Ok: store.setInt(key, i); return 0;
        case Parsed::OutOfRange: return fail(literal(text) + " does not fit an int" + because);
        case Parsed::NotANumber: return fail(literal(text) + " is not a whole number" + because);
      }
      break;
    case Type::Float:
      switch (parseNumber(text, f)) {
        case Parsed::Ok: store.setFloat(key, f); return 0;
        case Parsed::OutOfRange: return fail(literal(text) + " does not fit a float" + because);
        case Parsed::NotANumber: return fail(literal(text) + " is not a finite number" + because);
      }
      break;
    case Type::String: store.setString(key, text); return 0;
  }
  return 1;
}

// Writes `args.value` under `args.key`. A profile key takes only its own type; any other key
// the type asked for or, without one, the type the text reads as: a whole number is an int,
// another number a float, anything else a string.
int setValue(KeyValueStore& store, const ProfileArgs& args) {
  const std::string& text = args.value;
  std::optional<Type> asked;
  if (args.asInt) asked = Type::Int;
  if (args.asFloat) asked = Type::Float;
  if (args.asString) asked = Type::String;
  if (std::optional<Type> known = ProfileKeyType(args.key)) {
    const std::string because =
        " (the profile keeps " + literal(args.key) + " as " + withArticle(*known) + ")";
    if (asked && *asked != *known)
      return fail("cannot write " + literal(args.key) + " as " + withArticle(*asked) + because);
    return write(store, args.key, *known, text, because);
  }
  if (asked) return write(store, args.key, *asked, text, "");
  int i = 0;
  float f = 0;
  if (parseNumber(text, i) != Parsed::NotANumber)
    return write(store, args.key, Type::Int, text, "");
  if (parseNumber(text, f) != Parsed::NotANumber)
    return write(store, args.key, Type::Float, text, "");
  return write(store, args.key, Type::String, text, "");
}

// Whether the game has written its first-start values into the profile here.
bool madeByTheGame(const std::string& dataDir) {
  std::error_code ec;
  if (!std::filesystem::exists(KeyValueStore::fileIn(dataDir), ec)) return false;
  KeyValueStore store(dataDir);
  return store.getInt(Database::kCreatedKey) != 0;
}

// Writes the game's first-start values, as the game's first start would.
bool makeProfile(const std::string& dataDir) {
  EngineOptions o;
  o.dataDir = dataDir;
  Engine engine(o);
  Database::Instance();
  KeyValueStore& store = engine.service<KeyValueStore>();
  store.save();
  return store.isPersistent() && !store.hasUnsavedChanges();
}

bool confirmed(const std::string& path) {
  std::printf("Delete every key of the profile in %s? [y/N] ", path.c_str());
  std::fflush(stdout);
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  return answer == "y" || answer == "Y" || answer == "yes" || answer == "YES" || answer == "Yes";
}

int runProfile(const AppOptions& options, const std::string& action, const ProfileArgs& args) {
  // Reading or deleting never makes a profile where there is none.
  const bool writes = action == "set" || action == "reset";
  const std::string file = KeyValueStore::fileIn(options.dataDir);
  std::error_code ec;
  if (!writes && !std::filesystem::exists(file, ec))
    return fail("there is no profile in " + options.dataDir + " (no " + file +
                "); the game writes one at its first start");
  if (action == "set" && !madeByTheGame(options.dataDir)) {
    // A value that would be refused makes nothing: it is tried on a store in memory first.
    KeyValueStore trial("");
    if (int status = setValue(trial, args)) return status;
    // Otherwise the game's first start would write its defaults over the key.
    if (!makeProfile(options.dataDir))
      return fail("the profile in " + options.dataDir + " cannot be made");
    std::fprintf(stderr, "citybus profile: made a new profile in %s with the game's first-start "
                 "values\n", options.dataDir.c_str());
  }
  // Reading works on read-only media too.
  const bool reads = action == "show" || action == "get";
  KeyValueStore store(options.dataDir,
                      reads ? KeyValueStore::Access::ReadOnly : KeyValueStore::Access::ReadWrite);
  if (reads ? !store.fault().empty() : !store.isPersistent())
    return fail("the profile in " + options.dataDir + " cannot be opened: " + store.fault());

  if (action == "show") {
    auto entries = store.entries();
    if (entries.empty())
      std::fprintf(stderr, "the profile in %s holds no keys\n", store.path().c_str());
    std::vector<std::string> keys;
    size_t width = 0;
    for (const auto& e : entries) {
      keys.push_back(escaped(e.key, false));
      width = std::max(width, keys.back().size());
    }
    for (size_t n = 0; n < entries.size(); ++n) {
      const auto& e = entries[n];
      std::string value = e.type == Type::String ? literal(e.value) : e.value;
      std::printf("%-*s  %-6s  %s\n", static_cast<int>(width), keys[n].c_str(), TypeName(e.type),
                  value.c_str());
    }
    return 0;
  }
  if (action == "get" || action == "delete") {
    if (!store.has(args.key)) return fail("no key " + literal(args.key));
    if (action == "get") {
      for (const auto& e : store.entries())
        if (e.key == args.key) std::printf("%s\n", e.value.c_str());
      return 0;
    }
    store.remove(args.key);
  } else if (action == "set") {
    if (int status = setValue(store, args)) return status;
  } else if (action == "reset") {
    if (!args.yes && !confirmed(store.path())) return fail("nothing was deleted");
    size_t count = store.entries().size();
    store.removeAll();
    std::printf("deleted %zu keys; the game writes a fresh profile at its next start\n", count);
  }
  store.save();
  if (store.hasUnsavedChanges()) return fail("the change could not be written: " + store.fault());
  return 0;
}

}  // namespace

void addProfileCommand(CLI::App& app, AppOptions& options) {
  auto* profile = app.add_subcommand("profile", "read and write the saved profile offline");
  profile->require_subcommand(1);
  auto args = std::make_shared<ProfileArgs>();
  auto bind = [&options, args](CLI::App* cmd) {
    std::string action = cmd->get_name();
    cmd->callback([&options, args, action] { options.exitCode = runProfile(options, action, *args); });
  };

  bind(profile->add_subcommand("show", "list every key with its type and value"));

  auto* get = profile->add_subcommand("get", "print the value of a key");
  get->add_option("KEY", args->key, "the key")->required();
  bind(get);

  auto* set = profile->add_subcommand(
      "set", "write a value: a whole number is an int, another number a float, else a string");
  set->add_option("KEY", args->key, "the key")->required();
  set->add_option("VALUE", args->value, "the value")->required();
  auto* asInt = set->add_flag("--int", args->asInt, "write the value as an int");
  auto* asFloat = set->add_flag("--float", args->asFloat, "write the value as a float");
  auto* asString = set->add_flag("--string", args->asString, "write the value as a string");
  asInt->excludes(asFloat)->excludes(asString);
  asFloat->excludes(asString);
  bind(set);

  auto* del = profile->add_subcommand("delete", "delete a key");
  del->add_option("KEY", args->key, "the key")->required();
  bind(del);

  auto* reset = profile->add_subcommand("reset", "delete every key (asks first)");
  reset->add_flag("--yes,-y", args->yes, "do not ask");
  bind(reset);
}

}  // namespace citybus
