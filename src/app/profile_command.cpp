#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <type_traits>

#include "app/app.h"
#include "platform/store.h"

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

const char* typeName(KeyValueStore::Type type) {
  switch (type) {
    case KeyValueStore::Type::Int: return "int";
    case KeyValueStore::Type::Float: return "float";
    case KeyValueStore::Type::String: return "string";
  }
  return "";
}

// A string as a quoted literal, so that empty strings, spaces and control characters show.
std::string literal(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02x", c);
          out += hex;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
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

// Writes `args.value` under `args.key`, as the type asked for or, without one, the type the
// text reads as: a whole number is an int, another number a float, anything else a string.
int setValue(KeyValueStore& store, const ProfileArgs& args) {
  const std::string& text = args.value;
  int i = 0;
  float f = 0;
  if (args.asString) {
    store.setString(args.key, text);
    return 0;
  }
  if (!args.asFloat) {
    Parsed p = parseNumber(text, i);
    if (p == Parsed::Ok) {
      store.setInt(args.key, i);
      return 0;
    }
    if (p == Parsed::OutOfRange) return fail(literal(text) + " does not fit an int");
    if (args.asInt) return fail(literal(text) + " is not a whole number");
  }
  Parsed p = parseNumber(text, f);
  if (p == Parsed::Ok) {
    store.setFloat(args.key, f);
    return 0;
  }
  if (p == Parsed::OutOfRange) return fail(literal(text) + " does not fit a float");
  if (args.asFloat) return fail(literal(text) + " is not a finite number");
  store.setString(args.key, text);
  return 0;
}

bool confirmed(const std::string& path) {
  std::printf("Delete every key of the profile in %s? [y/N] ", path.c_str());
  std::fflush(stdout);
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  return answer == "y" || answer == "Y" || answer == "yes" || answer == "YES" || answer == "Yes";
}

int runProfile(const AppOptions& options, const std::string& action, const ProfileArgs& args) {
  KeyValueStore store(options.dataDir);
  if (!store.isPersistent()) return fail("the profile in " + options.dataDir + " cannot be opened");

  if (action == "show") {
    auto entries = store.entries();
    if (entries.empty()) std::fprintf(stderr, "the profile in %s holds no keys\n", store.path().c_str());
    size_t width = 0;
    for (const auto& e : entries) width = std::max(width, e.key.size());
    for (const auto& e : entries) {
      std::string value = e.type == KeyValueStore::Type::String ? literal(e.value) : e.value;
      std::printf("%-*s  %-6s  %s\n", static_cast<int>(width), e.key.c_str(), typeName(e.type),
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
  if (store.hasUnsavedChanges()) return fail("the change could not be written to " + store.path());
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
