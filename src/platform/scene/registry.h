#pragma once
// Types by name: each component type describes its fields and operations once, from member
// pointers. Scene files, delayed calls and button bindings reach components through it.

#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/handle.h"
#include "platform/math.h"

namespace citybus {

class Component;
class SceneObject;
class TypeInfo;

// The argument of an operation called by name: nothing, or one int, float, string or bool.
using Argument = std::variant<std::monostate, int, float, std::string, bool>;
enum class ArgKind { None, Int, Float, String, Bool };
const char* argKindName(ArgKind kind);
// The argument as an operation of `kind` takes it (an int serves where a float is asked), or
// nothing when it does not fit.
std::optional<Argument> coerceArgument(ArgKind kind, const Argument& a);

struct Operation {
  std::string name;
  ArgKind arg = ArgKind::None;
  std::function<void(Component&, const Argument&)> call;
};

// One entry of a button's click list: which component, which operation, with what.
struct Binding {
  Ref<Component> target;
  const Operation* operation = nullptr;
  Argument argument;
  void invoke() const;
};

enum class FieldKind {
  Int, Float, Bool, String, Vec2, Vec3, Color, Rect,
  IntList, FloatList, StringList, Vec3List,
  ObjectRef, ObjectRefList, ComponentRef, ComponentRefList,
  Bindings,
};

struct Field {
  std::string name;
  FieldKind kind;
  std::function<void*(Component&)> address;
  // For component references: the referred type, a checked cast to it, and how to store a
  // found target in the field (or at a position of the list field, which `resize` sizes).
  const TypeInfo& (*refType)() = nullptr;
  Component* (*cast)(Component*) = nullptr;
  void (*assign)(void* field, size_t index, Component* target) = nullptr;
  void (*resize)(void* field, size_t count) = nullptr;
  // The values a scene file may give a number field (each element of a list or vector),
  // inclusive; anything else is a load fault naming the field.
  double min = -std::numeric_limits<double>::infinity();
  double max = std::numeric_limits<double>::infinity();
  // A field the type cannot work without: a scene file that leaves it empty (a reference to
  // nothing, an empty text or list) fails to load, naming the file and the field's pointer.
  bool mustBeSet = false;
  bool (*isEmpty)(const void* field) = nullptr;

  // Declares the sane range of a number field.
  Field& within(double lo, double hi) {
    min = lo;
    max = hi;
    return *this;
  }
  // Declares the field required (see mustBeSet); for references, texts and lists.
  Field& required() {
    mustBeSet = true;
    return *this;
  }
};

// What a type's own content check reports: a fault about one field of a component built in the
// same load (the checked one or another, such as a child's), which the loader names by the
// file and pointer that component came from.
using ContentCheckReport =
    std::function<void(const Component& owner, std::string_view field, std::string message)>;

// Lifecycle hooks a type overrides; the frame loop visits only those.
enum Hook : unsigned {
  HookCreate = 1u << 0, HookEnable = 1u << 1, HookStart = 1u << 2, HookFrame = 1u << 3,
  HookPhysicsStep = 1u << 4, HookLateFrame = 1u << 5, HookDisable = 1u << 6,
  HookDestroy = 1u << 7, HookTriggerStay = 1u << 8, HookTriggerExit = 1u << 9,
  HookCollision = 1u << 10, HookOverlay = 1u << 11, HookInverseKinematics = 1u << 12,
  HookPress = 1u << 13, HookRelease = 1u << 14,
};

class TypeInfo {
 public:
  std::string name;
  unsigned hooks = 0;
  // Where each world keeps this type's pool of components, and the size of one.
  size_t index = 0;
  size_t size = 0;
  size_t align = 0;
  // Builds a component in a slot of its pool; null for types that cannot be built from a file.
  Component* (*create)(void* slot) = nullptr;
  // Ends a component's life; the slot goes back to its pool.
  void (*destroy)(Component*) = nullptr;
  // Runs on every component of the type that a load built, once all references are resolved
  // and before anything comes to life; what it reports fails the load.
  std::function<void(const Component&, const ContentCheckReport&)> check;

  const Field* field(std::string_view n) const;
  const Operation* operation(std::string_view n) const;
  const std::vector<Field>& fields() const { return fields_; }

  Field& addField(Field f) { return fields_.emplace_back(std::move(f)); }
  void addOperation(Operation op) { operations_.push_back(std::make_unique<Operation>(std::move(op))); }

 private:
  std::vector<Field> fields_;
  std::vector<std::unique_ptr<Operation>> operations_;  // stable addresses for Bindings
};

template <class T>
struct FieldKindOf;
template <> struct FieldKindOf<int> { static constexpr FieldKind value = FieldKind::Int; };
template <> struct FieldKindOf<float> { static constexpr FieldKind value = FieldKind::Float; };
template <> struct FieldKindOf<bool> { static constexpr FieldKind value = FieldKind::Bool; };
template <> struct FieldKindOf<std::string> { static constexpr FieldKind value = FieldKind::String; };
template <> struct FieldKindOf<Vec2> { static constexpr FieldKind value = FieldKind::Vec2; };
template <> struct FieldKindOf<Vec3> { static constexpr FieldKind value = FieldKind::Vec3; };
template <> struct FieldKindOf<Color> { static constexpr FieldKind value = FieldKind::Color; };
template <> struct FieldKindOf<ScreenRect> { static constexpr FieldKind value = FieldKind::Rect; };
template <> struct FieldKindOf<std::vector<int>> { static constexpr FieldKind value = FieldKind::IntList; };
template <> struct FieldKindOf<std::vector<float>> { static constexpr FieldKind value = FieldKind::FloatList; };
template <> struct FieldKindOf<std::vector<std::string>> { static constexpr FieldKind value = FieldKind::StringList; };
template <> struct FieldKindOf<std::vector<Vec3>> { static constexpr FieldKind value = FieldKind::Vec3List; };
template <> struct FieldKindOf<Ref<SceneObject>> { static constexpr FieldKind value = FieldKind::ObjectRef; };
template <> struct FieldKindOf<std::vector<Ref<SceneObject>>> { static constexpr FieldKind value = FieldKind::ObjectRefList; };
template <> struct FieldKindOf<std::vector<Binding>> { static constexpr FieldKind value = FieldKind::Bindings; };

template <class T>
const TypeInfo& typeInfo();

namespace detail {
// A new pool index for each component type, once per type.
size_t nextTypeIndex();
// A type's name as written in C++, for messages about types that name no one.
std::string readableTypeName(const char* mangled);
}  // namespace detail

// Passed to a type's `static void describe(TypeBuilder<T>&)`, which the type defines in its class,
// beside the fields it binds.
template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  void name(std::string n) { info_.name = std::move(n); }

  // Members of a base class of T serve as well as T's own.
  template <class M, class B>
    requires std::is_base_of_v<B, T>
  Field& field(std::string n, M B::*member) {
    Field f{std::move(n), FieldKind::Int, {}, nullptr, nullptr, nullptr, nullptr};
    f.address = [member](Component& c) -> void* { return &(static_cast<T&>(c).*member); };
    if constexpr (isRef<M>::value) {
      using Target = typename isRef<M>::target;
      static_assert(std::is_base_of_v<Component, Target>);
      f.kind = FieldKind::ComponentRef;
      setTarget<Target>(f);
      f.assign = [](void* field, size_t, Component* c) {
        *static_cast<Ref<Target>*>(field) = Ref<Target>(dynamic_cast<Target*>(c));
      };
    } else if constexpr (isRefList<M>::value) {
      using Target = typename isRefList<M>::target;
      static_assert(std::is_base_of_v<Component, Target>);
      f.kind = FieldKind::ComponentRefList;
      setTarget<Target>(f);
      f.assign = [](void* field, size_t i, Component* c) {
        (*static_cast<std::vector<Ref<Target>>*>(field))[i] = Ref<Target>(dynamic_cast<Target*>(c));
      };
      f.resize = [](void* field, size_t count) {
        auto& list = *static_cast<std::vector<Ref<Target>>*>(field);
        list.clear();
        list.resize(count);
      };
    } else {
      f.kind = FieldKindOf<M>::value;
    }
    if constexpr (isRef<M>::value || std::is_same_v<M, Ref<SceneObject>>)
      f.isEmpty = [](const void* field) { return !*static_cast<const M*>(field); };
    else if constexpr (requires(const M& m) { m.empty(); })
      f.isEmpty = [](const void* field) { return static_cast<const M*>(field)->empty(); };
    return info_.addField(std::move(f));
  }

  // The type's own check of what a scene file gave it (see TypeInfo::check).
  void check(void (T::*fn)(const ContentCheckReport&) const) {
    info_.check = [fn](const Component& c, const ContentCheckReport& report) {
      (static_cast<const T&>(c).*fn)(report);
    };
  }

  template <class B>
    requires std::is_base_of_v<B, T>
  void op(std::string n, void (B::*fn)()) {
    info_.addOperation({std::move(n), ArgKind::None,
                        [fn](Component& c, const Argument&) { (static_cast<T&>(c).*fn)(); }});
  }
  template <class B>
    requires std::is_base_of_v<B, T>
  void op(std::string n, void (B::*fn)(int)) {
    info_.addOperation({std::move(n), ArgKind::Int, [fn](Component& c, const Argument& a) {
                          (static_cast<T&>(c).*fn)(std::get<int>(a));
                        }});
  }
  template <class B>
    requires std::is_base_of_v<B, T>
  void op(std::string n, void (B::*fn)(float)) {
    info_.addOperation({std::move(n), ArgKind::Float, [fn](Component& c, const Argument& a) {
                          (static_cast<T&>(c).*fn)(std::get<float>(a));
                        }});
  }
  template <class B>
    requires std::is_base_of_v<B, T>
  void op(std::string n, void (B::*fn)(bool)) {
    info_.addOperation({std::move(n), ArgKind::Bool, [fn](Component& c, const Argument& a) {
                          (static_cast<T&>(c).*fn)(std::get<bool>(a));
                        }});
  }
  template <class B>
    requires std::is_base_of_v<B, T>
  void op(std::string n, void (B::*fn)(const std::string&)) {
    info_.addOperation({std::move(n), ArgKind::String, [fn](Component& c, const Argument& a) {
                          (static_cast<T&>(c).*fn)(std::get<std::string>(a));
                        }});
  }
  template <class B>
    requires std::is_base_of_v<B, T>
  void op(std::string n, void (B::*fn)(std::string)) {
    info_.addOperation({std::move(n), ArgKind::String, [fn](Component& c, const Argument& a) {
                          (static_cast<T&>(c).*fn)(std::get<std::string>(a));
                        }});
  }

 private:
  template <class X> struct isRef : std::false_type {};
  template <class X> struct isRef<Ref<X>> : std::bool_constant<!std::is_same_v<X, SceneObject>> {
    using target = X;
  };
  template <class X> struct isRefList : std::false_type {};
  template <class X>
  struct isRefList<std::vector<Ref<X>>> : std::bool_constant<!std::is_same_v<X, SceneObject>> {
    using target = X;
  };

  template <class Target>
  static void setTarget(Field& f);

  TypeInfo& info_;
};

// The types that scene files may name. Filled by one explicit list per layer.
class TypeRegistry {
 public:
  // A type whose describe() gives no name is a fault of the list, refused at once.
  template <class T>
  void add() {
    add(typeInfo<T>(), typeid(T).name());
  }
  const TypeInfo* find(std::string_view name) const;
  std::vector<std::string> names() const;

 private:
  void add(const TypeInfo& info, const char* typeName);

  std::map<std::string, const TypeInfo*, std::less<>> byName_;
};

}  // namespace citybus
