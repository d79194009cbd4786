#pragma once
// Kept references to scene objects and components. A Ref reads as empty once its target has
// been destroyed, so delayed calls, routines and fields never touch a dead object.

#include <cstddef>
#include <memory>
#include <type_traits>

namespace citybus {

class SceneObject;
class Component;

namespace detail {
// Shared by a target and every Ref to it; the target clears it when it dies.
struct Anchor {
  void* target = nullptr;
};
}  // namespace detail

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target);
  template <class U>
    requires std::is_base_of_v<T, U>
  Ref(const Ref<U>& other) : anchor_(other.anchor()) {}

  T* get() const {
    if (!anchor_ || !anchor_->target) return nullptr;
    if constexpr (std::is_base_of_v<Component, T>)
      return static_cast<T*>(static_cast<Component*>(anchor_->target));
    else
      return static_cast<T*>(anchor_->target);
  }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }

  const std::shared_ptr<detail::Anchor>& anchor() const { return anchor_; }

 private:
  std::shared_ptr<detail::Anchor> anchor_;
};

}  // namespace citybus
