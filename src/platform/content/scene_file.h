#pragma once
// Scenes and templates as data: content/scenes/NAME.json, content/templates/NAME.json and the
// ordered build list content/build.json.
//
// A file is a tree of objects (name, tag, active, position, rotation in Euler degrees, scale,
// components with their fields, children; a node may also start from a template). A reference
// to an object is its path from a root of the same file ("Canvas/WinPanel"); a reference to a
// component is that path, and the component is the first on that object of the field's type
// (or of "type" when the reference is written as {"path": ..., "type": ...}). A file is loaded
// in passes: build everything, resolve every reference, and only then bring it to life; any
// fault fails the whole load, reported with the file and the JSON pointer of each fault. A file
// is held to limits no real content reaches (nesting, objects per load, templates inside
// templates), and every number to the range its field declares. A field its type declares
// required (marked "// required" beside it) must be set: a reference to something, a text or
// list that is not empty.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/content_faults.h"
#include "platform/math.h"

namespace citybus {

class SceneObject;
class TypeRegistry;
class World;

// A file read and parsed, ready to be built; parsing may run on any thread.
struct ParsedFile;

// Content made once for several engines at once (validate's runs, each on a thread of its own):
// the first engine to ask for a piece makes it while the others wait, and from then on every
// engine only reads it. A fault in making it is kept as well, and met by each.
class SharedContent {
 public:
  SharedContent();
  ~SharedContent();
  // A scene or template file parsed. Throws ContentError, as ContentLoader::parse does.
  std::shared_ptr<const ParsedFile> parsed(const std::string& path);
  // What the game makes of a file for itself (the language table with its keys' automaton),
  // kept under `key`: `make()` gives a std::shared_ptr<const T>, nothing may change after.
  template <class T, class Make>
  std::shared_ptr<const T> made(const std::string& key, Make&& make) {
    return std::static_pointer_cast<const T>(
        madeAny(key, typeid(T), [&]() -> std::shared_ptr<const void> { return make(); }));
  }

 private:
  std::shared_ptr<const void> madeAny(const std::string& key, const std::type_info& type,
                                      const std::function<std::shared_ptr<const void>()>& make);

  struct Pieces;
  std::unique_ptr<Pieces> pieces_;
};

class ContentLoader {
 public:
  // Builds into `world` the types that `types` names, from the files under `dir`, parsing them
  // through `shared` when it is given.
  ContentLoader(World& world, const TypeRegistry& types, std::string dir,
                std::shared_ptr<SharedContent> shared = nullptr);
  ~ContentLoader();

  const std::string& dir() const { return dir_; }
  std::string scenePath(std::string_view sceneName) const;
  std::string templatePath(std::string_view templateName) const;
  // content/text/NAME.txt, a text resource such as the language table.
  std::string textPath(std::string_view textName) const;

  // The whole of a text resource, which must be UTF-8. Throws ContentError naming the file.
  std::string readText(std::string_view textName) const;

  // The scene names of the build list, in order. Throws ContentError.
  const std::vector<std::string>& buildList();

  // Reads and parses a file; touches nothing shared, so it may run on a worker thread.
  // Throws ContentError, and nothing else but std::bad_alloc.
  static std::shared_ptr<const ParsedFile> parse(const std::string& path);
  // The same for a file's text already read; `path` names it in faults.
  static std::shared_ptr<const ParsedFile> parseText(const std::string& path, std::string_view text);
  // A scene's file parsed, or the one the shared content holds; may run on a worker thread. The
  // process keeps what it parsed, and gives it again while the file reads the same. Throws
  // ContentError.
  std::shared_ptr<const ParsedFile> parseScene(std::string_view sceneName) const;

  // Builds a parsed scene aside, resolves its references and returns its roots, not yet in the
  // world (hand them to World::adopt). Throws ContentError.
  std::vector<std::unique_ptr<SceneObject>> buildScene(const ParsedFile& file);

  // Instantiates a template into the world, under `parent` or as a root, and runs its
  // lifecycle. On a fault it records the failure (recordFailure) and returns null.
  SceneObject* instantiate(std::string_view templateName, SceneObject* parent = nullptr);
  SceneObject* instantiate(std::string_view templateName, Vec3 position, Quat rotation,
                           SceneObject* parent = nullptr);
  // The same, throwing ContentError instead of logging.
  SceneObject& instantiateOrThrow(std::string_view templateName, SceneObject* parent = nullptr);

  // Forgets parsed templates, so that edited files are read again (not those shared content
  // keeps).
  void clearCache();

  // Logs a failed load of this content (a scene, a template, the build list) and keeps it: the
  // first, for the result of the run that met it, and the latest, for the caller of that load.
  void recordFailure(LoadFailure failure);
  const std::optional<LoadFailure>& firstFailure() const { return firstFailure_; }
  const std::optional<LoadFailure>& lastFailure() const { return lastFailure_; }

 private:
  SceneObject& spawn(std::string_view templateName, SceneObject* parent, const Vec3* position,
                     const Quat* rotation);
  std::shared_ptr<const ParsedFile> templateFile(std::string_view name);

  World& world_;
  const TypeRegistry& types_;
  std::string dir_;
  std::shared_ptr<SharedContent> shared_;
  std::vector<std::string> buildList_;
  bool buildListRead_ = false;
  std::map<std::string, std::shared_ptr<const ParsedFile>, std::less<>> templates_;
  std::optional<LoadFailure> firstFailure_;
  std::optional<LoadFailure> lastFailure_;
};

}  // namespace citybus
