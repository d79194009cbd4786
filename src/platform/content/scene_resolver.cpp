/*
 * Finishes a load once its objects are built: it turns the recorded references into pointers and
 * bindings, then checks the components. Waiting until everything is built lets a path name an
 * object that comes later in the file. resolveRef chooses by field kind and leans on resolvePath,
 * which the component and binding resolvers use as well. Each of these reports its own fault at
 * the JSON value concerned and returns null or leaves its output unset, so callers skip the entry
 * without reporting it again. Faults gather in the builder's one list, and that list decides
 * whether the later checks run.
 */
#include <cfloat>
#include <climits>
#include <optional>

#include "platform/scene.h"
#include "platform/scene_builder.h"

namespace citybus {

using json = JsonValue;

namespace {

// A binding's argument as the file gives it; nothing when it is of no kind an operation takes
// or beyond the range of its kind.
std::optional<Argument> toArgument(const json& v) {
  // A null is a valid, empty argument, unlike std::nullopt, which means the value cannot be used.
  if (v.isNull()) return Argument{};
  if (v.isBoolean()) return Argument{v.boolean()};
  if (v.isWhole()) {
    double d = v.number();
    // Compared as a double, which holds both int limits exactly, before anything is narrowed:
    // 3000000000 exceeds 2147483647 and gives nothing instead of wrapping to a negative number.
    if (d < INT_MIN || d > INT_MAX) return std::nullopt;
    return Argument{static_cast<int>(v.kind() == JsonValue::Kind::Integer
                                         ? v.integer()
                                         : static_cast<std::int64_t>(v.unsignedInteger()))};
  }
  if (v.kind() == JsonValue::Kind::Float) {
    double d = v.number();
    // Converting a double beyond float's range is undefined, so it is refused first: 1e39 is over
    // FLT_MAX, about 3.4e38.
    if (d < -FLT_MAX || d > FLT_MAX) return std::nullopt;
    return Argument{static_cast<float>(d)};
  }
  if (v.isString()) return Argument{std::string(v.string())};
  return std::nullopt;
}

// A member the caller knows is there.
const JsonValue& member(const JsonValue& v, std::string_view key) { return *v.find(key); }

}  // namespace

SceneObject* SceneBuilder::resolvePath(const std::string& path, const Scope& scope,
                                       const ParsedFile& file, const json& at) {
  if (path.empty()) {
    fault(file, at, "an empty path refers to nothing");
    return nullptr;
  }
  // Splits at each slash: "Canvas/WinPanel" gives "Canvas" and "WinPanel". There is at least one
  // part, so parts[0] exists, and the views stay valid because `path` outlives them.
  std::vector<std::string_view> parts;
  std::string_view rest = path;
  while (true) {
    size_t slash = rest.find('/');
    parts.push_back(rest.substr(0, slash));
    if (slash == std::string_view::npos) break;
    rest = rest.substr(slash + 1);
  }
  std::vector<SceneObject*> matches;
  // The first part is compared with the names the scope recorded, the later parts with the
  // objects' current names.
  for (const auto& root : scope)
    if (root.first == parts[0]) matches.push_back(root.second);
  // Goes down only while exactly one object matches. With two roots named "Canvas",
  // "Canvas/WinPanel" is ambiguous even if just one of them has a WinPanel, because the loop stops
  // at the first part.
  for (size_t i = 1; i < parts.size() && matches.size() == 1; ++i) {
    SceneObject* cur = matches[0];
    matches.clear();
    for (size_t c = 0; c < cur->childCount(); ++c)
      if (cur->child(c).name() == parts[i]) matches.push_back(&cur->child(c));
  }
  if (matches.empty()) {
    fault(file, at, "\"" + path + "\" names no object in this file");
    return nullptr;
  }
  if (matches.size() > 1) {
    fault(file, at, "\"" + path + "\" is ambiguous: several objects have that path");
    return nullptr;
  }
  return matches[0];
}

Component* SceneBuilder::resolveComponent(const json& v, const Field& f, const Scope& scope,
                                          const ParsedFile& file) {
  std::string path, typeName;
  if (v.isString()) {
    path = v.string();
  } else if (v.isObject() && v.find("path") && member(v, "path").isString()) {
    path = member(v, "path").string();
    // An unknown key is a fault but does not end the work, so a bad path or type in the same
    // reference is reported in the same load.
    for (const JsonValue::Member& m : v.members())
      if (m.key != "path" && m.key != "type")
        fault(file, v, m.key, "unknown key \"" + std::string(m.key) + "\" on a reference");
    if (const JsonValue* type = v.find("type")) {
      if (!type->isString()) {
        fault(file, v, "type", "a component type must be a string");
        return nullptr;
      }
      typeName = type->string();
    }
  } else {
    fault(file, v, "a component reference must be a path or {\"path\", \"type\"}, not " +
                         std::string(jsonKind(v)));
    return nullptr;
  }
  SceneObject* o = resolvePath(path, scope, file, v);
  if (!o) return nullptr;
  const std::string& want = f.refType().name;
  // Takes the first component, in the object's order, that passes both tests: its type name equals
  // the written "type", if there is one, and it casts to the type the field wants. A named type
  // that does not fit the field thus ends in the fault below.
  for (size_t i = 0; i < o->componentCount(); ++i) {
    Component* c = &o->component(i);
    if (!typeName.empty() && c->type().name != typeName) continue;
    if (Component* cast = f.cast(c)) return cast;
  }
  fault(file, v, "\"" + path + "\" has no " + (typeName.empty() ? want : typeName) +
                       " component" + (typeName.empty() ? "" : " of type " + want));
  return nullptr;
}

// Writes `out` only at the very end, after every check that returns early. A caller can therefore
// tell failure by an `out.operation` that is still null.
void SceneBuilder::resolveBinding(const json& v, Binding& out, const Scope& scope,
                                  const ParsedFile& file) {
  if (!v.isObject() || !v.find("target") || !member(v, "target").isString() || !v.find("op") ||
      !member(v, "op").isString()) {
    fault(file, v, "a binding needs \"target\" and \"op\" strings");
    return;
  }
  for (const JsonValue::Member& m : v.members())
    if (m.key != "target" && m.key != "type" && m.key != "op" && m.key != "arg")
      fault(file, v, m.key, "unknown key \"" + std::string(m.key) + "\" on a binding");
  const std::string targetPath(member(v, "target").string());
  SceneObject* o = resolvePath(targetPath, scope, file, member(v, "target"));
  if (!o) return;
  std::string op(member(v, "op").string());
  std::string typeName;
  if (const JsonValue* type = v.find("type")) {
    if (!type->isString()) {
      fault(file, v, "type", "a component type must be a string");
      return;
    }
    typeName = type->string();
  }
  Component* target = nullptr;
  const Operation* operation = nullptr;
  // Without a "type" the operation's name alone picks the target: components whose type lacks it
  // are passed over, and the first that has it ends the loop.
  for (size_t i = 0; i < o->componentCount() && !target; ++i) {
    Component& c = o->component(i);
    if (!typeName.empty() && c.type().name != typeName) continue;
    if (const Operation* found = c.type().operation(op)) {
      target = &c;
      operation = found;
    }
  }
  if (!target) {
    fault(file, v, "op", "\"" + targetPath + "\" has no " +
                                             (typeName.empty() ? "component" : typeName) +
                                             " with an operation \"" + op + "\"");
    return;
  }
  const JsonValue* given = v.find("arg");
  // A missing "arg" counts as an empty argument, the same as a written null; whether the operation
  // accepts that is left to coerceArgument.
  std::optional<Argument> arg = given ? toArgument(*given) : Argument{};
  // An argument that could not be read and one of the wrong kind both end as no value, so one
  // fault below covers both.
  std::optional<Argument> coerced = arg ? coerceArgument(operation->arg, *arg) : std::nullopt;
  if (!coerced) {
    fault(file, given ? *given : v,
          "operation \"" + op + "\" takes " + argKindName(operation->arg));
    return;
  }
  out = Binding{Ref<Component>(target), operation, *coerced};
}

void SceneBuilder::resolveRef(const PendingRef& r) {
  // The raw address of the field inside the component. The casts below rely on the field's kind
  // matching its real C++ type.
  void* addr = r.field->address(*r.component);
  const json& v = *r.value;
  switch (r.field->kind) {
    case FieldKind::ObjectRef:
      // A null leaves the field as it was; whether it may stay empty is for checkRequired to say.
      if (v.isNull()) break;
      if (!v.isString()) {
        fault(*r.file, v, "an object reference must be a path, not " + std::string(jsonKind(v)));
      } else if (SceneObject* o = resolvePath(std::string(v.string()), *r.scope, *r.file, v)) {
        *static_cast<Ref<SceneObject>*>(addr) = Ref<SceneObject>(o);
      }
      break;
    case FieldKind::ObjectRefList: {
      if (!v.isArray()) {
        fault(*r.file, v, "field \"" + r.field->name + "\" must be an array of paths");
        break;
      }
      auto& list = *static_cast<std::vector<Ref<SceneObject>>*>(addr);
      list.clear();
      for (size_t i = 0; i < v.size(); ++i) {
        if (v[i].isNull()) {
          // A null entry becomes an empty reference rather than being dropped, so later entries
          // keep their positions.
          list.emplace_back();
          continue;
        }
        if (!v[i].isString()) {
          fault(*r.file, v[i], "an object reference must be a path");
          continue;
        }
        list.emplace_back(resolvePath(std::string(v[i].string()), *r.scope, *r.file, v[i]));
      }
      break;
    }
    case FieldKind::ComponentRef:
      if (v.isNull()) break;
      if (Component* c = resolveComponent(v, *r.field, *r.scope, *r.file))
        r.field->assign(addr, 0, c);
      break;
    case FieldKind::ComponentRefList: {
      if (!v.isArray()) {
        fault(*r.file, v, "field \"" + r.field->name + "\" must be an array of references");
        break;
      }
      // Sized before filling, so that entry i of the array lands in element i. For [null,
      // "Canvas"] the list gets two elements and only element 1 is assigned.
      r.field->resize(addr, v.size());
      for (size_t i = 0; i < v.size(); ++i) {
        if (v[i].isNull()) continue;
        if (Component* c = resolveComponent(v[i], *r.field, *r.scope, *r.file))
          r.field->assign(addr, i, c);
      }
      break;
    }
    case FieldKind::Bindings: {
      if (!v.isArray()) {
        fault(*r.file, v, "field \"" + r.field->name + "\" must be an array of bindings");
        break;
      }
      auto& list = *static_cast<std::vector<Binding>*>(addr);
      list.clear();
      for (size_t i = 0; i < v.size(); ++i) {
        Binding b;
        resolveBinding(v[i], b, *r.scope, *r.file);
        // A binding that failed has no operation and is left out; its fault is already recorded,
        // so the load fails anyway.
        if (b.operation) list.push_back(std::move(b));
      }
      break;
    }
    // Fields of other kinds hold no reference, so there is nothing to resolve.
    default: break;
  }
}

void SceneBuilder::runChecks() {
  for (const Built& b : built) {
    const TypeInfo& type = b.component->type();
    if (!type.check) continue;
    type.check(*b.component, [&](const Component& owner, std::string_view field, std::string message) {
      // A check may blame another component than the one it was run for. The search finds where
      // that owner was written, so the fault points at its JSON; an owner not built by this load
      // falls back to the component being checked. The scan costs time only when a fault is
      // reported.
      const Built* at = &b;
      for (const Built& other : built)
        if (other.component == &owner) at = &other;
      fault(*at->file, *at->value, field, std::move(message));
    });
  }
}

// Looks at the final state of each field, not at the JSON, so a required field passes if a default
// filled it and fails if the file set it to something empty. It must run after the references are
// resolved, since before that they would still look unset.
void SceneBuilder::checkRequired() {
  for (const Built& b : built)
    for (const Field& f : b.component->type().fields())
      if (f.mustBeSet && f.isEmpty && f.isEmpty(f.address(*b.component)))
        fault(*b.file, *b.value, f.name,
              "\"" + f.name + "\" is required: " + b.component->type().name +
                  " cannot work without it");
}

void SceneBuilder::resolveAll() {
  // Runs even if building already met faults, so that one failed load reports bad values and bad
  // paths together.
  for (const auto& r : refs) resolveRef(r);
  // What was built is checked only when it was built whole; on a faulty build the checks would
  // only repeat the faults.
  if (faults.empty()) checkRequired();
  // Tested again because checkRequired may have added faults: a type's own check then never runs
  // on a component that failed a required field.
  if (faults.empty()) runChecks();
}

}  // namespace citybus
