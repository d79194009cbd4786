#pragma once
// Meshes as content: glTF 2.0 files (content/meshes/NAME.gltf), read with their buffers.
// Pictures are never decoded here; a mesh is coloured by its vertices and its renderer's
// materials.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace citybus {

struct MeshVertex {
  float position[3];
  float normal[3];
  float uv[2];
  float color[3];
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;  // triangles
};

// Reads every triangle primitive of every mesh in the file. glTF's +X points left of its
// forward +Z; the world's points right, so X is mirrored (and the winding with it). Faults
// name the file and the part of it at fault. The file is read with a bound (64 MB) and its
// JSON refused past 64 levels of nesting; every accessor is checked against its buffer (in sums
// no stated count or offset can wrap) and every index against the vertices before anything is
// taken for it, and whatever the library throws is one such fault.
std::optional<MeshData> readGltf(const std::string& path, std::string& error);

}  // namespace citybus
