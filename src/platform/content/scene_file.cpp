/*
 * Reads content files from disk, parses them, and turns parsed scenes and templates into object
 * trees by running one SceneBuilder per load. A load goes from path to text to ParsedFile to
 * builder, and objects are handed on only once the builder's fault list is empty. Parsed files are
 * reused at three levels: a loader's own template map, a process-wide scene cache that compares
 * file text, and, when given, a SharedContent that several threads ask at once. Faults travel up
 * as ContentError, and the two instantiate overloads turn them into a recorded failure and a null
 * result.
 */
#include "platform/scene_file.h"

#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <typeindex>
#include <utility>

#include "platform/log.h"
#include "platform/scene.h"
#include "platform/scene_builder.h"
#include "platform/utf8.h"

namespace citybus {

// Pieces are keyed by name and type together, so one path can hold both its ParsedFile and
// something else made from the same file. A shared future stands for each piece, because it can be
// waited on by many threads and keeps either a value or an exception.
struct SharedContent::Pieces {
  using Made = std::shared_future<std::shared_ptr<const void>>;
  std::mutex mutex;
  std::map<std::pair<std::string, std::type_index>, Made> byKey;
};

SharedContent::SharedContent() : pieces_(std::make_unique<Pieces>()) {}
// Defined here, where Pieces is a complete type, because the unique_ptr must be able to delete it.
SharedContent::~SharedContent() = default;

std::shared_ptr<const ParsedFile> SharedContent::parsed(const std::string& path) {
  return made<ParsedFile>(path, [&] { return ContentLoader::parse(path); });
}

std::shared_ptr<const void> SharedContent::madeAny(
    const std::string& key, const std::type_info& type,
    const std::function<std::shared_ptr<const void>()>& make) {
  // Holds a promise only in the thread whose call inserted the key; in the others it stays empty
  // and they just wait.
  std::optional<std::promise<std::shared_ptr<const void>>> mine;
  Pieces::Made piece;
  {
    std::lock_guard lock(pieces_->mutex);
    // The new entry starts with an invalid future, replaced before the lock is released, so no
    // other asker can copy the invalid one.
    auto [it, first] = pieces_->byKey.try_emplace({key, std::type_index(type)});
    if (first) {
      mine.emplace();
      it->second = mine->get_future().share();
    }
    piece = it->second;
  }
  // The first asker makes it, outside the lock, so that other pieces are not held up meanwhile.
  if (mine) {
    try {
      mine->set_value(make());
    } catch (...) {
      // The exception is kept like a value: the entry stays in the map, so a failed piece is not
      // tried again and get() rethrows to every asker. Without this the waiting threads would meet
      // a broken promise instead of the real fault.
      mine->set_exception(std::current_exception());
    }
  }
  // Blocks until the maker is done. A make() must therefore not ask for its own key and type, or
  // it would wait for itself forever.
  return piece.get();
}

ContentLoader::ContentLoader(World& world, const TypeRegistry& types, std::string dir,
                             std::shared_ptr<SharedContent> shared)
    : world_(world), types_(types), dir_(std::move(dir)), shared_(std::move(shared)) {}

ContentLoader::~ContentLoader() = default;

std::string ContentLoader::scenePath(std::string_view sceneName) const {
  return dir_ + "/scenes/" + std::string(sceneName) + ".json";
}

std::string ContentLoader::templatePath(std::string_view templateName) const {
  return dir_ + "/templates/" + std::string(templateName) + ".json";
}

std::string ContentLoader::textPath(std::string_view textName) const {
  return dir_ + "/text/" + std::string(textName) + ".txt";
}

namespace {

// The whole of a file, read at once into a string of its size rather than through a growing
// stream and a copy of it (a scene file is half a megabyte); nothing when it cannot be read.
std::optional<std::string> wholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::error_code ec;
  // Anything but a regular file, or a size that cannot be had, skips the sized read and is taken
  // whole by the stream read below.
  const std::uintmax_t size =
      std::filesystem::is_regular_file(path, ec) ? std::filesystem::file_size(path, ec) : 0;
  std::string text;
  if (!ec && size > 0) {
    text.resize(static_cast<size_t>(size));
    in.read(text.data(), static_cast<std::streamsize>(size));
    // Cuts the string to what really arrived. If the file shrank after its size was taken, the
    // short read also sets the fail bit, so the step below is skipped.
    text.resize(static_cast<size_t>(in.gcount()));
  }
  // Whatever follows: all of a file whose size is not known, or what one gained meanwhile.
  if (in) {
    std::stringstream rest;
    rest << in.rdbuf();
    text += rest.str();
  }
  // Reaching the end early sets only the eof and fail bits, so a short file still counts as read;
  // bad means a real input error.
  if (in.bad()) return std::nullopt;
  return text;
}

// The scene files the process has parsed, each with the text it was parsed from. A scene loaded
// again (the menu after every drive) is not parsed again while its file reads the same; the
// holder lives as long as the process (never deleted, and so still reachable, not leaked).
struct ParsedScenes {
  std::mutex mutex;
  std::map<std::string, std::pair<std::string, std::shared_ptr<const ParsedFile>>, std::less<>>
      byPath;
};

ParsedScenes& parsedScenes() {
  static ParsedScenes* const kept = new ParsedScenes;
  return *kept;
}

}  // namespace

std::string ContentLoader::readText(std::string_view textName) const {
  const std::string path = textPath(textName);
  std::optional<std::string> read = wholeFile(path);
  if (!read) throw ContentError({{path, "", "cannot be read"}});
  std::string text = std::move(*read);
  if (size_t bad = firstBadUtf8(text); bad != std::string_view::npos)
    throw ContentError({{path, "", "is not UTF-8 text (byte " + std::to_string(bad) + ")"}});
  return text;
}

std::shared_ptr<const ParsedFile> ContentLoader::parse(const std::string& path) {
  std::optional<std::string> text = wholeFile(path);
  if (!text) throw ContentError({{path, "", "cannot be read"}});
  return parseText(path, *text);
}

std::shared_ptr<const ParsedFile> ContentLoader::parseScene(std::string_view sceneName) const {
  const std::string path = scenePath(sceneName);
  // With shared content the text is not read or compared again: each engine gets the piece its
  // first asker made.
  if (shared_) return shared_->parsed(path);
  std::optional<std::string> text = wholeFile(path);
  if (!text) throw ContentError({{path, "", "cannot be read"}});
  ParsedScenes& scenes = parsedScenes();
  {
    std::lock_guard lock(scenes.mutex);
    // Compares the whole text, so an edit counts even if the file's size and time look the same.
    if (auto it = scenes.byPath.find(path); it != scenes.byPath.end() && it->second.first == *text)
      return it->second.second;
  }
  // Parsed outside the lock. Two threads may both parse the same new file; the later one replaces
  // the entry, and each keeps a valid file of its own.
  auto file = parseText(path, *text);
  std::lock_guard lock(scenes.mutex);
  scenes.byPath[path] = {std::move(*text), file};
  return file;
}

std::shared_ptr<const ParsedFile> ContentLoader::parseText(const std::string& path,
                                                           std::string_view text) {
  ContentFaultList faults;
  auto doc = readContentJson(text, path, faults);
  // Must come before doc is dereferenced, since a text with faults may have given no document.
  faults.throwIfAny();
  if (!doc->root().isObject()) throw ContentError({{path, "", "must hold a JSON object"}});
  auto file = std::make_shared<ParsedFile>();
  file->path = path;
  file->doc = std::move(*doc);
  return file;
}

const std::vector<std::string>& ContentLoader::buildList() {
  // A flag rather than a test for an empty list, because an empty "scenes" array is valid and need
  // not be read twice.
  if (buildListRead_) return buildList_;
  std::string path = dir_ + "/build.json";
  auto file = parse(path);
  const JsonValue* scenes = file->doc.root().find("scenes");
  if (!scenes || !scenes->isArray())
    throw ContentError({{path, "/scenes", "the build list needs a \"scenes\" array"}});
  ContentFaultList faults;
  std::vector<std::string> names;
  for (size_t i = 0; i < scenes->size(); ++i) {
    if ((*scenes)[i].isString()) names.emplace_back((*scenes)[i].string());
    else faults.add(path, jsonPointerAt("/scenes", i), "a scene name must be a string");
  }
  faults.throwIfAny();
  // Stored only after every entry proved to be a string, so a failed read leaves the list unset
  // and the next call tries again.
  buildList_ = std::move(names);
  buildListRead_ = true;
  return buildList_;
}

std::shared_ptr<const ParsedFile> ContentLoader::templateFile(std::string_view name) {
  if (auto it = templates_.find(name); it != templates_.end()) return it->second;
  const std::string path = templatePath(name);
  // When this throws, nothing is added to the map, so a loader without shared content reads the
  // file afresh on the next request.
  auto file = shared_ ? shared_->parsed(path) : parse(path);
  templates_.emplace(std::string(name), file);
  return file;
}

void ContentLoader::clearCache() { templates_.clear(); }

void ContentLoader::recordFailure(LoadFailure failure) {
  log::error(failure.text());
  // Copied here and moved only on the next line; the order matters, since the move empties
  // `failure`.
  if (!firstFailure_) firstFailure_ = failure;
  lastFailure_ = std::move(failure);
}

std::vector<std::unique_ptr<SceneObject>> ContentLoader::buildScene(const ParsedFile& file) {
  SceneBuilder b([this](std::string_view n) { return templateFile(n); }, world_, types_);
  std::vector<std::unique_ptr<SceneObject>> roots;
  const JsonValue* objects = file.doc.root().find("objects");
  if (!objects || !objects->isArray()) {
    throw ContentError({{file.path, "/objects", "a scene file needs an \"objects\" array"}});
  }
  SceneBuilder::Scope* scope = b.newScope();
  for (size_t i = 0; i < objects->size() && !b.overflowed; ++i) {
    std::unique_ptr<SceneObject> root;
    // All roots go into the one scope, so a path may start from any root of the file, including
    // one that comes later.
    b.buildNode((*objects)[i], file, scope, true, nullptr, nullptr, root);
    if (root) roots.push_back(std::move(root));
  }
  // After an overflow part of the tree is absent, and resolving would report paths that are only
  // unbuilt. Resolving must otherwise finish here, while the builder's scopes and `file` are still
  // alive.
  if (!b.overflowed) b.resolveAll();
  b.faults.throwIfAny();
  return roots;
}

SceneObject& ContentLoader::spawn(std::string_view templateName, SceneObject* parent,
                                  const Vec3* position, const Quat* rotation) {
  SceneBuilder b([this](std::string_view n) { return templateFile(n); }, world_, types_);
  std::unique_ptr<SceneObject> owned;
  std::string name(templateName);
  // There is no file that names this template, so the naming carries the template's own path for
  // faults.
  SceneObject* obj = b.buildTemplate(name, {nullptr, nullptr, templatePath(name)}, nullptr, parent, owned);
  if (!b.overflowed) b.resolveAll();
  // Ensures that a null object always comes with a fault, so the throw below happens before obj is
  // dereferenced.
  if (!obj && b.faults.empty()) b.fault(templatePath(name), "", "template could not be built");
  b.faults.throwIfAny();
  // The pose is set before the lifecycle, so creation hooks see where the object stands.
  if (position) obj->transform().setPosition(*position);
  if (rotation) obj->transform().setRotation(*rotation);
  // Reached only without faults; until then `owned` holds the object and destroys it if something
  // throws.
  return world_.adopt(std::move(owned));
}

SceneObject& ContentLoader::instantiateOrThrow(std::string_view templateName, SceneObject* parent) {
  return spawn(templateName, parent, nullptr, nullptr);
}

SceneObject* ContentLoader::instantiate(std::string_view templateName, SceneObject* parent) {
  try {
    return &spawn(templateName, parent, nullptr, nullptr);
  } catch (const ContentError& e) {
    recordFailure({"template \"" + std::string(templateName) + "\" failed to load", e.faults()});
    return nullptr;
  }
}

SceneObject* ContentLoader::instantiate(std::string_view templateName, Vec3 position,
                                        Quat rotation, SceneObject* parent) {
  try {
    // The pose is passed by pointer so that spawn can tell "not given", which keeps the template's
    // own pose, from a given one.
    return &spawn(templateName, parent, &position, &rotation);
  } catch (const ContentError& e) {
    recordFailure({"template \"" + std::string(templateName) + "\" failed to load", e.faults()});
    return nullptr;
  }
}

}  // namespace citybus
