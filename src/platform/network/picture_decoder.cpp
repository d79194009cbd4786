#include "platform/picture_decoder.h"

#include <png.h>
#include <stdio.h>
// jpeglib.h needs FILE and size_t declared before it.
#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>
#include <memory>
#include <vector>

namespace citybus {

namespace {

// Both libraries report faults by a jump out of their code; what changes between the jump's
// start and the jump is kept on the heap behind a pointer made before it (or is volatile), so
// that nothing is read in a state the jump left undefined.
struct Output {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
  std::string error;
};

// --- PNG ---

struct PngSource {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  Output* out;
  jmp_buf fault;
};

void pngRead(png_structp png, png_bytep into, png_size_t count) {
  auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
  if (src->size - src->at < count) png_error(png, "the file ends early");
  std::memcpy(into, src->data + src->at, count);
  src->at += count;
}

void pngError(png_structp png, png_const_charp message) {
  auto* src = static_cast<PngSource*>(png_get_error_ptr(png));
  src->out->error = std::string("PNG: ") + message;
  longjmp(src->fault, 1);
}

void pngWarning(png_structp, png_const_charp) {}

void decodePng(PngSource& src, const PictureLimits& limits) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &src, pngError, pngWarning);
  if (!png) {
    src.out->error = "PNG: out of memory";
    return;
  }
  png_infop info = png_create_info_struct(png);
  // Volatile: read again after a jump.
  std::vector<png_bytep>* volatile rows = nullptr;
  if (setjmp(src.fault)) {
    delete rows;
    png_destroy_read_struct(&png, &info, nullptr);
    return;
  }
  if (!info) png_error(png, "out of memory");
  png_set_read_fn(png, &src, pngRead);
  png_set_user_limits(png, static_cast<png_uint_32>(limits.maxSide),
                      static_cast<png_uint_32>(limits.maxSide));
  // Text and other ancillary chunks are not needed, and a file may hold a great many.
  png_set_chunk_cache_max(png, 128);
  png_set_chunk_malloc_max(png, 8u << 20);
  png_read_info(png, info);

  png_uint_32 width = 0, height = 0;
  int depth = 0, colour = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (depth == 16) png_set_strip_16(png);
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA)
    png_set_gray_to_rgb(png);
  png_set_filler(png, 0xff, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4)
    png_error(png, "unexpected row size");

  Output& out = *src.out;
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  out.rgba.resize(static_cast<size_t>(width) * height * 4);
  rows = new std::vector<png_bytep>(height);
  for (png_uint_32 y = 0; y < height; ++y) (*rows)[y] = out.rgba.data() + static_cast<size_t>(y) * width * 4;
  png_read_image(png, rows->data());
  // A file cut short after its last row still lacks its end.
  png_read_end(png, nullptr);
  delete rows;
  rows = nullptr;
  png_destroy_read_struct(&png, &info, nullptr);
}

// --- JPEG ---

// A progressive file may hold any number of scans, each a pass over the whole picture.
constexpr int kMaxScans = 500;

struct JpegErrors {
  jpeg_error_mgr manager;
  jpeg_progress_mgr progress;
  Output* out;
  jmp_buf fault;
};

[[noreturn]] void jpegFail(j_common_ptr info, const char* prefix) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  char message[JMSG_LENGTH_MAX];
  (*info->err->format_message)(info, message);
  errors->out->error = std::string(prefix) + message;
  longjmp(errors->fault, 1);
}

void jpegError(j_common_ptr info) { jpegFail(info, "JPEG: "); }

// A warning is what a truncated or damaged file gives (the library fills in the rest grey),
// so it refuses the picture too.
void jpegMessage(j_common_ptr info, int level) {
  if (level < 0) jpegFail(info, "JPEG: ");
}

void jpegProgress(j_common_ptr info) {
  auto* d = reinterpret_cast<j_decompress_ptr>(info);
  if (d->progressive_mode && d->input_scan_number > kMaxScans) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    errors->out->error = "JPEG: more than " + std::to_string(kMaxScans) + " scans";
    longjmp(errors->fault, 1);
  }
}

struct JpegState {
  jpeg_decompress_struct info;
  JpegErrors errors;
};

void decodeJpeg(std::span<const uint8_t> bytes, Output& out, const PictureLimits& limits) {
  auto state = std::make_unique<JpegState>();
  jpeg_decompress_struct& info = state->info;
  JpegErrors& errors = state->errors;
  errors.out = &out;
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = jpegError;
  errors.manager.emit_message = jpegMessage;
  if (setjmp(errors.fault)) {
    jpeg_destroy_decompress(&info);
    return;
  }
  jpeg_create_decompress(&info);
  errors.progress.progress_monitor = jpegProgress;
  info.progress = &errors.progress;
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  if (info.image_width > static_cast<unsigned>(limits.maxSide) ||
      info.image_height > static_cast<unsigned>(limits.maxSide)) {
    out.error = "JPEG: " + std::to_string(info.image_width) + " x " +
                std::to_string(info.image_height) + " is larger than " +
                std::to_string(limits.maxSide) + " pixels a side";
    jpeg_destroy_decompress(&info);
    return;
  }
  info.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&info);
  out.width = static_cast<int>(info.output_width);
  out.height = static_cast<int>(info.output_height);
  out.rgba.resize(static_cast<size_t>(out.width) * out.height * 4);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = out.rgba.data() + static_cast<size_t>(info.output_scanline) * out.width * 4;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
}

}  // namespace

DecodedPicture decodePicture(std::span<const uint8_t> bytes, PictureLimits limits) {
  static constexpr uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  auto out = std::make_unique<Output>();
  if (bytes.size() >= sizeof kPng && std::memcmp(bytes.data(), kPng, sizeof kPng) == 0) {
    auto src = std::make_unique<PngSource>(PngSource{bytes.data(), bytes.size(), 0, out.get(), {}});
    decodePng(*src, limits);
  } else if (bytes.size() >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff) {
    decodeJpeg(bytes, *out, limits);
  } else {
    return {nullptr, "not a PNG or JPEG picture"};
  }
  if (!out->error.empty()) return {nullptr, std::move(out->error)};
  if (out->width <= 0 || out->height <= 0) return {nullptr, "the picture is empty"};
  return {std::make_shared<const Texture>(out->width, out->height, std::move(out->rgba)), {}};
}

}  // namespace citybus
