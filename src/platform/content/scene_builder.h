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

  // `file` is a parsed file the load holds (`held`, or the scene's own); `value` lies in it.
  struct PendingRef {
    Component* component;
    const Field* field;
    const json* value;
    const ParsedFile* file;
    const Scope* scope;
  };

  // Where each component of the load came from, for the faults its type's check reports.
  struct Built {
    Component* component;
    const ParsedFile* file;
    const json* value;
  };

  // Where a template is named, for the faults of loading it: at a value of a file, or, for a
  // template spawned by name, at its own path.
  struct Naming {
    const ParsedFile* file = nullptr;
    const json* value = nullptr;
    std::string path;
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
  // A fault at `value` of `file`, or at its member `key` (given or not). A load reads tens of
  // thousands of values and faults at none, so the JSON pointer is found only here, by walking
  // the file's document, and only for a fault the list keeps.
  void fault(const ParsedFile& file, const json& value, std::string message);
  void fault(const ParsedFile& file, const json& value, std::string_view key, std::string message);
  Scope* newScope();

  // ---- building (scene_builder.cpp) ----
  // Builds one node of `file`. A node without a staged parent becomes `owned`; a scope root is
  // one of the objects that paths in its file start from.
  SceneObject* buildNode(const json& node, const ParsedFile& file, Scope* scope, bool scopeRoot,
                         SceneObject* stagedParent, SceneObject* liveParent,
                         std::unique_ptr<SceneObject>& owned);
  // Builds a template's object; references inside it resolve within that one instance.
  SceneObject* buildTemplate(const std::string& name, const Naming& naming,
                             SceneObject* stagedParent, SceneObject* liveParent,
                             std::unique_ptr<SceneObject>& owned);

  // ---- resolving (scene_resolver.cpp) ----
  // Resolves every reference recorded while building, then, when nothing was faulty, runs the
  // types' own checks.
  void resolveAll();

 private:
  bool admitObject(const ParsedFile& file, const json& node);
  void applyNode(SceneObject& obj, const json& node, const ParsedFile& file, Scope* scope);
  void buildComponent(SceneObject& obj, const json& c, const ParsedFile& file, Scope* scope);
  void setField(Component& comp, const Field& f, const json& v, const ParsedFile& file,
                Scope* scope);
  template <class T, class Convert>
  void setList(Component& comp, const Field& f, const json& v, const ParsedFile& file,
               const char* what, Convert convert);

  void resolveRef(const PendingRef& r);
  SceneObject* resolvePath(const std::string& path, const Scope& scope, const ParsedFile& file,
                           const json& at);
  Component* resolveComponent(const json& v, const Field& f, const Scope& scope,
                              const ParsedFile& file);
  void resolveBinding(const json& v, Binding& out, const Scope& scope, const ParsedFile& file);
  // Every field its type declares required is set (Field::mustBeSet).
  void checkRequired();
  void runChecks();
};

}  // namespace citybus
