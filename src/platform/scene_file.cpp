/*
 * Turns JSON scene and template files into trees of scene objects with their components and
 * references filled in. A load makes one Builder, which first walks the nodes, creating objects
 * and setting plain fields while it queues references, and then resolves the queued paths once the
 * whole tree exists. Problems are gathered as faults and thrown together as one ContentError,
 * which drops the half-built objects before they join the world. The queue points into the parsed
 * JSON, so those documents must stay alive until resolveAll is done. buildScene hands its staged
 * roots to the caller, while spawn adopts its object into the world itself.
 */
#include "platform/scene_file.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "platform/log.h"
#include "platform/scene.h"

namespace citybus {

using json = nlohmann::json;

// A parsed document together with the path it came from, so that faults found later can still name
// their file. It is shared as const, because the template cache and running loads use the same
// copy.
struct ParsedFile {
  std::string path;
  json doc;
};

namespace {

// Writes one line per fault, as in "a.json:/objects/0/name: a name must be a string". A fault
// about the whole file has an empty pointer and gives "a.json: cannot be read".
std::string describe(const std::vector<ContentFault>& faults) {
  std::string s;
  for (const auto& f : faults) {
    if (!s.empty()) s += "\n";
    s += f.file + ":" + (f.pointer.empty() ? "" : f.pointer + ":") + " " + f.message;
  }
  return s;
}

// Escapes a key for use as one step of a JSON Pointer, where "/" separates steps and "~" starts an
// escape: "a/b" becomes "a~1b" and "a~b" becomes "a~0b". Working character by character keeps the
// "~" of a fresh "~1" from being escaped again.
std::string escapeKey(std::string_view key) {
  std::string out;
  for (char c : key) {
    if (c == '~') out += "~0";
    else if (c == '/') out += "~1";
    else out += c;
  }
  return out;
}

std::string at(const std::string& pointer, std::string_view key) {
  return pointer + "/" + escapeKey(key);
}
std::string at(const std::string& pointer, size_t index) {
  return pointer + "/" + std::to_string(index);
}

// The wording fits after "not" in a fault message. Integers and floating-point numbers are told
// apart, so 2.5 given to an integer field reads "must be an integer, not a number".
const char* jsonKind(const json& v) {
  switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "a boolean";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "an integer";
    case json::value_t::number_float: return "a number";
    case json::value_t::string: return "a string";
    case json::value_t::array: return "an array";
    case json::value_t::object: return "an object";
    default: return "a value";
  }
}

// An empty result means the shape is wrong, and the caller words the fault because it knows the
// field and pointer. Integers pass as well as fractions, so [1, 2.5, 0] is accepted, while two or
// four elements are not.
std::optional<Vec3> toVec3(const json& v) {
  if (!v.is_array() || v.size() != 3) return std::nullopt;
  for (const auto& e : v)
    if (!e.is_number()) return std::nullopt;
  return Vec3{v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
}

std::optional<Vec2> toVec2(const json& v) {
  if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) return std::nullopt;
  return Vec2{v[0].get<float>(), v[1].get<float>()};
}

// Takes an array of three or four numbers, stored as given without scaling, or a string of the
// form "#rrggbb" or "#rrggbbaa", whose bytes are divided by 255. Alpha is 1 when left out.
// "#ff8000" gives parts 255, 128, 0 and the preset 255, so about (1, 0.502, 0, 1).
std::optional<Color> toColor(const json& v) {
  if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
    for (const auto& e : v)
      if (!e.is_number()) return std::nullopt;
    return Color{v[0].get<float>(), v[1].get<float>(), v[2].get<float>(),
                 v.size() == 4 ? v[3].get<float>() : 1.0f};
  }
  if (v.is_string()) {
    std::string s = v.get<std::string>();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return std::nullopt;
    unsigned parts[4] = {0, 0, 0, 255};
    // Seven characters give the pairs starting at 1, 3 and 5; nine characters add the one at 7,
    // which replaces the preset alpha.
    for (size_t i = 0; i * 2 + 1 < s.size(); ++i) {
      std::string hex = s.substr(1 + i * 2, 2);
      char* end = nullptr;
      parts[i] = static_cast<unsigned>(std::strtoul(hex.c_str(), &end, 16));
      // strtoul stops at the first character that is not a hex digit, so anything left before the
      // terminator, as in "g0" or "1x", rejects the whole colour.
      if (!end || *end) return std::nullopt;
    }
    return Color{parts[0] / 255.0f, parts[1] / 255.0f, parts[2] / 255.0f, parts[3] / 255.0f};
  }
  return std::nullopt;
}

// Keeps the JSON type as written: 3 becomes an int and 3.0 a float. Fitting it to what the
// operation takes is left to coerceArgument in resolveBinding. Null counts as no argument, while
// arrays and objects have no Argument form and give an empty result.
std::optional<Argument> toArgument(const json& v) {
  if (v.is_null()) return Argument{};
  if (v.is_boolean()) return Argument{v.get<bool>()};
  if (v.is_number_integer() || v.is_number_unsigned()) return Argument{v.get<int>()};
  if (v.is_number_float()) return Argument{v.get<float>()};
  if (v.is_string()) return Argument{v.get<std::string>()};
  return std::nullopt;
}

// The keys that buildNode and applyNode read. A new key handled there must be added here too, or
// each file using it fails with an "unknown key" fault.
const std::vector<std::string> kNodeKeys = {"name",     "tag",        "active", "position",
                                            "rotation", "scale",      "components",
                                            "children", "template"};

}  // namespace

// The base class is initialised before the members, so describe reads the faults before they are
// moved into faults_.
ContentError::ContentError(std::vector<ContentFault> faults)
    : std::runtime_error(describe(faults)), faults_(std::move(faults)) {}

// One load: builds objects aside, records every reference, resolves them, collects faults.
struct ContentLoader::Builder {
  // The objects that paths of one file (or one template instance) start from, by the names
  // they have in that file.
  using Scope = std::vector<std::pair<std::string, SceneObject*>>;

  // A reference seen while building and not yet looked up. The component, the JSON value and the
  // scope are held by raw pointer and must outlive resolveAll; the file and pointer are copied,
  // since they are built from temporaries on the way down.
  struct PendingRef {
    Component* component;
    const Field* field;
    const json* value;
    std::string file;
    std::string pointer;
    const Scope* scope;
  };

  ContentLoader& loader;
  World& world;
  const TypeRegistry& types;
  std::vector<ContentFault> faults;
  // Each scope has its own allocation, so the addresses kept in PendingRef stay valid when this
  // vector grows.
  std::vector<std::unique_ptr<Scope>> scopes;
  std::vector<PendingRef> refs;
  int templateDepth = 0;

  // Records a problem and lets the build go on, so that one load can report many mistakes. The
  // callers decide whether to skip just the bad value or the whole node; a non-empty list makes
  // the load fail at the end.
  void fault(const std::string& file, const std::string& pointer, std::string message) {
    faults.push_back({file, pointer, std::move(message)});
  }

  Scope* newScope() {
    scopes.push_back(std::make_unique<Scope>());
    return scopes.back().get();
  }

  // Builds one node. A node without a staged parent becomes `owned`; a scope root is one of the
  // objects that paths in its file start from.
  SceneObject* buildNode(const json& node, const std::string& file, const std::string& ptr,
                         Scope* scope, bool scopeRoot, SceneObject* stagedParent,
                         SceneObject* liveParent, std::unique_ptr<SceneObject>& owned) {
    if (!node.is_object()) {
      fault(file, ptr, std::string("an object must be a JSON object, not ") + jsonKind(node));
      return nullptr;
    }
    // An unknown key is reported but does not stop the node from being built, so faults deeper in
    // it are found as well.
    for (auto it = node.begin(); it != node.end(); ++it)
      if (std::find(kNodeKeys.begin(), kNodeKeys.end(), it.key()) == kNodeKeys.end())
        fault(file, at(ptr, it.key()), "unknown key \"" + it.key() + "\" on an object");

    SceneObject* obj = nullptr;
    if (auto t = node.find("template"); t != node.end()) {
      if (!t->is_string()) {
        fault(file, at(ptr, "template"), "a template name must be a string");
        return nullptr;
      }
      // The template's root object becomes this node's object, with no extra level between them.
      // The parent and `owned` are passed through, so ownership works out the same as for a plain
      // node.
      obj = buildTemplate(t->get<std::string>(), file, at(ptr, "template"), stagedParent,
                          liveParent, owned);
      if (!obj) return nullptr;
    } else {
      std::string name = "Object";
      if (auto n = node.find("name"); n != node.end()) {
        if (n->is_string()) name = n->get<std::string>();
        else fault(file, at(ptr, "name"), "a name must be a string");
      }
      // Inside a staged tree the parent takes the new object. Without a staged parent the object
      // is a root of this load: it goes to the caller through `owned`, and a live parent is handed
      // to createStaged.
      if (stagedParent) {
        obj = &world.create(name, stagedParent);
      } else {
        owned = world.createStaged(name, liveParent);
        obj = owned.get();
      }
    }
    // The scope records the name used in this file. A template node without a name of its own is
    // entered under the name the template gave it.
    if (scopeRoot) {
      auto n = node.find("name");
      scope->emplace_back(n != node.end() && n->is_string() ? n->get<std::string>() : obj->name(), obj);
    }
    // For a template node this is a second pass: buildTemplate has already applied the template's
    // own node. Values present here override it, so a template at [0, 0, 0] placed with position
    // [5, 0, 0] ends at 5, while components and children are added to those it has. File and scope
    // are the placing file's, so paths written here resolve there.
    applyNode(*obj, node, file, ptr, scope);
    return obj;
  }

  // Builds a template's object; references inside it resolve within that one instance.
  SceneObject* buildTemplate(const std::string& name, const std::string& file,
                             const std::string& ptr, SceneObject* stagedParent,
                             SceneObject* liveParent, std::unique_ptr<SceneObject>& owned) {
    // A template that includes itself would recurse without end. The depth is 0 at the outermost
    // template, so 17 levels can be open and the next one is refused.
    if (templateDepth > 16) {
      fault(file, ptr, "template \"" + name + "\" nests too deep (does it include itself?)");
      return nullptr;
    }
    std::shared_ptr<const ParsedFile> tf;
    try {
      tf = loader.templateFile(name);
    } catch (const ContentError& e) {
      // The template's own faults come first, followed by one for the place that asked for it, so
      // the log shows both where the problem is and who needs it.
      for (const auto& f : e.faults()) faults.push_back(f);
      fault(file, ptr, "template \"" + name + "\" cannot be loaded");
      return nullptr;
    }
    auto root = tf->doc.find("object");
    if (root == tf->doc.end()) {
      fault(tf->path, "", "a template file needs an \"object\"");
      return nullptr;
    }
    ++templateDepth;
    // From here down, faults name the template file, and paths start at the template's root, the
    // sole entry in the new scope. That entry keeps the name from the template file, so a placing
    // node may rename the instance without breaking the paths that start from it.
    SceneObject* obj =
        buildNode(*root, tf->path, "/object", newScope(), true, stagedParent, liveParent, owned);
    --templateDepth;
    return obj;
  }

  // Applies the keys that are present and leaves the rest alone, which lets a node placing a
  // template change single values. A value of the wrong type adds a fault and leaves the old value
  // standing.
  void applyNode(SceneObject& obj, const json& node, const std::string& file,
                 const std::string& ptr, Scope* scope) {
    if (auto n = node.find("name"); n != node.end() && n->is_string()) obj.setName(*n);
    if (auto t = node.find("tag"); t != node.end()) {
      if (t->is_string()) obj.setTag(*t);
      else fault(file, at(ptr, "tag"), "a tag must be a string");
    }
    if (auto a = node.find("active"); a != node.end()) {
      if (a->is_boolean()) obj.setActive(a->get<bool>());
      else fault(file, at(ptr, "active"), "\"active\" must be true or false");
    }
    if (auto p = node.find("position"); p != node.end()) {
      if (auto v = toVec3(*p)) obj.transform().setLocalPosition(*v);
      else fault(file, at(ptr, "position"), "a position must be an array of 3 numbers");
    }
    if (auto r = node.find("rotation"); r != node.end()) {
      if (auto v = toVec3(*r)) obj.transform().setLocalEulerAngles(*v);
      else fault(file, at(ptr, "rotation"), "a rotation must be an array of 3 angles in degrees");
    }
    if (auto s = node.find("scale"); s != node.end()) {
      if (auto v = toVec3(*s)) obj.transform().setLocalScale(*v);
      else fault(file, at(ptr, "scale"), "a scale must be an array of 3 numbers");
    }
    if (auto cs = node.find("components"); cs != node.end()) {
      if (!cs->is_array()) {
        fault(file, at(ptr, "components"), "\"components\" must be an array");
      } else {
        for (size_t i = 0; i < cs->size(); ++i)
          buildComponent(obj, (*cs)[i], file, at(at(ptr, "components"), i), scope);
      }
    }
    if (auto ch = node.find("children"); ch != node.end()) {
      if (!ch->is_array()) {
        fault(file, at(ptr, "children"), "\"children\" must be an array");
      } else {
        // Stays empty: buildNode fills it just for nodes without a staged parent, and the children
        // here have `obj` as theirs. They share the file's scope but are not scope roots, so a
        // path reaches them through their parents.
        std::unique_ptr<SceneObject> none;
        for (size_t i = 0; i < ch->size(); ++i)
          buildNode((*ch)[i], file, at(at(ptr, "children"), i), scope, false, &obj, nullptr, none);
      }
    }
  }

  void buildComponent(SceneObject& obj, const json& c, const std::string& file,
                      const std::string& ptr, Scope* scope) {
    if (!c.is_object()) {
      fault(file, ptr, "a component must be a JSON object");
      return;
    }
    auto t = c.find("type");
    if (t == c.end() || !t->is_string()) {
      fault(file, at(ptr, "type"), "a component needs a \"type\" string");
      return;
    }
    const TypeInfo* type = types.find(t->get<std::string>());
    if (!type) {
      fault(file, at(ptr, "type"), "unknown component type \"" + t->get<std::string>() + "\"");
      return;
    }
    // A type can be registered without a create function; such a type is known by name but cannot
    // be added from a file.
    if (!type->create) {
      fault(file, at(ptr, "type"), "type \"" + type->name + "\" cannot be built from a file");
      return;
    }
    Component& comp = obj.addComponent(*type);
    for (auto it = c.begin(); it != c.end(); ++it) {
      const std::string& key = it.key();
      if (key == "type") continue;
      std::string fptr = at(ptr, key);
      // The "enabled" key is a switch built into Behaviour, not a registered field. A type that
      // registers its own field of that name wins, and the value then goes through setField like
      // any other.
      if (key == "enabled" && !type->field(key)) {
        auto* b = dynamic_cast<Behaviour*>(&comp);
        if (!b) fault(file, fptr, "type \"" + type->name + "\" cannot be switched off");
        else if (!it->is_boolean()) fault(file, fptr, "\"enabled\" must be true or false");
        else b->setEnabled(it->get<bool>());
        continue;
      }
      const Field* f = type->field(key);
      if (!f) {
        fault(file, fptr, "type \"" + type->name + "\" has no field \"" + key + "\"");
        continue;
      }
      setField(comp, *f, *it, file, fptr, scope);
    }
  }

  template <class T, class Convert>
  void setList(Component& comp, const Field& f, const json& v, const std::string& file,
               const std::string& ptr, const char* what, Convert convert) {
    if (!v.is_array()) {
      fault(file, ptr, "field \"" + f.name + "\" must be an array of " + what);
      return;
    }
    // The list is filled aside and then replaces the whole field, so defaults set by the component
    // do not mix with values from the file. A bad element is reported under its own index and left
    // out. T must be the element type that the field's kind stands for, because the address is
    // cast without a check.
    std::vector<T> out;
    for (size_t i = 0; i < v.size(); ++i) {
      if (auto e = convert(v[i])) out.push_back(*e);
      else fault(file, at(ptr, i), std::string("must be ") + what + ", not " + jsonKind(v[i]));
    }
    *static_cast<std::vector<T>*>(f.address(comp)) = std::move(out);
  }

  // Writes a plain value straight into the component, or queues the field when it holds
  // references. The casts below trust f.kind to match the real type of the member at that address,
  // so a new kind needs a case with the matching type.
  void setField(Component& comp, const Field& f, const json& v, const std::string& file,
                const std::string& ptr, Scope* scope) {
    auto wrong = [&](const char* want) {
      fault(file, ptr, "field \"" + f.name + "\" must be " + want + ", not " + jsonKind(v));
    };
    auto asInt = [](const json& e) -> std::optional<int> {
      if (e.is_number_integer() || e.is_number_unsigned()) return e.get<int>();
      return std::nullopt;
    };
    auto asFloat = [](const json& e) -> std::optional<float> {
      if (e.is_number()) return e.get<float>();
      return std::nullopt;
    };
    auto asString = [](const json& e) -> std::optional<std::string> {
      if (e.is_string()) return e.get<std::string>();
      return std::nullopt;
    };
    void* addr = f.address(comp);
    switch (f.kind) {
      // Just JSON integers fit here: 3 is accepted and 3.0 is a fault. The Float case takes both.
      case FieldKind::Int:
        if (auto x = asInt(v)) *static_cast<int*>(addr) = *x;
        else wrong("an integer");
        break;
      case FieldKind::Float:
        if (auto x = asFloat(v)) *static_cast<float*>(addr) = *x;
        else wrong("a number");
        break;
      case FieldKind::Bool:
        if (v.is_boolean()) *static_cast<bool*>(addr) = v.get<bool>();
        else wrong("true or false");
        break;
      case FieldKind::String:
        if (auto x = asString(v)) *static_cast<std::string*>(addr) = *x;
        else wrong("a string");
        break;
      case FieldKind::Vec2:
        if (auto x = toVec2(v)) *static_cast<Vec2*>(addr) = *x;
        else wrong("an array of 2 numbers");
        break;
      case FieldKind::Vec3:
        if (auto x = toVec3(v)) *static_cast<Vec3*>(addr) = *x;
        else wrong("an array of 3 numbers");
        break;
      case FieldKind::Color:
        if (auto x = toColor(v)) *static_cast<Color*>(addr) = *x;
        else wrong("a colour ([r, g, b], [r, g, b, a] or \"#rrggbb\")");
        break;
      case FieldKind::IntList: setList<int>(comp, f, v, file, ptr, "integers", asInt); break;
      case FieldKind::FloatList: setList<float>(comp, f, v, file, ptr, "numbers", asFloat); break;
      case FieldKind::StringList:
        setList<std::string>(comp, f, v, file, ptr, "strings", asString);
        break;
      case FieldKind::Vec3List:
        setList<Vec3>(comp, f, v, file, ptr, "arrays of 3 numbers", toVec3);
        break;
      // The target may come later in the file, as when the first object refers to the second, so
      // the lookup waits for resolveAll. Even the shape of the value is checked there.
      case FieldKind::ObjectRef:
      case FieldKind::ComponentRef:
      case FieldKind::ObjectRefList:
      case FieldKind::ComponentRefList:
      case FieldKind::Bindings:
        refs.push_back({&comp, &f, &v, file, ptr, scope});
        break;
    }
  }

  // ---- references -------------------------------------------------------------------

  SceneObject* resolvePath(const std::string& path, const Scope& scope, const std::string& file,
                           const std::string& ptr) {
    // Splits the path at "/", picks the start among the scope's objects, then goes down one level
    // of children per part. "Line/Stop/Door" needs one scope entry "Line", one child "Stop" below
    // it and one child "Door" below that. The fault for a failed lookup is recorded here, so
    // callers just test for null.
    if (path.empty()) {
      fault(file, ptr, "an empty path refers to nothing");
      return nullptr;
    }
    std::vector<std::string_view> parts;
    std::string_view rest = path;
    while (true) {
      size_t slash = rest.find('/');
      // When no slash is left, substr with npos takes the rest as the last part. Doubled or
      // trailing slashes give empty parts, which are then matched as names.
      parts.push_back(rest.substr(0, slash));
      if (slash == std::string_view::npos) break;
      rest = rest.substr(slash + 1);
    }
    std::vector<SceneObject*> matches;
    for (const auto& [name, r] : scope)
      if (name == parts[0]) matches.push_back(r);
    // The walk goes on while exactly one object matches. Two children named "Stop" end it at once
    // as ambiguous, even if just one of them has the "Door" asked for next.
    for (size_t i = 1; i < parts.size() && matches.size() == 1; ++i) {
      SceneObject* cur = matches[0];
      matches.clear();
      for (size_t c = 0; c < cur->childCount(); ++c)
        if (cur->child(c).name() == parts[i]) matches.push_back(&cur->child(c));
    }
    if (matches.empty()) {
      fault(file, ptr, "\"" + path + "\" names no object in this file");
      return nullptr;
    }
    if (matches.size() > 1) {
      fault(file, ptr, "\"" + path + "\" is ambiguous: several objects have that path");
      return nullptr;
    }
    return matches[0];
  }

  // Accepts a bare path, or an object with a path and an optional type to choose among several
  // components. The first component in order that has the named type, if one is given, and that
  // f.cast accepts is returned. On failure it records the fault and returns null.
  Component* resolveComponent(const json& v, const Field& f, const Scope& scope,
                              const std::string& file, const std::string& ptr) {
    std::string path, typeName;
    if (v.is_string()) {
      path = v.get<std::string>();
    } else if (v.is_object() && v.contains("path") && v["path"].is_string()) {
      path = v["path"].get<std::string>();
      if (v.contains("type")) {
        if (!v["type"].is_string()) {
          fault(file, at(ptr, "type"), "a component type must be a string");
          return nullptr;
        }
        typeName = v["type"].get<std::string>();
      }
    } else {
      fault(file, ptr, "a component reference must be a path or {\"path\", \"type\"}, not " +
                           std::string(jsonKind(v)));
      return nullptr;
    }
    SceneObject* o = resolvePath(path, scope, file, ptr);
    if (!o) return nullptr;
    const std::string& want = f.refType().name;
    for (size_t i = 0; i < o->componentCount(); ++i) {
      Component* c = &o->component(i);
      // The name given in the file must match exactly. It narrows the choice but does not replace
      // the cast, which still decides whether the component fits the field.
      if (!typeName.empty() && c->type().name != typeName) continue;
      if (Component* cast = f.cast(c)) return cast;
    }
    fault(file, ptr, "\"" + path + "\" has no " + (typeName.empty() ? want : typeName) +
                         " component" + (typeName.empty() ? "" : " of type " + want));
    return nullptr;
  }

  // Fills `out` at the very end, once the target, operation and argument have all been found. On
  // an earlier return it is left untouched, which the caller detects by its operation being unset.
  void resolveBinding(const json& v, Binding& out, const Scope& scope, const std::string& file,
                      const std::string& ptr) {
    // On a const JSON object, [] may be used just for keys that exist, so each one follows a
    // contains test.
    if (!v.is_object() || !v.contains("target") || !v["target"].is_string() || !v.contains("op") ||
        !v["op"].is_string()) {
      fault(file, ptr, "a binding needs \"target\" and \"op\" strings");
      return;
    }
    for (auto it = v.begin(); it != v.end(); ++it)
      if (it.key() != "target" && it.key() != "type" && it.key() != "op" && it.key() != "arg")
        fault(file, at(ptr, it.key()), "unknown key \"" + it.key() + "\" on a binding");
    SceneObject* o = resolvePath(v["target"].get<std::string>(), scope, file, at(ptr, "target"));
    if (!o) return;
    std::string op = v["op"].get<std::string>();
    std::string typeName = v.contains("type") && v["type"].is_string() ? v["type"].get<std::string>() : "";
    Component* target = nullptr;
    const Operation* operation = nullptr;
    // Without a type, the first component that offers the operation wins; with several candidates
    // on one object, "type" selects between them.
    for (size_t i = 0; i < o->componentCount() && !target; ++i) {
      Component& c = o->component(i);
      if (!typeName.empty() && c.type().name != typeName) continue;
      if (const Operation* found = c.type().operation(op)) {
        target = &c;
        operation = found;
      }
    }
    if (!target) {
      fault(file, at(ptr, "op"), "\"" + v["target"].get<std::string>() + "\" has no " +
                                     (typeName.empty() ? "component" : typeName) +
                                     " with an operation \"" + op + "\"");
      return;
    }
    // A missing "arg" and a null one both become an empty Argument, which must still suit the
    // operation. A value with no Argument form and one that cannot be coerced end in the same
    // fault, placed at "arg" when it is present and at the binding otherwise.
    std::optional<Argument> arg = v.contains("arg") ? toArgument(v["arg"]) : Argument{};
    std::optional<Argument> coerced = arg ? coerceArgument(operation->arg, *arg) : std::nullopt;
    if (!coerced) {
      fault(file, v.contains("arg") ? at(ptr, "arg") : ptr,
            "operation \"" + op + "\" takes " + argKindName(operation->arg));
      return;
    }
    out = Binding{Ref<Component>(target), operation, *coerced};
  }

  // Must run once, after the last node is built, because the lookups need the finished names and
  // children. It also runs when the build has already found faults, so broken references appear in
  // the same report.
  void resolveAll() {
    for (auto& r : refs) {
      void* addr = r.field->address(*r.component);
      const json& v = *r.value;
      switch (r.field->kind) {
        case FieldKind::ObjectRef:
          // Null is a valid way to say "no reference" and leaves the field as the component set it
          // up.
          if (v.is_null()) break;
          if (!v.is_string()) {
            fault(r.file, r.pointer, "an object reference must be a path, not " + std::string(jsonKind(v)));
          } else if (SceneObject* o = resolvePath(v.get<std::string>(), *r.scope, r.file, r.pointer)) {
            *static_cast<Ref<SceneObject>*>(addr) = Ref<SceneObject>(o);
          }
          break;
        case FieldKind::ObjectRefList: {
          if (!v.is_array()) {
            fault(r.file, r.pointer, "field \"" + r.field->name + "\" must be an array of paths");
            break;
          }
          auto& list = *static_cast<std::vector<Ref<SceneObject>>*>(addr);
          list.clear();
          for (size_t i = 0; i < v.size(); ++i) {
            // An empty entry keeps the later ones at their index in the file: in ["A", null, "B"],
            // "B" stays at 2.
            if (v[i].is_null()) { list.emplace_back(); continue; }
            if (!v[i].is_string()) {
              fault(r.file, at(r.pointer, i), "an object reference must be a path");
              continue;
            }
            list.emplace_back(resolvePath(v[i].get<std::string>(), *r.scope, r.file, at(r.pointer, i)));
          }
          break;
        }
        case FieldKind::ComponentRef:
          if (v.is_null()) break;
          if (Component* c = resolveComponent(v, *r.field, *r.scope, r.file, r.pointer))
            r.field->assign(addr, 0, c);
          break;
        case FieldKind::ComponentRefList: {
          if (!v.is_array()) {
            fault(r.file, r.pointer, "field \"" + r.field->name + "\" must be an array of references");
            break;
          }
          // Sized before assigning, since the elements are written by index through the field's
          // own functions. A null or failed entry leaves its slot as resize made it.
          r.field->resize(addr, v.size());
          for (size_t i = 0; i < v.size(); ++i) {
            if (v[i].is_null()) continue;
            if (Component* c = resolveComponent(v[i], *r.field, *r.scope, r.file, at(r.pointer, i)))
              r.field->assign(addr, i, c);
          }
          break;
        }
        case FieldKind::Bindings: {
          if (!v.is_array()) {
            fault(r.file, r.pointer, "field \"" + r.field->name + "\" must be an array of bindings");
            break;
          }
          auto& list = *static_cast<std::vector<Binding>*>(addr);
          list.clear();
          for (size_t i = 0; i < v.size(); ++i) {
            Binding b;
            resolveBinding(v[i], b, *r.scope, r.file, at(r.pointer, i));
            // A binding that failed has no operation and is skipped; its fault is already recorded
            // and will reject the load.
            if (b.operation) list.push_back(std::move(b));
          }
          break;
        }
        default: break;
      }
    }
  }
};

ContentLoader::ContentLoader(World& world, const TypeRegistry& types, std::string dir)
    : world_(world), types_(types), dir_(std::move(dir)) {}

ContentLoader::~ContentLoader() = default;

std::string ContentLoader::scenePath(std::string_view sceneName) const {
  return dir_ + "/scenes/" + std::string(sceneName) + ".json";
}

std::string ContentLoader::templatePath(std::string_view templateName) const {
  return dir_ + "/templates/" + std::string(templateName) + ".json";
}

// Reads and parses one file, turning read and syntax errors into a ContentError so that callers
// have one exception type to handle. The faults have an empty pointer because they concern the
// file as a whole. A root that is not an object is refused here, so callers can look up keys
// directly.
std::shared_ptr<const ParsedFile> ContentLoader::parse(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ContentError({{path, "", "cannot be read"}});
  std::stringstream buf;
  buf << in.rdbuf();
  auto file = std::make_shared<ParsedFile>();
  file->path = path;
  try {
    file->doc = json::parse(buf.str());
  } catch (const json::parse_error& e) {
    throw ContentError({{path, "", std::string("is not valid JSON: ") + e.what()}});
  }
  if (!file->doc.is_object()) throw ContentError({{path, "", "must hold a JSON object"}});
  return file;
}

// Reads the scene names on the first call and returns the kept list afterwards. The names are
// collected aside and the flag is set last, so a failed read stores nothing and the next call
// tries again.
const std::vector<std::string>& ContentLoader::buildList() {
  if (buildListRead_) return buildList_;
  std::string path = dir_ + "/build.json";
  auto file = parse(path);
  auto scenes = file->doc.find("scenes");
  if (scenes == file->doc.end() || !scenes->is_array())
    throw ContentError({{path, "/scenes", "the build list needs a \"scenes\" array"}});
  std::vector<ContentFault> faults;
  std::vector<std::string> names;
  for (size_t i = 0; i < scenes->size(); ++i) {
    if ((*scenes)[i].is_string()) names.push_back((*scenes)[i].get<std::string>());
    else faults.push_back({path, at("/scenes", i), "a scene name must be a string"});
  }
  if (!faults.empty()) throw ContentError(faults);
  buildList_ = std::move(names);
  buildListRead_ = true;
  return buildList_;
}

// The file is parsed before it is stored, so a broken template is not cached and is read again
// next time. The cached copy also keeps the JSON alive that queued references point into after
// buildTemplate has let go of its own pointer.
std::shared_ptr<const ParsedFile> ContentLoader::templateFile(std::string_view name) {
  if (auto it = templates_.find(name); it != templates_.end()) return it->second;
  auto file = parse(templatePath(name));
  templates_.emplace(std::string(name), file);
  return file;
}

// Must not run between building and resolving a load, because the queued references point into
// these documents. Templates are read from disk again on their next use.
void ContentLoader::clearCache() { templates_.clear(); }

// Builds the objects of a scene without adopting them: the caller gets the roots and decides when
// they join the world. All top-level nodes share one scope, so a path in the file can start from
// any of them. The parsed file must stay alive for the whole call.
std::vector<std::unique_ptr<SceneObject>> ContentLoader::buildScene(const ParsedFile& file) {
  Builder b{*this, world_, types_, {}, {}, {}, 0};
  std::vector<std::unique_ptr<SceneObject>> roots;
  auto objects = file.doc.find("objects");
  if (objects == file.doc.end() || !objects->is_array()) {
    throw ContentError({{file.path, "/objects", "a scene file needs an \"objects\" array"}});
  }
  Builder::Scope* scope = b.newScope();
  for (size_t i = 0; i < objects->size(); ++i) {
    std::unique_ptr<SceneObject> root;
    // A node that could not be built leaves `root` empty. Its fault is recorded, and the loop goes
    // on to check the remaining nodes.
    b.buildNode((*objects)[i], file.path, at("/objects", i), scope, true, nullptr, nullptr, root);
    if (root) roots.push_back(std::move(root));
  }
  b.resolveAll();
  // Throwing here destroys the staged roots with the vector, so a scene with even one fault yields
  // no objects.
  if (!b.faults.empty()) throw ContentError(std::move(b.faults));
  return roots;
}

// The shared path behind the instantiate functions. The template is built as a staged object, its
// references are resolved, the optional pose is set, and adoption comes last. A throw before that
// point destroys the object through `owned`. A null position or rotation keeps what the template
// file gave.
SceneObject& ContentLoader::spawn(std::string_view templateName, SceneObject* parent,
                                  const Vec3* position, const Quat* rotation) {
  Builder b{*this, world_, types_, {}, {}, {}, 0};
  std::unique_ptr<SceneObject> owned;
  std::string name(templateName);
  // The pointer is empty because no node in a file asked for this template, so a load failure is
  // reported against the template file as a whole.
  SceneObject* obj = b.buildTemplate(name, templatePath(name), "", nullptr, parent, owned);
  b.resolveAll();
  if (!b.faults.empty() || !obj) {
    if (b.faults.empty()) b.fault(templatePath(name), "", "template could not be built");
    throw ContentError(std::move(b.faults));
  }
  // The pose is set before the lifecycle, so creation hooks see where the object stands.
  if (position) obj->transform().setPosition(*position);
  if (rotation) obj->transform().setRotation(*rotation);
  return world_.adopt(std::move(owned));
}

SceneObject& ContentLoader::instantiateOrThrow(std::string_view templateName, SceneObject* parent) {
  return spawn(templateName, parent, nullptr, nullptr);
}

// For callers that can go on without the object: content faults are logged in full and null is
// returned. Other exceptions still pass through.
SceneObject* ContentLoader::instantiate(std::string_view templateName, SceneObject* parent) {
  try {
    return &spawn(templateName, parent, nullptr, nullptr);
  } catch (const ContentError& e) {
    log::error("template \"" + std::string(templateName) + "\" failed to load:\n" + e.what());
    return nullptr;
  }
}

// The pose is taken by value and passed on by address, which holds because spawn has used it
// before this call returns.
SceneObject* ContentLoader::instantiate(std::string_view templateName, Vec3 position,
                                        Quat rotation, SceneObject* parent) {
  try {
    return &spawn(templateName, parent, &position, &rotation);
  } catch (const ContentError& e) {
    log::error("template \"" + std::string(templateName) + "\" failed to load:\n" + e.what());
    return nullptr;
  }
}

}  // namespace citybus
