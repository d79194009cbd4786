/*
 * Turns parsed JSON scene and template files into staged scene objects, recording faults as it
 * goes and carrying on where it can, so that one load reports many of them. `buildNode` creates an
 * object, or has `buildTemplate` build it from another file, and `applyNode` then lays the node's
 * own keys over it, recursing into `buildNode` for children. Components go through
 * `buildComponent`, and their fields through `setField`. References to objects and components are
 * only queued in `refs`, with their scope. `built` and `refs` keep raw pointers into the parsed
 * files, so those files must outlive both lists. The counters and the `overflowed` flag are shared
 * by the whole recursion.
 */
#include "platform/scene_builder.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <optional>

#include "platform/scene.h"

namespace citybus {

using json = JsonValue;

namespace {

// Positions and scales beyond this (a thousand kilometres) are no city's, and would only break
// the physics and the planner's sums.
constexpr double kMaxCoordinate = 1e6;

// Text of a bound or value for fault messages. Whole numbers below 1e15 keep all their digits:
// 2147483647 prints as such, where "%.9g" would give 2.14748365e+09. Larger ones, such as FLT_MAX,
// do take the short form, which keeps the text well within the buffer.
std::string number(double x) {
  char buf[32];
  if (x == std::floor(x) && std::fabs(x) < 1e15) std::snprintf(buf, sizeof buf, "%.0f", x);
  else std::snprintf(buf, sizeof buf, "%.9g", x);
  return buf;
}

// What one value must be: a JSON kind, and for numbers the range its field takes. A failed
// conversion leaves the reason in `why` when the kind was right but the value was not.
struct Want {
  // Both bounds are inclusive. `why` is written without a null check, so it must point to a live
  // string for as long as the Want is used.
  double min, max;
  std::string* why;

  bool inRange(double x) const {
    if (x >= min && x <= max) return true;
    *why = "must be within " + number(min) + " and " + number(max) + ", not " + number(x);
    return false;
  }
};

// The narrower of the field's own range and its type's: a field allowing 0 to 1e12, read as an
// int, ends up with 0 to 2147483647.
Want forField(const Field& f, double typeMin, double typeMax, std::string* why) {
  return {std::max(f.min, typeMin), std::min(f.max, typeMax), why};
}

// Goes by the form the number was written in: 3.0 is a Float and is refused with `why` left empty,
// so the caller reports a wrong kind and not a wrong range.
std::optional<int> toInt(const json& v, const Want& w) {
  // The range is never wider than an int's, so a value inside it converts exactly.
  if (v.kind() == JsonValue::Kind::Unsigned) {
    auto u = v.unsignedInteger();
    // Compared as a double before the cast. Rounding only affects values beyond 2^53, far outside
    // an int, so it cannot bring a wrong value into range.
    if (!w.inRange(static_cast<double>(u))) return std::nullopt;
    return static_cast<int>(u);
  }
  if (v.kind() != JsonValue::Kind::Integer) return std::nullopt;
  auto i = v.integer();
  if (!w.inRange(static_cast<double>(i))) return std::nullopt;
  return static_cast<int>(i);
}

std::optional<float> toFloat(const json& v, const Want& w) {
  if (!v.isNumber()) return std::nullopt;
  double d = v.number();
  // The check comes before the narrowing, because converting a double that a float cannot hold is
  // undefined behaviour.
  if (!w.inRange(d)) return std::nullopt;
  return static_cast<float>(d);
}

// Needs exactly N elements and gives up at the first bad one. `why` is filled only if that element
// was a number out of range; a wrong count or kind leaves it empty, and callers tell the two cases
// apart by that.
template <size_t N>
std::optional<std::array<float, N>> toFloats(const json& v, const Want& w) {
  if (!v.isArray() || v.size() != N) return std::nullopt;
  std::array<float, N> out{};
  for (size_t i = 0; i < N; ++i) {
    auto x = toFloat(v[i], w);
    if (!x) return std::nullopt;
    out[i] = *x;
  }
  return out;
}

std::optional<Vec3> toVec3(const json& v, const Want& w) {
  auto a = toFloats<3>(v, w);
  if (!a) return std::nullopt;
  return Vec3{(*a)[0], (*a)[1], (*a)[2]};
}

std::optional<Vec2> toVec2(const json& v, const Want& w) {
  auto a = toFloats<2>(v, w);
  if (!a) return std::nullopt;
  return Vec2{(*a)[0], (*a)[1]};
}

std::optional<Color> toColor(const json& v, const Want& w) {
  if (v.isArray() && v.size() == 4) {
    auto a = toFloats<4>(v, w);
    if (!a) return std::nullopt;
    return Color{(*a)[0], (*a)[1], (*a)[2], (*a)[3]};
  }
  // Three numbers get an alpha of 1; an array of any other length but four fails the count in
  // `toFloats`.
  if (v.isArray()) {
    auto a = toFloats<3>(v, w);
    if (!a) return std::nullopt;
    return Color{(*a)[0], (*a)[1], (*a)[2], 1.0f};
  }
  if (v.isString()) {
    const std::string s(v.string());
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return std::nullopt;
    // Alpha starts at 255 so that a colour of six digits is opaque: "#ff8000" gives 255, 128, 0,
    // 255, hence about 1, 0.502, 0, 1.
    unsigned parts[4] = {0, 0, 0, 255};
    // Takes two digits a turn: 7 characters give three turns, 9 give four, the last replacing the
    // alpha.
    for (size_t i = 0; i * 2 + 1 < s.size(); ++i) {
      std::string hex = s.substr(1 + i * 2, 2);
      // `strtoul` alone would accept a sign or a space, as in "+1", and stop quietly at a bad
      // digit. The casts are needed because `isxdigit` is undefined for negative char values.
      if (!std::isxdigit(static_cast<unsigned char>(hex[0])) ||
          !std::isxdigit(static_cast<unsigned char>(hex[1])))
        return std::nullopt;
      parts[i] = static_cast<unsigned>(std::strtoul(hex.c_str(), nullptr, 16));
    }
    return Color{parts[0] / 255.0f, parts[1] / 255.0f, parts[2] / 255.0f, parts[3] / 255.0f};
  }
  return std::nullopt;
}

// `buildNode` reports any key not listed here, so a key newly read by `applyNode` has to be added
// as well.
const std::vector<std::string> kNodeKeys = {"name",     "tag",        "active", "position",
                                            "rotation", "scale",      "components",
                                            "children", "template"};

}  // namespace

namespace {

// Appends to `pointer` the way from `v` to `target`, as jsonPointerAt writes it; false (and
// `pointer` as it was) when `target` does not lie under `v`.
bool pointerTo(const JsonValue& v, const JsonValue* target, std::string& pointer) {
  // Compares addresses, not contents: equal values elsewhere in the document do not match, and a
  // copy of a value is never found.
  if (&v == target) return true;
  const size_t mark = pointer.size();
  if (v.isArray()) {
    for (size_t i = 0; i < v.size(); ++i) {
      pointer += '/';
      pointer += std::to_string(i);
      if (pointerTo(v[i], target, pointer)) return true;
      // Drops the step just tried before the next sibling: "/children/0" goes back to "/children"
      // and then becomes "/children/1".
      pointer.resize(mark);
    }
  } else if (v.isObject()) {
    for (const JsonValue::Member& m : v.members()) {
      appendJsonPointerKey(pointer, m.key);
      if (pointerTo(m.value, target, pointer)) return true;
      pointer.resize(mark);
    }
  }
  return false;
}

}  // namespace

// `value` must be the very value inside `file.doc`, since its pointer is found by searching the
// document from the root. That search is skipped once the fault list is full, and the pointer
// passed on is then empty.
void SceneBuilder::fault(const ParsedFile& file, const json& value, std::string message) {
  std::string pointer;
  if (!faults.full()) pointerTo(file.doc.root(), &value, pointer);
  faults.add(file.path, std::move(pointer), std::move(message));
}

// Points at the member `key` of `value`, whether or not it is there, so a missing "type" can be
// reported at the place it belongs.
void SceneBuilder::fault(const ParsedFile& file, const json& value, std::string_view key,
                         std::string message) {
  std::string pointer;
  if (!faults.full()) {
    pointerTo(file.doc.root(), &value, pointer);
    appendJsonPointerKey(pointer, key);
  }
  faults.add(file.path, std::move(pointer), std::move(message));
}

// Each scope is allocated on its own, so the pointers kept in `refs` stay valid while `scopes`
// grows.
SceneBuilder::Scope* SceneBuilder::newScope() {
  scopes.push_back(std::make_unique<Scope>());
  return scopes.back().get();
}

// Decides whether one more object may be created, and counts it. Too much depth refuses only this
// branch, while its siblings go on; too many objects sets `overflowed`, which ends the whole build
// and keeps that fault from being repeated for every node left.
bool SceneBuilder::admitObject(const ParsedFile& file, const json& node) {
  if (overflowed) return false;
  if (objectDepth >= kMaxObjectDepth) {
    fault(file, node, "objects nest deeper than " + std::to_string(kMaxObjectDepth) + " levels");
    return false;
  }
  if (++objects > kMaxObjectsPerLoad) {
    fault(file, node, "the load builds more than " + std::to_string(kMaxObjectsPerLoad) +
                          " objects (does a template include itself?)");
    overflowed = true;
    return false;
  }
  return true;
}

// Gives null when no object was made. With a `stagedParent` the new object is created under it and
// `owned` is left alone; without one the object is handed over in `owned`, and the returned
// pointer is only a view of it.
SceneObject* SceneBuilder::buildNode(const json& node, const ParsedFile& file, Scope* scope,
                                     bool scopeRoot, SceneObject* stagedParent,
                                     SceneObject* liveParent, std::unique_ptr<SceneObject>& owned) {
  if (overflowed) return nullptr;
  if (!node.isObject()) {
    fault(file, node, std::string("an object must be a JSON object, not ") + jsonKind(node));
    return nullptr;
  }
  // An unknown key is reported but does not stop the object from being built.
  for (const JsonValue::Member& m : node.members())
    if (std::find(kNodeKeys.begin(), kNodeKeys.end(), m.key) == kNodeKeys.end())
      fault(file, node, m.key, "unknown key \"" + std::string(m.key) + "\" on an object");

  SceneObject* obj = nullptr;
  if (const JsonValue* t = node.find("template")) {
    if (!t->isString()) {
      fault(file, node, "template", "a template name must be a string");
      return nullptr;
    }
    // There is no `admitObject` on this path: the template's root passes through `buildNode`
    // itself and is counted there, so the object is not counted twice.
    obj = buildTemplate(std::string(t->string()), {&file, t, {}}, stagedParent, liveParent, owned);
    if (!obj) return nullptr;
  } else {
    if (!admitObject(file, node)) return nullptr;
    std::string name = "Object";
    if (const JsonValue* n = node.find("name")) {
      if (n->isString()) name = n->string();
      else fault(file, node, "name", "a name must be a string");
    }
    if (stagedParent) {
      obj = &world.create(name, stagedParent);
    } else {
      owned = world.createStaged(name, liveParent);
      obj = owned.get();
    }
  }
  // An object taken from a template still bears the template's name here, as `applyNode` renames
  // it only below. The name written in this node is therefore preferred for the scope entry.
  if (scopeRoot) {
    const JsonValue* n = node.find("name");
    scope->emplace_back(n && n->isString() ? std::string(n->string()) : obj->name(), obj);
  }
  // Children are built inside `applyNode`, so the depth is raised just around it. A template's
  // root sits at the same depth as the node that names it.
  ++objectDepth;
  applyNode(*obj, node, file, scope);
  --objectDepth;
  return obj;
}

// Builds a fresh object from the template's "object" at each use, with a scope of its own.
// `naming` says where the template was asked for: a value in a file, or just a path when there is
// no file.
SceneObject* SceneBuilder::buildTemplate(const std::string& name, const Naming& naming,
                                         SceneObject* stagedParent, SceneObject* liveParent,
                                         std::unique_ptr<SceneObject>& owned) {
  auto namingFault = [&](std::string message) {
    if (naming.file) fault(*naming.file, *naming.value, std::move(message));
    else fault(naming.path, "", std::move(message));
  };
  // Checked before loading, so a template that includes itself ends here with a fault instead of
  // recursing without end.
  if (templateDepth >= kMaxTemplateDepth) {
    namingFault("template \"" + name + "\" nests more than " + std::to_string(kMaxTemplateDepth) +
                " templates deep (does it include itself?)");
    return nullptr;
  }
  std::shared_ptr<const ParsedFile> tf;
  try {
    tf = templates(name);
  } catch (const ContentError& e) {
    // The template's own faults are passed on first, then one at the place that named it, so both
    // ends can be found.
    for (const auto& f : e.faults()) faults.add(f);
    namingFault("template \"" + name + "\" cannot be loaded");
    return nullptr;
  }
  const JsonValue* root = tf->doc.root().find("object");
  if (!root) {
    fault(tf->path, "", "a template file needs an \"object\"");
    return nullptr;
  }
  // `built` and `refs` will point into this file and its document, which must therefore outlast
  // the local `tf`.
  held.push_back(tf);
  ++templateDepth;
  SceneObject* obj = buildNode(*root, *tf, newScope(), true, stagedParent, liveParent, owned);
  --templateDepth;
  return obj;
}

// Keys that are absent leave the object as it is, which is how a node overrides just part of its
// template; components and children are added to those the template gave.
void SceneBuilder::applyNode(SceneObject& obj, const json& node, const ParsedFile& file,
                             Scope* scope) {
  std::string why;
  const Want coordinate{-kMaxCoordinate, kMaxCoordinate, &why};
  const Want angle{-FLT_MAX, FLT_MAX, &why};
  // The reason a vector was refused, when its elements were numbers out of range.
  auto refused = [&](const char* key, const char* shape) {
    // A position of [0, 2000000, 0] reads "each number must be within -1000000 and 1000000, not
    // 2000000". `why` is shared by the three vectors, so it is cleared lest a later one show this
    // reason.
    fault(file, node, key, why.empty() ? std::string(shape) : "each number " + why);
    why.clear();
  };
  // Matters for objects from a template; one created directly by `buildNode` already has this
  // name.
  if (const JsonValue* n = node.find("name"); n && n->isString()) obj.setName(std::string(n->string()));
  if (const JsonValue* t = node.find("tag")) {
    if (t->isString()) obj.setTag(std::string(t->string()));
    else fault(file, node, "tag", "a tag must be a string");
  }
  if (const JsonValue* a = node.find("active")) {
    if (a->isBoolean()) obj.setActive(a->boolean());
    else fault(file, node, "active", "\"active\" must be true or false");
  }
  if (const JsonValue* p = node.find("position")) {
    if (auto v = toVec3(*p, coordinate)) obj.transform().setLocalPosition(*v);
    else refused("position", "a position must be an array of 3 numbers");
  }
  if (const JsonValue* r = node.find("rotation")) {
    if (auto v = toVec3(*r, angle)) obj.transform().setLocalEulerAngles(*v);
    else refused("rotation", "a rotation must be an array of 3 angles in degrees");
  }
  if (const JsonValue* s = node.find("scale")) {
    if (auto v = toVec3(*s, coordinate)) obj.transform().setLocalScale(*v);
    else refused("scale", "a scale must be an array of 3 numbers");
  }
  if (const JsonValue* cs = node.find("components")) {
    if (!cs->isArray()) {
      fault(file, node, "components", "\"components\" must be an array");
    } else {
      for (size_t i = 0; i < cs->size(); ++i) buildComponent(obj, (*cs)[i], file, scope);
    }
  }
  if (const JsonValue* ch = node.find("children")) {
    if (!ch->isArray()) {
      fault(file, node, "children", "\"children\" must be an array");
    } else {
      // Stays empty: children are given a staged parent, and `buildNode` fills `owned` only
      // without one.
      std::unique_ptr<SceneObject> none;
      for (size_t i = 0; i < ch->size() && !overflowed; ++i)
        buildNode((*ch)[i], file, scope, false, &obj, nullptr, none);
    }
  }
}

// The component is added before its fields are read, so a bad field is reported and keeps its
// earlier value while the others are still set.
void SceneBuilder::buildComponent(SceneObject& obj, const json& c, const ParsedFile& file,
                                  Scope* scope) {
  if (!c.isObject()) {
    fault(file, c, "a component must be a JSON object");
    return;
  }
  const JsonValue* t = c.find("type");
  if (!t || !t->isString()) {
    fault(file, c, "type", "a component needs a \"type\" string");
    return;
  }
  const std::string_view typeName = t->string();
  const TypeInfo* type = types.find(typeName);
  if (!type) {
    fault(file, c, "type", "unknown component type \"" + std::string(typeName) + "\"");
    return;
  }
  if (!type->create) {
    fault(file, c, "type", "type \"" + type->name + "\" cannot be built from a file");
    return;
  }
  Component& comp = obj.addComponent(*type);
  // Keeps the addresses of `file` and `c`, not copies.
  built.push_back({&comp, &file, &c});
  for (const JsonValue::Member& m : c.members()) {
    const std::string_view key = m.key;
    if (key == "type") continue;
    // "enabled" is the switch of a Behaviour unless the type declares a field by that name, which
    // is then set like any other.
    if (key == "enabled" && !type->field(key)) {
      auto* b = dynamic_cast<Behaviour*>(&comp);
      if (!b) fault(file, c, key, "type \"" + type->name + "\" cannot be switched off");
      else if (!m.value.isBoolean()) fault(file, c, key, "\"enabled\" must be true or false");
      else b->setEnabled(m.value.boolean());
      continue;
    }
    const Field* f = type->field(key);
    if (!f) {
      fault(file, c, key, "type \"" + type->name + "\" has no field \"" + std::string(key) + "\"");
      continue;
    }
    setField(comp, *f, m.value, file, scope);
  }
}

// Replaces the whole list. Bad elements are each reported and left out, so [1, "x", 3] for
// integers stores 1 and 3. `T` must be the element type the field's kind stands for, as the cast
// at the end is unchecked.
template <class T, class Convert>
void SceneBuilder::setList(Component& comp, const Field& f, const json& v, const ParsedFile& file,
                           const char* what, Convert convert) {
  if (!v.isArray()) {
    fault(file, v, "field \"" + f.name + "\" must be an array of " + what);
    return;
  }
  std::string why;
  std::vector<T> out;
  for (size_t i = 0; i < v.size(); ++i) {
    if (auto e = convert(v[i], &why)) {
      out.push_back(*e);
    } else {
      fault(file, v[i],
            why.empty() ? std::string("must be ") + what + ", not " + jsonKind(v[i]) : why);
      // Otherwise the next element of a wrong kind would be reported with this one's range.
      why.clear();
    }
  }
  *static_cast<std::vector<T>*>(f.address(comp)) = std::move(out);
}

// `f.kind` alone picks the type `addr` is cast to, so it must match the member's real type. A
// refused value leaves the member untouched.
void SceneBuilder::setField(Component& comp, const Field& f, const json& v, const ParsedFile& file,
                            Scope* scope) {
  std::string why;
  auto wrong = [&](const char* want) {
    fault(file, v, "field \"" + f.name + "\" " +
                         (why.empty() ? std::string("must be ") + want + ", not " + jsonKind(v) : why));
  };
  const Want asInt = forField(f, INT_MIN, INT_MAX, &why);
  const Want asFloat = forField(f, -FLT_MAX, FLT_MAX, &why);
  // The element converters write to the `why` that `setList` passes in, not to the one above, so
  // that each element gets its own reason.
  auto intElement = [&](const json& e, std::string* w) { return toInt(e, forField(f, INT_MIN, INT_MAX, w)); };
  auto floatElement = [&](const json& e, std::string* w) {
    return toFloat(e, forField(f, -FLT_MAX, FLT_MAX, w));
  };
  auto vec3Element = [&](const json& e, std::string* w) {
    return toVec3(e, forField(f, -FLT_MAX, FLT_MAX, w));
  };
  auto stringElement = [](const json& e, std::string*) -> std::optional<std::string> {
    if (e.isString()) return std::string(e.string());
    return std::nullopt;
  };
  void* addr = f.address(comp);
  switch (f.kind) {
    case FieldKind::Int:
      if (auto x = toInt(v, asInt)) *static_cast<int*>(addr) = *x;
      else wrong("an integer");
      break;
    case FieldKind::Float:
      if (auto x = toFloat(v, asFloat)) *static_cast<float*>(addr) = *x;
      else wrong("a number");
      break;
    case FieldKind::Bool:
      if (v.isBoolean()) *static_cast<bool*>(addr) = v.boolean();
      else wrong("true or false");
      break;
    case FieldKind::String:
      if (v.isString()) *static_cast<std::string*>(addr) = v.string();
      else wrong("a string");
      break;
    case FieldKind::Vec2:
      if (auto x = toVec2(v, asFloat)) *static_cast<Vec2*>(addr) = *x;
      else wrong("an array of 2 numbers");
      break;
    case FieldKind::Vec3:
      if (auto x = toVec3(v, asFloat)) *static_cast<Vec3*>(addr) = *x;
      else wrong("an array of 3 numbers");
      break;
    case FieldKind::Rect:
      if (auto x = toFloats<4>(v, asFloat))
        *static_cast<ScreenRect*>(addr) = {(*x)[0], (*x)[1], (*x)[2], (*x)[3]};
      else wrong("an array of 4 numbers (x, y, width, height)");
      break;
    case FieldKind::Color:
      if (auto x = toColor(v, asFloat)) *static_cast<Color*>(addr) = *x;
      else wrong("a colour ([r, g, b], [r, g, b, a] or \"#rrggbb\")");
      break;
    case FieldKind::IntList: setList<int>(comp, f, v, file, "integers", intElement); break;
    case FieldKind::FloatList:
      setList<float>(comp, f, v, file, "numbers", floatElement);
      break;
    case FieldKind::StringList:
      setList<std::string>(comp, f, v, file, "strings", stringElement);
      break;
    case FieldKind::Vec3List:
      setList<Vec3>(comp, f, v, file, "arrays of 3 numbers", vec3Element);
      break;
    case FieldKind::ObjectRef:
    case FieldKind::ComponentRef:
    case FieldKind::ObjectRefList:
    case FieldKind::ComponentRefList:
    case FieldKind::Bindings:
      // A reference may name an object not built yet, so nothing about the value is checked here;
      // it is queued with the scope it was written in.
      refs.push_back({&comp, &f, &v, &file, scope});
      break;
  }
}

}  // namespace citybus
