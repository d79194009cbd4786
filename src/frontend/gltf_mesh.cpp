/*
 * Reads a glTF file into one MeshData, joining the triangle primitives of all its meshes into a
 * single vertex list and a single index list. readGltf() wraps readMesh() and turns exceptions
 * into a fault text. readMesh() bounds the file's size and nesting before the library parses it,
 * then goes through each primitive with a Reader, which resolves accessors to raw bytes and copies
 * them out. The result is whole or nothing: the first fault fills `error` and drops what was
 * gathered so far.
 */
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include "frontend/gltf_mesh.h"

#include <tiny_gltf.h>

#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

namespace citybus {

namespace {

// No mesh of the game comes near these; past them a file is a fault, not a mesh.
constexpr size_t kMaxFileBytes = 64u << 20;
// The deepest nesting still accepted: 64 levels pass and the 65th is refused.
constexpr int kMaxNesting = 64;

// Byte counts are worked out in 128 bits, where no count or offset a file states can wrap.
using Wide = unsigned __int128;

// How deep arrays and objects nest in JSON `text`, counted outside strings; it stops counting
// once past `most`.
int nestingDepth(std::string_view text, int most) {
  int depth = 0;
  int deepest = 0;
  bool inString = false;
  bool escaped = false;
  for (char c : text) {
    if (inString) {
      // A backslash shields exactly one character, so an escaped quote does not end the string. In
      // {"a":"[\"["} both square brackets lie inside a string, and the depth found is 1.
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // The deepest point is kept apart from the current depth, which falls again at each closing
      // bracket: [[1],{}] ends at depth 0 but gives 2.
      deepest = std::max(deepest, ++depth);
      if (deepest > most) break;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

// Pictures inside a mesh file are refused: pictures are PNG files of their own.
bool refusePicture(tinygltf::Image*, const int index, std::string* err, std::string*, int, int,
                   const unsigned char*, int, void*) {
  // The message together with the false return makes the library's load fail, and readMesh()
  // passes this text on as the fault.
  if (err) *err += "images/" + std::to_string(index) + ": pictures are not read from meshes";
  return false;
}

// Looks up accessors for one primitive. It keeps only a reference to the model, so it must not
// outlive it; `where` names the primitive and starts each fault text.
struct Reader {
  const tinygltf::Model& model;
  std::string where;

  // The bytes of an accessor of `components` floats (or of indices), checked against its
  // buffer; null and a fault when it does not fit.
  const unsigned char* data(int accessorIndex, int type, size_t& count, size_t& stride,
                            int& componentType, std::string& error) const {
    if (accessorIndex < 0 || accessorIndex >= static_cast<int>(model.accessors.size())) {
      error = where + ": accessor " + std::to_string(accessorIndex) + " does not exist";
      return nullptr;
    }
    const tinygltf::Accessor& a = model.accessors[accessorIndex];
    std::string at = where + " (accessors/" + std::to_string(accessorIndex) + ")";
    // A sparse accessor keeps replacement values outside its buffer view. Only the view is read
    // here, so such an accessor is refused rather than read without its replacements.
    if (a.type != type || a.sparse.isSparse) {
      error = at + ": unexpected type";
      return nullptr;
    }
    if (a.bufferView < 0 || a.bufferView >= static_cast<int>(model.bufferViews.size())) {
      error = at + ": no buffer view";
      return nullptr;
    }
    const tinygltf::BufferView& v = model.bufferViews[a.bufferView];
    if (v.buffer < 0 || v.buffer >= static_cast<int>(model.buffers.size())) {
      error = at + ": no buffer";
      return nullptr;
    }
    const auto& bytes = model.buffers[v.buffer].data;
    // The type already equals the one asked for, so the component count is positive, and only an
    // unknown component type, which the library sizes as -1, makes the product negative.
    int size = tinygltf::GetComponentSizeInBytes(a.componentType) *
               tinygltf::GetNumComponentsInType(a.type);
    if (size <= 0) {
      error = at + ": unknown component type";
      return nullptr;
    }
    // A stride of 0 means the elements are packed one after another, so the step is the element's
    // own size.
    stride = v.byteStride ? v.byteStride : static_cast<size_t>(size);
    if (stride < static_cast<size_t>(size)) {
      error = at + ": its buffer view's stride of " + std::to_string(stride) +
              " bytes is shorter than an element";
      return nullptr;
    }
    count = a.count;
    componentType = a.componentType;
    // The last element needs only its own size, not a full stride. Three positions of 12 bytes at
    // a stride of 32 need 2 * 32 + 12 = 76 bytes. Zero elements are handled apart, since count - 1
    // would wrap.
    const Wide need = count == 0 ? 0 : Wide(count - 1) * stride + static_cast<size_t>(size);
    // Two nested checks: the view must lie within the buffer and the accessor within the view.
    // Together they keep each element the caller steps to inside `bytes`.
    if (Wide(v.byteOffset) + v.byteLength > bytes.size() ||
        Wide(a.byteOffset) + need > v.byteLength) {
      error = at + ": reaches past the end of its buffer";
      return nullptr;
    }
    // The pointer is into the model's own buffer, so it is valid only while the model lives and
    // its buffers are unchanged.
    return bytes.data() + v.byteOffset + a.byteOffset;
  }

  // Copies `n` floats of each element to `out`, stepping `outStride` bytes, so that one attribute
  // fills its field across an array of whole vertices. `out` must have room for `expect` elements;
  // nothing is written unless the accessor holds exactly that many.
  bool floats(int accessor, int type, int n, size_t expect, float* out, size_t outStride,
              std::string& error) const {
    size_t count = 0, stride = 0;
    int ct = 0;
    const unsigned char* p = data(accessor, type, count, stride, ct, error);
    if (!p) return false;
    if (ct != TINYGLTF_COMPONENT_TYPE_FLOAT || count != expect) {
      error = where + " (accessors/" + std::to_string(accessor) +
              "): needs " + std::to_string(expect) + " floats per vertex set";
      return false;
    }
    // Copied byte by byte, because a file may place its elements at offsets where a float could
    // not be read directly.
    for (size_t i = 0; i < count; ++i)
      std::memcpy(reinterpret_cast<unsigned char*>(out) + i * outStride, p + i * stride,
                  sizeof(float) * n);
    return true;
  }
};

}  // namespace

namespace {

// Does the reading; exceptions pass through it to readGltf().
std::optional<MeshData> readMesh(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (!in || ec) {
    error = path + ": cannot be read";
    return std::nullopt;
  }
  if (size > kMaxFileBytes) {
    error = path + ": larger than " + std::to_string(kMaxFileBytes >> 20) + " MB";
    return std::nullopt;
  }
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  // The JSON parser under the library descends once per level, so a deep file would use up
  // the stack; no glTF needs more than a few levels.
  if (nestingDepth(text, kMaxNesting) > kMaxNesting) {
    error = path + ": its JSON nests deeper than " + std::to_string(kMaxNesting) + " levels";
    return std::nullopt;
  }
  tinygltf::TinyGLTF loader;
  // With the library's own picture decoder compiled out, this callback takes its place, and a
  // picture handed to it ends the load.
  loader.SetImageLoader(refusePicture, nullptr);
  tinygltf::Model model;
  std::string err, warn;
  // Buffers named by a relative path are looked for in the mesh file's own folder.
  const std::string folder = std::filesystem::path(path).parent_path().string();
  if (!loader.LoadASCIIFromString(&model, &err, &warn, text.data(),
                                  static_cast<unsigned>(text.size()), folder)) {
    error = path + ": " + (err.empty() ? "cannot be read" : err);
    return std::nullopt;
  }
  MeshData out;
  for (size_t m = 0; m < model.meshes.size(); ++m) {
    for (size_t p = 0; p < model.meshes[m].primitives.size(); ++p) {
      const tinygltf::Primitive& prim = model.meshes[m].primitives[p];
      Reader r{model, path + ": meshes/" + std::to_string(m) + "/primitives/" + std::to_string(p)};
      // The library's Primitive starts with mode -1 when none is set, and this is taken as
      // triangles.
      if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != -1) {
        error = r.where + ": only triangles are drawn";
        return std::nullopt;
      }
      auto pos = prim.attributes.find("POSITION");
      if (pos == prim.attributes.end()) {
        error = r.where + ": no POSITION";
        return std::nullopt;
      }
      // An accessor number out of range gives a count of 0 here instead of an invalid lookup; the
      // r.data() call below then reports it.
      size_t count = model.accessors.size() > static_cast<size_t>(pos->second) && pos->second >= 0
                         ? model.accessors[pos->second].count
                         : 0;
      size_t base = out.vertices.size();
      // Stated counts are checked against the buffers before anything is taken for them.
      size_t dummyCount = 0, dummyStride = 0;
      int dummyType = 0;
      if (!r.data(pos->second, TINYGLTF_TYPE_VEC3, dummyCount, dummyStride, dummyType, error))
        return std::nullopt;
      // These values stay where a primitive lacks the attribute: a normal pointing up, texture
      // coordinates at zero and white.
      out.vertices.resize(base + count, MeshVertex{{0, 0, 0}, {0, 1, 0}, {0, 0}, {1, 1, 1}});
      // Taken after the resize, which may move the vertices. The vector must not grow again while
      // `v` is in use.
      MeshVertex* v = out.vertices.data() + base;
      if (!r.floats(pos->second, TINYGLTF_TYPE_VEC3, 3, count, v->position, sizeof(MeshVertex), error))
        return std::nullopt;
      // A missing attribute counts as success and leaves the defaults; one that is present must
      // match the positions in count.
      auto attr = [&](const char* name, int type, int n, float* first) {
        auto it = prim.attributes.find(name);
        return it == prim.attributes.end() ||
               r.floats(it->second, type, n, count, first, sizeof(MeshVertex), error);
      };
      if (!attr("NORMAL", TINYGLTF_TYPE_VEC3, 3, v->normal) ||
          !attr("TEXCOORD_0", TINYGLTF_TYPE_VEC2, 2, v->uv) ||
          !attr("COLOR_0", TINYGLTF_TYPE_VEC3, 3, v->color))
        return std::nullopt;
      for (size_t i = 0; i < count; ++i) {
        v[i].position[0] = -v[i].position[0];
        v[i].normal[0] = -v[i].normal[0];
      }
      size_t first = out.indices.size();
      if (prim.indices < 0) {
        for (size_t i = 0; i < count; ++i) out.indices.push_back(static_cast<uint32_t>(base + i));
      } else {
        // The indices keep their own count and stride; only their component type is left for the
        // loop to check.
        size_t n = 0, stride = 0;
        int ct = 0;
        const unsigned char* ip = r.data(prim.indices, TINYGLTF_TYPE_SCALAR, n, stride, ct, error);
        if (!ip) return std::nullopt;
        for (size_t i = 0; i < n; ++i) {
          uint32_t index;
          if (ct == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
            uint16_t s;
            std::memcpy(&s, ip + i * stride, 2);
            index = s;
          } else if (ct == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT) {
            std::memcpy(&index, ip + i * stride, 4);
          } else if (ct == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE) {
            index = ip[i * stride];
          } else {
            error = r.where + ": indices must be unsigned integers";
            return std::nullopt;
          }
          // Indices count from the primitive's own first vertex, so they are held against its
          // count and not against the joined list.
          if (index >= count) {
            error = r.where + ": index " + std::to_string(index) + " is past the " +
                    std::to_string(count) + " vertices";
            return std::nullopt;
          }
          // Shifted to the joined list: with 100 vertices from earlier primitives, index 5 becomes
          // 105.
          out.indices.push_back(static_cast<uint32_t>(base + index));
        }
      }
      // Checked for each primitive, since one or two stray indices would shift the corners of the
      // triangles that follow.
      if ((out.indices.size() - first) % 3 != 0) {
        error = r.where + ": the indices are not whole triangles";
        return std::nullopt;
      }
      // The mirrored X turns every triangle over; swapping two corners turns it back.
      for (size_t i = first; i + 2 < out.indices.size(); i += 3)
        std::swap(out.indices[i + 1], out.indices[i + 2]);
    }
  }
  if (out.indices.empty()) {
    error = path + ": no triangles";
    return std::nullopt;
  }
  return out;
}

}  // namespace

// The try block covers the whole read, so a failed allocation also ends as a fault text instead of
// leaving the function.
std::optional<MeshData> readGltf(const std::string& path, std::string& error) {
  try {
    return readMesh(path, error);
  } catch (const std::exception& e) {
    // Whatever the library meets that it did not foresee is this file's fault too.
    error = path + ": " + e.what();
    return std::nullopt;
  }
}

}  // namespace citybus
