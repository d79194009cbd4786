#pragma once
// What the fuzz targets share: a quiet game engine on a scratch content folder that holds the
// real templates, so that fuzzed files may use them.

#include <string>
#include <string_view>

#include "platform/engine.h"

namespace citybus::fuzz {

// The scratch content folder, made once per process: the real content's templates and build
// list, and a place for the input.
const std::string& scratchContent();

// The process's one engine, with every game type, its store in memory and its log kept but not
// echoed, with no store keys. Making an engine per input would spend most of the time setting
// up the physics world.
Engine& freshEngine();
// Destroys every object an input made, so that the next starts from an empty world (and none
// outlives the component pools at the end of the process).
void emptyWorld(Engine& engine);

}  // namespace citybus::fuzz
