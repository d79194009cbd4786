// The window's readers of content files and of input scripts, each given the input as its file.

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "frontend/gltf_mesh.h"
#include "frontend/input_script.h"
#include "frontend/png_file.h"
#include "frontend/wav_file.h"
#include "fuzz_support.h"
#include "targets.h"

namespace citybus::fuzz {

namespace {

// The input as the file `name` of the scratch folder.
std::string asFile(const std::uint8_t* data, std::size_t size, const char* name) {
  const std::string path = scratchContent() + "/" + name;
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return path;
}

// A reader that gives nothing must say why.
void saysWhy(bool read, const std::string& error) {
  if (!read && error.empty()) std::abort();
}

}  // namespace

int gltfFile(const std::uint8_t* data, std::size_t size) {
  std::string error;
  std::optional<MeshData> mesh = readGltf(asFile(data, size, "input.gltf"), error);
  saysWhy(mesh.has_value(), error);
  if (mesh) {
    if (mesh->indices.empty() || mesh->indices.size() % 3 != 0) std::abort();
    for (uint32_t i : mesh->indices)
      if (i >= mesh->vertices.size()) std::abort();
  }
  return 0;
}

int pngFile(const std::uint8_t* data, std::size_t size) {
  std::string error;
  std::shared_ptr<Texture> picture = readPng(asFile(data, size, "input.png"), error);
  saysWhy(picture != nullptr, error);
  if (picture && picture->pixels().size() !=
                     static_cast<size_t>(picture->width()) * picture->height() * 4)
    std::abort();
  return 0;
}

int wavFile(const std::uint8_t* data, std::size_t size) {
  std::string error, warning;
  std::optional<Sound> sound = readWav(asFile(data, size, "input.wav"), error, warning);
  saysWhy(sound.has_value(), error);
  if (sound && sound->samples.size() % (static_cast<size_t>(sound->channels) * sound->bits / 8))
    std::abort();
  return 0;
}

int inputScript(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> errors;
  std::optional<InputScript> script = readInputScript(asFile(data, size, "input.txt"), errors);
  if (script.has_value() == !errors.empty()) std::abort();
  // At most the capped count of faults, and the line that says how many more there were.
  if (errors.size() > 21) std::abort();
  return 0;
}

}  // namespace citybus::fuzz
