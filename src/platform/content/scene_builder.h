#pragma once
// Inside the content loader: one load's builder. It builds objects aside with their plain fields
// (scene_builder.cpp), then resolves every reference and runs the types' own checks
// (scene_resolver.cpp), collecting every fault with its file and pointer. It knows the loader
// only as the source of parsed template files it is given.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/content_json.h"

namespace citybus {

class Component;
class SceneObject;
class TypeRegistry;
class World;
struct Binding;
struct Field;

struct ParsedFile {
  std::string path;
  JsonDocument doc;
};

// Limits no real content comes near, so that a faulty or hostile file fails its load instead of
// exhausting the stack, the memory or the patience of the player.
constexpr int kMaxObjectDepth = 32;         // objects inside objects, templates included
constexpr size_t kMaxObjectsPerLoad = 20000;  // a city scene builds about 600
constexpr int kMaxTemplateDepth = 8;        // templates inside templates

struct SceneBuilder {
  // The parsed template file of a name; throws ContentError when it cannot be read or parsed.
  using TemplateSource = std::function<std::shared_ptr<const ParsedFile>(std::string_view name)>;

  using json = JsonValue;
  // The objects that paths of one file (or one template instance) start from, by the names
  // they have in that file.
  using Scope = std::vector<std::pair<std::string, SceneObject*>>;

  // `file` is the path of a parsed file the load holds (`held`).
  struct PendingRef {
    Component* component;
    const Field* field;
    const json* value;
    const std::string* file;
    std::string pointer;
    const Scope* scope;
  };

  // Where each component of the load came from, for the faults its type's check reports.
  struct Built {
    Component* component;
    const std::string* file;
    std::string pointer;
  };

  SceneBuilder(TemplateSource templates, World& world, const TypeRegistry& types)
      : templates(std::move(templates)), world(world), types(types) {}

  TemplateSource templates;
  World& world;
  const TypeRegistry& types;
  ContentFaultList faults;
  std::vector<std::unique_ptr<Scope>> scopes;
  std::vector<PendingRef> refs;
  std::vector<Built> built;
  // The template files built from, so that the paths above stay while the load runs.
  std::vector<std::shared_ptr<const ParsedFile>> held;
  int templateDepth = 0;
  int objectDepth = 0;
  size_t objects = 0;
  // Set once the load has built too many objects: nothing more is built.
  bool overflowed = false;

  void fault(const std::string& file, const std::string& pointer, std::string message) {
    faults.add(file, pointer, std::move(message));
  }
  Scope* newScope();

  // ---- building (scene_builder.cpp) ----
  // Builds one node. A node without a staged parent becomes `owned`; a scope root is one of the
  // objects that paths in its file start from.
  SceneObject* buildNode(const json& node, const std::string& file, const std::string& ptr,
                         Scope* scope, bool scopeRoot, SceneObject* stagedParent,
                         SceneObject* liveParent, std::unique_ptr<SceneObject>& owned);
  // Builds a template's object; references inside it resolve within that one instance.
  SceneObject* buildTemplate(const std::string& name, const std::string& file,
                             const std::string& ptr, SceneObject* stagedParent,
                             SceneObject* liveParent, std::unique_ptr<SceneObject>& owned);

  // ---- resolving (scene_resolver.cpp) ----
  // Resolves every reference recorded while building, then, when nothing was faulty, runs the
  // types' own checks.
  void resolveAll();

 private:
  bool admitObject(const std::string& file, const std::string& ptr);
  void applyNode(SceneObject& obj, const json& node, const std::string& file,
                 const std::string& ptr, Scope* scope);
  void buildComponent(SceneObject& obj, const json& c, const std::string& file,
                      const std::string& ptr, Scope* scope);
  // `at` is the component's pointer; the field's own (at/key) is made only when needed.
  void setField(Component& comp, const Field& f, const json& v, const std::string& file,
                const std::string& at, std::string_view key, Scope* scope);
  template <class T, class Convert>
  void setList(Component& comp, const Field& f, const json& v, const std::string& file,
               const std::string& ptr, const char* what, Convert convert);

  void resolveRef(const PendingRef& r);
  SceneObject* resolvePath(const std::string& path, const Scope& scope, const std::string& file,
                           const std::string& ptr);
  Component* resolveComponent(const json& v, const Field& f, const Scope& scope,
                              const std::string& file, const std::string& ptr);
  void resolveBinding(const json& v, Binding& out, const Scope& scope, const std::string& file,
                      const std::string& ptr);
  // Every field its type declares required is set (Field::mustBeSet).
  void checkRequired();
  void runChecks();
};

}  // namespace citybus
