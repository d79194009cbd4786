#pragma once
// The shaders, written once for desktop GLSL 3.30 core and for GLSL ES 3.00 (phones): the
// bodies carry no version line, which `sourceFor` puts in front for the profile at hand.

#include <span>
#include <string>
#include <string_view>

namespace citybus {

enum class ShaderProfile { Desktop330, Es300 };
enum class ShaderStage { Vertex, Fragment };

struct ShaderSource {
  std::string_view name;  // also the file name a checker writes, with the stage's suffix
  ShaderStage stage;
  std::string_view body;
};

std::span<const ShaderSource> allShaders();
const ShaderSource& shader(std::string_view name, ShaderStage stage);
std::string sourceFor(const ShaderSource& s, ShaderProfile profile);

// Compiles and links a vertex and a fragment shader for the running desktop context; 0, with
// the compiler's log, when that fails.
unsigned buildProgram(const ShaderSource& vertex, const ShaderSource& fragment);

}  // namespace citybus
