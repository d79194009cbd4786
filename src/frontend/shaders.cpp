#include "frontend/shaders.h"

#include <epoxy/gl.h>

#include <array>
#include <stdexcept>

#include "platform/log.h"

namespace citybus {

namespace {

// The world position goes through a per-object matrix and a per-instance one, so that one
// program draws single objects and the instanced boxes of a city alike.
// The sun and the ambient light are worked out per vertex: surfaces are flat-faced or gently
// curved, so it looks the same, and a software renderer pays for every instruction per pixel.
// For the same reason a pixel gets as few interpolated values as its variant needs: by day the
// colour comes already lit (a triangle's vertices share one colour, so lighting it before or
// after the interpolation gives the same), and the opacity, the same over a draw, is the
// uniform's. By day the fog is worked out per vertex too, on meshes cut into pieces small
// enough that the curve between their corners is a straight line to the eye; a mesh with larger
// pieces (PIXEL_FOG, the ground) and the night, whose headlight needs the position anyway, have
// it per pixel from the position relative to the eye. The windows' grid gets its coordinate
// on the wall, which the interpolation carries exactly.
constexpr std::string_view kLitVertex = R"(
#if defined(WINDOWS) && !defined(NIGHT) && !defined(TEXTURED) && !defined(PIXEL_FOG)
#define FOGGED_WALLS
#endif
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec3 aColor;
layout(location = 4) in mat4 aInstance;
uniform mat4 uModel;
uniform mat4 uViewProjection;
uniform vec4 uColor;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform vec3 uCamera;
uniform vec3 uFogColor;
uniform float uFogDensity;
#if defined(NIGHT) || defined(PIXEL_FOG)
out vec3 vEye;
#endif
#ifdef TEXTURED
out vec2 vUv;
#endif
#ifdef NIGHT
out vec3 vBase;
out vec3 vLight;
#elif defined(FOGGED_WALLS)
out vec3 vColor;
out vec3 vGlass;
#elif defined(PIXEL_FOG) || defined(TEXTURED) || defined(WINDOWS)
out vec3 vLit;
#ifndef PIXEL_FOG
out float vFog;
#endif
#else
out vec3 vColor;
#endif
#ifdef WINDOWS
out vec2 vGrid;
#endif
void main() {
  mat4 model = uModel * aInstance;
  vec4 world = model * vec4(aPosition, 1.0);
  vec3 n = normalize(mat3(model) * aNormal);
  vec3 eye = world.xyz - uCamera;
#if defined(NIGHT) || defined(PIXEL_FOG)
  vEye = eye;
#endif
#ifdef TEXTURED
  vUv = aUv;
#endif
  vec3 base = uColor.rgb * aColor;
  vec3 light = uAmbient + uSunColor * max(dot(n, -uSunDirection), 0.0);
#ifdef NIGHT
  vBase = base;
  vLight = light;
#else
  float fog = 1.0 - exp(-uFogDensity * length(eye));
#if defined(FOGGED_WALLS)
  // The wall and what a window adds to it (the glass below: a third of the wall's light and a
  // little blue), both fogged, so that a pixel of a window only adds the one to the other.
  vColor = mix(base * light, uFogColor, fog);
  vGlass = (1.0 - fog) * (vec3(0.05, 0.07, 0.1) - 0.65 * base * light);
#elif defined(PIXEL_FOG) || defined(TEXTURED) || defined(WINDOWS)
  vLit = base * light;
#ifndef PIXEL_FOG
  vFog = fog;
#endif
#else
  vColor = mix(base * light, uFogColor, fog);
#endif
#endif
#ifdef WINDOWS
  // Along the wall and up, in windows; below the lowest floor where the face is no wall.
  vGrid = abs(n.y) < 0.3 ? vec2(world.x + world.z, world.y) / vec2(3.0, 3.2) : vec2(0.0, -1.0);
#endif
  gl_Position = uViewProjection * world;
}
)";

// Exponential fog, from the vertices or (PIXEL_FOG, NIGHT) per pixel, times a picture when
// TEXTURED; at NIGHT the bus's headlights as a cone of light, per pixel: it changes across the
// large ground. The fog density is never negative (the renderer sees to it), so the fog needs no
// clamp.
// With WINDOWS (buildings) walls get a grid of windows from the first floor up: glass by day,
// some of them lit by night.
// The variants are compiled apart, since a software renderer pays for every branch.
constexpr std::string_view kLitFragment = R"(
#if defined(WINDOWS) && !defined(NIGHT) && !defined(TEXTURED) && !defined(PIXEL_FOG)
#define FOGGED_WALLS
#endif
precision mediump float;
#if defined(NIGHT) || defined(PIXEL_FOG)
in vec3 vEye;
#endif
#ifdef TEXTURED
in vec2 vUv;
uniform sampler2D uTexture;
#endif
#ifdef NIGHT
in vec3 vBase;
in vec3 vLight;
#elif defined(FOGGED_WALLS)
in vec3 vColor;
in vec3 vGlass;
#elif defined(PIXEL_FOG) || defined(TEXTURED) || defined(WINDOWS)
in vec3 vLit;
#ifndef PIXEL_FOG
in float vFog;
#endif
#else
in vec3 vColor;
#endif
#ifdef WINDOWS
in vec2 vGrid;
#endif
// The uniforms the vertex shader shares keep its precision, as GLSL ES wants of them.
uniform highp vec4 uColor;
uniform highp vec3 uFogColor;
uniform highp float uFogDensity;
uniform highp vec3 uCamera;
#ifdef NIGHT
uniform vec3 uHeadlightPosition;
uniform vec3 uHeadlightDirection;
#endif
out vec4 fragColor;
void main() {
#if !defined(NIGHT) && !defined(PIXEL_FOG) && !defined(TEXTURED) && !defined(WINDOWS)
  fragColor = vec4(vColor, uColor.a);
#elif defined(FOGGED_WALLS)
  vec2 cell = fract(vGrid);
  float window = step(0.25, cell.x) * step(cell.x, 0.75) * step(0.3, cell.y) * step(cell.y, 0.7) *
                 (vGrid.y > 1.5 / 3.2 ? 1.0 : 0.0);
  fragColor = vec4(vColor + window * vGlass, uColor.a);
#else
  float alpha = uColor.a;
#ifdef NIGHT
  vec3 base = vBase;
#ifdef TEXTURED
  vec4 picture = texture(uTexture, vUv);
  base *= picture.rgb;
  alpha *= picture.a;
#endif
  vec3 light = vLight;
  vec3 toLamp = uHeadlightPosition - (vEye + uCamera);
  float lampDistance = length(toLamp);
  float cone = dot(-toLamp / max(lampDistance, 0.001), uHeadlightDirection);
  light += vec3(1.0, 0.93, 0.75) * smoothstep(0.82, 0.95, cone) *
           clamp(1.0 - lampDistance / 45.0, 0.0, 1.0);
  vec3 lit = base * light;
#else
  vec3 lit = vLit;
#ifdef TEXTURED
  vec4 picture = texture(uTexture, vUv);
  lit *= picture.rgb;
  alpha *= picture.a;
#endif
#endif
#ifdef WINDOWS
  if (vGrid.y > 1.5 / 3.2) {
    vec2 cell = fract(vGrid);
    float window = step(0.25, cell.x) * step(cell.x, 0.75) * step(0.3, cell.y) * step(cell.y, 0.7);
#ifdef NIGHT
    float on = step(0.45, fract(sin(dot(floor(vGrid), vec2(12.9898, 78.233))) * 43758.5453));
    vec3 glass = mix(vec3(0.05, 0.06, 0.1), vec3(1.0, 0.85, 0.5), on);
#else
    vec3 glass = lit * 0.35 + vec3(0.05, 0.07, 0.1);
#endif
    lit = mix(lit, glass, window);
  }
#endif
#if defined(NIGHT) || defined(PIXEL_FOG)
  float fog = 1.0 - exp(-uFogDensity * length(vEye));
#else
  float fog = vFog;
#endif
  fragColor = vec4(mix(lit, uFogColor, fog), alpha);
#endif
}
)";

// The interface: ImGui's vertices in its display's coordinates, each with its colour, times a
// picture when TEXTURED.
constexpr std::string_view kInterfaceVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uProjection;
out vec4 vColor;
#ifdef TEXTURED
out vec2 vUv;
#endif
void main() {
  vColor = aColor;
#ifdef TEXTURED
  vUv = aUv;
#endif
  gl_Position = uProjection * vec4(aPosition, 0.0, 1.0);
}
)";

constexpr std::string_view kInterfaceFragment = R"(
precision mediump float;
in vec4 vColor;
#ifdef TEXTURED
in vec2 vUv;
uniform sampler2D uTexture;
#endif
out vec4 fragColor;
void main() {
#ifdef TEXTURED
  fragColor = vColor * texture(uTexture, vUv);
#else
  fragColor = vColor;
#endif
}
)";

// The interface's small rounded fills, each one quad a pixel larger all round than its shape:
// a pixel works out how far outside the rounded rectangle it lies (from its place relative to
// the centre, the half extents less the corner's radius, and the radius; negative inside) and
// takes half a pixel less that as its cover, as an anti-aliased fill's one-pixel fringe gives
// it.
constexpr std::string_view kShapeVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aLocal;
layout(location = 2) in vec3 aShape;
layout(location = 3) in vec4 aColor;
uniform mat4 uProjection;
out vec2 vLocal;
flat out vec3 vShape;
flat out vec4 vColor;
void main() {
  vLocal = aLocal;
  vShape = aShape;
  vColor = aColor;
  gl_Position = uProjection * vec4(aPosition, 0.0, 1.0);
}
)";

constexpr std::string_view kShapeFragment = R"(
precision mediump float;
in vec2 vLocal;
flat in vec3 vShape;
flat in vec4 vColor;
out vec4 fragColor;
void main() {
  vec2 beyond = abs(vLocal) - vShape.xy;
  float outside = length(max(beyond, 0.0)) + min(max(beyond.x, beyond.y), 0.0) - vShape.z;
  float cover = clamp(0.5 - outside, 0.0, 1.0);
  fragColor = vec4(vColor.rgb, vColor.a * cover);
}
)";

// Indexed by a mask: 1 windows, 2 night, 4 a picture, 8 the fog per pixel.
constexpr std::array<std::string_view, 16> kVariants{
    "",
    "#define WINDOWS\n",
    "#define NIGHT\n",
    "#define WINDOWS\n#define NIGHT\n",
    "#define TEXTURED\n",
    "#define WINDOWS\n#define TEXTURED\n",
    "#define NIGHT\n#define TEXTURED\n",
    "#define WINDOWS\n#define NIGHT\n#define TEXTURED\n",
    "#define PIXEL_FOG\n",
    "#define WINDOWS\n#define PIXEL_FOG\n",
    "#define NIGHT\n#define PIXEL_FOG\n",
    "#define WINDOWS\n#define NIGHT\n#define PIXEL_FOG\n",
    "#define TEXTURED\n#define PIXEL_FOG\n",
    "#define WINDOWS\n#define TEXTURED\n#define PIXEL_FOG\n",
    "#define NIGHT\n#define TEXTURED\n#define PIXEL_FOG\n",
    "#define WINDOWS\n#define NIGHT\n#define TEXTURED\n#define PIXEL_FOG\n"};

const std::array<ShaderSource, 6> kShaders{{
    {"lit", ShaderStage::Vertex, kLitVertex},
    {"lit", ShaderStage::Fragment, kLitFragment},
    {"interface", ShaderStage::Vertex, kInterfaceVertex},
    {"interface", ShaderStage::Fragment, kInterfaceFragment},
    {"shape", ShaderStage::Vertex, kShapeVertex},
    {"shape", ShaderStage::Fragment, kShapeFragment},
}};

unsigned compile(const ShaderSource& s, std::string_view variant) {
  GLuint id = glCreateShader(s.stage == ShaderStage::Vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
  std::string text = sourceFor(s, ShaderProfile::Desktop330, variant);
  const char* p = text.c_str();
  glShaderSource(id, 1, &p, nullptr);
  glCompileShader(id);
  GLint ok = 0;
  glGetShaderiv(id, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char info[2048] = {};
    glGetShaderInfoLog(id, sizeof info, nullptr, info);
    log::error("shader \"" + std::string(s.name) + "\" does not compile: " + info);
    glDeleteShader(id);
    return 0;
  }
  return id;
}

}  // namespace

std::span<const ShaderSource> allShaders() { return kShaders; }
std::span<const std::string_view> shaderVariants() { return kVariants; }

const ShaderSource& shader(std::string_view name, ShaderStage stage) {
  for (const ShaderSource& s : kShaders)
    if (s.name == name && s.stage == stage) return s;
  throw std::invalid_argument("no shader \"" + std::string(name) + "\"");
}

std::string sourceFor(const ShaderSource& s, ShaderProfile profile, std::string_view variant) {
  std::string head = profile == ShaderProfile::Desktop330 ? "#version 330 core\n"
                                                          : "#version 300 es\n";
  // Desktop GLSL ignores precision qualifiers; ES vertex shaders default to highp.
  return head + std::string(variant) + std::string(s.body);
}

unsigned buildProgram(const ShaderSource& vertex, const ShaderSource& fragment,
                      std::string_view variant) {
  GLuint vs = compile(vertex, variant), fs = compile(fragment, variant);
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char info[2048] = {};
    glGetProgramInfoLog(program, sizeof info, nullptr, info);
    log::error("shader \"" + std::string(vertex.name) + "\" does not link: " + info);
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

}  // namespace citybus
