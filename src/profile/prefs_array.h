#pragma once
// A list of values kept as several keys of the key-value store: the count under N + "_count"
// and element i under N + "_" + i. Writing a shorter list leaves the keys of the elements past
// its end in place; they are never read, since reading stops at the count. A missing element
// within the count reads as "", 0 or 0.0. A count beyond any real list (a damaged store) is
// never trusted: the read warns and returns only the elements up to the last one stored.

#include <string>
#include <string_view>
#include <vector>

namespace citybus {

class KeyValueStore;

class PrefsArray {
 public:
  PrefsArray() = delete;

  // On the running engine's store.
  static void SetString(std::string_view name, const std::vector<std::string>& values);
  static std::vector<std::string> GetString(std::string_view name);
  static void SetInt(std::string_view name, const std::vector<int>& values);
  static std::vector<int> GetInt(std::string_view name);
  static void SetFloat(std::string_view name, const std::vector<float>& values);
  static std::vector<float> GetFloat(std::string_view name);

  // On a given store.
  static void SetString(KeyValueStore& store, std::string_view name,
                        const std::vector<std::string>& values);
  static std::vector<std::string> GetString(const KeyValueStore& store, std::string_view name);
  static void SetInt(KeyValueStore& store, std::string_view name, const std::vector<int>& values);
  static std::vector<int> GetInt(const KeyValueStore& store, std::string_view name);
  static void SetFloat(KeyValueStore& store, std::string_view name,
                       const std::vector<float>& values);
  static std::vector<float> GetFloat(const KeyValueStore& store, std::string_view name);
};

}  // namespace citybus
