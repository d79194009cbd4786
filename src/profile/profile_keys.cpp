/*
 * Tells from a key's text alone whether it belongs to the profile and which type it must hold, and
 * moves mistyped values aside on that basis. ProfileKeyType tries the fixed names, then the list
 * keys, then the two bus patterns, cutting matched pieces off a view until nothing is left.
 * KeepWrongTypesAside applies it to the stored entries; it has to run before the profile writes,
 * or the values it is meant to keep are already overwritten.
 */
#include "profile/profile_keys.h"

#include <array>
#include <cctype>

#include "platform/log.h"

namespace citybus {

namespace {

using Type = KeyValueStore::Type;

struct Known {
  std::string_view key;
  Type type;
};

constexpr std::array<Known, 14> kPlain = {{
    {"Gold", Type::Int},
    {"CurrentBus", Type::Int},
    {"CurrentBusMaterialIsTexture", Type::Int},
    {"CurrentBusMaterialIndex", Type::Int},
    {"QualityLevel", Type::Int},
    {"Mute", Type::Int},
    {"Lang", Type::Int},
    {"ControllerType", Type::Int},
    {"CameraView", Type::Int},
    {"Version", Type::String},
    {"first", Type::Int},
    {"DailyRewardDay", Type::Int},
    {"DailyRewardGiven", Type::Int},
    {"DatabaseCreated", Type::Int},
}};

constexpr std::array<std::string_view, 3> kLists = {"Busses", "Levels", "FreeMaps"};

// Whether `text` starts with a decimal number as the profile writes one (no sign, no leading
// zero); the rest after it is left in `text`.
bool takeNumber(std::string_view& text) {
  size_t n = 0;
  while (n < text.size() && std::isdigit(static_cast<unsigned char>(text[n]))) ++n;
  // "0" passes and "07" does not; on failure the text stays uncut.
  if (n == 0 || (n > 1 && text[0] == '0')) return false;
  text.remove_prefix(n);
  return true;
}

bool takePrefix(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

// "BusMaterial" b "-" t "-" m, with t 0 or 1.
bool isMaterialKey(std::string_view rest) {
  // For "3-1-12" the first number leaves "-1-12", the failed "-0-" changes nothing, "-1-" leaves
  // "12" and the last number leaves nothing, so it matches.
  return takeNumber(rest) && (takePrefix(rest, "-0-") || takePrefix(rest, "-1-")) &&
         takeNumber(rest) && rest.empty();
}

void copy(KeyValueStore& store, std::string_view from, const std::string& to, Type type) {
  switch (type) {
    case Type::Int: store.setInt(to, store.getInt(from)); break;
    case Type::Float: store.setFloat(to, store.getFloat(from)); break;
    case Type::String: store.setString(to, store.getString(from)); break;
  }
}

}  // namespace

std::optional<Type> ProfileKeyType(std::string_view key) {
  for (const Known& k : kPlain)
    if (k.key == key) return k.type;
  for (std::string_view list : kLists) {
    // Each attempt starts from a fresh view, because a match that fails halfway has already cut
    // its prefix off.
    std::string_view rest = key;
    if (!takePrefix(rest, list) || !takePrefix(rest, "_")) continue;
    if (rest == "count") return Type::Int;
    if (takeNumber(rest) && rest.empty()) return Type::String;
  }
  std::string_view rest = key;
  if (takePrefix(rest, "BusNum")) {
    if (takeNumber(rest) && rest.empty()) return Type::Int;
    return std::nullopt;
  }
  rest = key;
  if (takePrefix(rest, "BusMaterial") && isMaterialKey(rest)) return Type::Int;
  return std::nullopt;
}

const char* TypeName(Type type) {
  switch (type) {
    case Type::Int: return "int";
    case Type::Float: return "float";
    case Type::String: return "string";
  }
  return "";
}

int KeepWrongTypesAside(KeyValueStore& store) {
  int moved = 0;
  for (const KeyValueStore::Entry& entry : store.entries()) {
    std::optional<Type> known = ProfileKeyType(entry.key);
    if (!known || *known == entry.type) continue;
    std::string backup = entry.key + ".backup";
    for (int n = 2; store.has(backup); ++n) backup = entry.key + ".backup" + std::to_string(n);
    // Copies by the type the entry really has, and before the remove, since the value is read from
    // the store under the old key.
    copy(store, entry.key, backup, entry.type);
    store.remove(entry.key);
    log::warning("profile: the key \"" + entry.key + "\" holds a value of type " +
                 TypeName(entry.type) + ", not " + TypeName(*known) + "; moved the value to \"" +
                 backup + "\" so that nothing overwrites it");
    ++moved;
  }
  return moved;
}

}  // namespace citybus
