/*
 * Finds fields, operations and types by name and runs the operations that bindings point to.
 * Lookups in a TypeInfo scan its lists in the order they were described and give null for an
 * unknown name. A Binding calls its operation only once the argument has been fitted to the kind
 * it takes, so the `std::get` in the builder's wrappers finds the type it asks for.
 */
#include "platform/registry.h"

#include <cxxabi.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>

#include "platform/log.h"

namespace citybus {

const char* argKindName(ArgKind kind) {
  switch (kind) {
    case ArgKind::None: return "no argument";
    case ArgKind::Int: return "an integer";
    case ArgKind::Float: return "a number";
    case ArgKind::String: return "a string";
    case ArgKind::Bool: return "true or false";
  }
  return "?";
}

// Int to float is the one conversion: 3 becomes 3.0f, while 3.0f for an int is refused, as is a
// value for an operation that takes none.
std::optional<Argument> coerceArgument(ArgKind kind, const Argument& a) {
  switch (kind) {
    case ArgKind::None:
      if (std::holds_alternative<std::monostate>(a)) return a;
      break;
    case ArgKind::Int:
      if (std::holds_alternative<int>(a)) return a;
      break;
    case ArgKind::Float:
      if (std::holds_alternative<float>(a)) return a;
      if (auto* i = std::get_if<int>(&a)) return Argument{static_cast<float>(*i)};
      break;
    case ArgKind::String:
      if (std::holds_alternative<std::string>(a)) return a;
      break;
    case ArgKind::Bool:
      if (std::holds_alternative<bool>(a)) return a;
      break;
  }
  return std::nullopt;
}

void Binding::invoke() const {
  // A target that has died, or a binding without an operation, makes this a quiet no-op.
  Component* c = target.get();
  if (!c || !operation) return;
  // Bindings made in code may carry an argument of another kind than the operation takes.
  if (auto a = coerceArgument(operation->arg, argument)) operation->call(*c, *a);
  else log::error("binding: operation \"" + operation->name + "\" takes " + argKindName(operation->arg));
}

const Field* TypeInfo::field(std::string_view n) const {
  for (const auto& f : fields_)
    if (f.name == n) return &f;
  return nullptr;
}

const Operation* TypeInfo::operation(std::string_view n) const {
  for (const auto& op : operations_)
    if (op->name == n) return op.get();
  return nullptr;
}

namespace detail {
size_t nextTypeIndex() {
  // Counts up from 0, as the number indexes each world's vector of pools.
  static std::atomic<size_t> next{0};
  return next++;
}

std::string readableTypeName(const char* mangled) {
  int status = 0;
  char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string out = status == 0 && plain ? plain : mangled;
  std::free(plain);
  return out;
}
}  // namespace detail

void TypeRegistry::add(const TypeInfo& info, const char* typeName) {
  if (info.name.empty())
    throw std::logic_error("component type " + detail::readableTypeName(typeName) +
                           ": its describe() gives no name, so no scene file could name it");
  // Only the pointer is kept, so `info` must outlive the registry.
  byName_[info.name] = &info;
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

std::vector<std::string> TypeRegistry::names() const {
  std::vector<std::string> out;
  for (const auto& [n, _] : byName_) out.push_back(n);
  return out;
}

}  // namespace citybus
