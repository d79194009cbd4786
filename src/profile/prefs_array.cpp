/*
 * Keeps a vector in the key-value store as a count key and one key per element, and reads it back.
 * The public string, int and float functions all end in the write and read templates; those
 * without a store argument first fetch the running engine's. Writing cleans nothing up, because
 * readLength bounds each read by the stored count, and a count too large to believe is replaced by
 * what is really stored.
 */
#include "profile/prefs_array.h"

#include <stdexcept>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/store.h"

namespace citybus {

namespace {

// Asks for the current engine at each call, so no reference to a store is kept here between calls.
KeyValueStore& runningStore() {
  Engine* engine = Engine::current();
  if (!engine) throw std::logic_error("PrefsArray used with no engine running");
  return engine->service<KeyValueStore>();
}

// The game's lists hold a few dozen names at most; a count past this comes from a damaged or
// hand-edited store and never sizes anything.
constexpr size_t kMaxListLength = 1000;

std::string countKey(std::string_view name) { return std::string(name) + "_count"; }

std::string elementKey(std::string_view name, size_t i) {
  return std::string(name) + "_" + std::to_string(i);
}

// These overloads let write pick the setter from the element's type; take needs a template
// instead, since its variants would differ only in what they return.
void put(KeyValueStore& s, std::string_view key, const std::string& v) { s.setString(key, v); }
void put(KeyValueStore& s, std::string_view key, int v) { s.setInt(key, v); }
void put(KeyValueStore& s, std::string_view key, float v) { s.setFloat(key, v); }

template <class T>
T take(const KeyValueStore& s, std::string_view key) {
  if constexpr (std::is_same_v<T, std::string>)
    return s.getString(key);
  else if constexpr (std::is_same_v<T, int>)
    return s.getInt(key);
  else
    return s.getFloat(key);
}

template <class T>
void write(KeyValueStore& store, std::string_view name, const std::vector<T>& values) {
  // An empty vector writes just a count of 0. Writing "a" and "b" as Levels gives Levels_count =
  // 2, Levels_0 = "a" and Levels_1 = "b".
  store.setInt(countKey(name), static_cast<int>(values.size()));
  for (size_t i = 0; i < values.size(); ++i) put(store, elementKey(name, i), values[i]);
}

// The length to read: the stored count, or, past the limit, up to the last element that is
// actually stored within it.
size_t readLength(const KeyValueStore& store, std::string_view name) {
  const std::string key = countKey(name);
  const int count = store.getInt(key);
  // A negative count can only come from a damaged store; it reads as an empty list.
  if (count <= 0) return 0;
  // A count of exactly 1000 is still believed. Negative counts have already returned, so the cast
  // cannot turn one into a huge size.
  if (static_cast<size_t>(count) <= kMaxListLength) return static_cast<size_t>(count);
  size_t length = 0;
  // Goes through all 1000 indexes instead of stopping at the first gap: with only elements 0 and 4
  // stored, the length ends as 5.
  for (size_t i = 0; i < kMaxListLength; ++i)
    if (store.has(elementKey(name, i))) length = i + 1;
  log::warning("save store: the list \"" + std::string(name) + "\" counts " +
               std::to_string(count) + " elements under \"" + key +
               "\", more than any list holds; read the " + std::to_string(length) + " stored");
  return length;
}

template <class T>
std::vector<T> read(const KeyValueStore& store, std::string_view name) {
  const size_t length = readLength(store, name);
  std::vector<T> values;
  // The length is at most kMaxListLength here, so a damaged count cannot ask for a huge
  // allocation.
  values.reserve(length);
  for (size_t i = 0; i < length; ++i) values.push_back(take<T>(store, elementKey(name, i)));
  return values;
}

}  // namespace

void PrefsArray::SetString(KeyValueStore& store, std::string_view name,
                           const std::vector<std::string>& values) {
  write(store, name, values);
}
std::vector<std::string> PrefsArray::GetString(const KeyValueStore& store, std::string_view name) {
  return read<std::string>(store, name);
}
void PrefsArray::SetInt(KeyValueStore& store, std::string_view name,
                        const std::vector<int>& values) {
  write(store, name, values);
}
std::vector<int> PrefsArray::GetInt(const KeyValueStore& store, std::string_view name) {
  return read<int>(store, name);
}
void PrefsArray::SetFloat(KeyValueStore& store, std::string_view name,
                          const std::vector<float>& values) {
  write(store, name, values);
}
std::vector<float> PrefsArray::GetFloat(const KeyValueStore& store, std::string_view name) {
  return read<float>(store, name);
}

void PrefsArray::SetString(std::string_view name, const std::vector<std::string>& values) {
  SetString(runningStore(), name, values);
}
std::vector<std::string> PrefsArray::GetString(std::string_view name) {
  return GetString(runningStore(), name);
}
void PrefsArray::SetInt(std::string_view name, const std::vector<int>& values) {
  SetInt(runningStore(), name, values);
}
std::vector<int> PrefsArray::GetInt(std::string_view name) { return GetInt(runningStore(), name); }
void PrefsArray::SetFloat(std::string_view name, const std::vector<float>& values) {
  SetFloat(runningStore(), name, values);
}
std::vector<float> PrefsArray::GetFloat(std::string_view name) {
  return GetFloat(runningStore(), name);
}

}  // namespace citybus
