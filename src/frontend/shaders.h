#pragma once
// The shaders, written once for desktop GLSL 3.30 core and for GLSL ES 3.00 (phones): the
// bodies carry no version line, which `sourceFor` puts in front for the profile at hand,
// followed by the defines of a variant.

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
// The define lines every shader is built with, one variant each ("" is the plain one), indexed
// by a mask: 1 windows, 2 night, 4 textured, 8 the fog per pixel.
std::span<const std::string_view> shaderVariants();
const ShaderSource& shader(std::string_view name, ShaderStage stage);
std::string sourceFor(const ShaderSource& s, ShaderProfile profile, std::string_view variant = {});

// Compiles and links a vertex and a fragment shader for the running desktop context; 0, with
// the compiler's log, when that fails.
unsigned buildProgram(const ShaderSource& vertex, const ShaderSource& fragment,
                      std::string_view variant = {});

}  // namespace citybus
