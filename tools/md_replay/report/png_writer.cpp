// libpng reports failures by longjmp; this file keeps that C contract in one
// function with no C++ objects alive across it.
#include "report/png_writer.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace qm_tools {
namespace {

// 0 on success, otherwise an errno value (or EIO for a libpng failure).
int write_png_file(FILE* file, int width, int height, int channels, const uint8_t* pixels) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return ENOMEM;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return EIO;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
               channels == 1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const size_t stride = size_t(width) * size_t(channels);
  for (int y = 0; y < height; ++y) png_write_row(png, pixels + size_t(y) * stride);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return 0;
}

}  // namespace

bool write_png(const std::string& path, int width, int height, int channels, const uint8_t* pixels,
               std::string* error) {
  if (width < 1 || height < 1 || (channels != 1 && channels != 3)) {
    *error = "nothing to write: empty image";
    return false;
  }
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    *error = std::string("cannot write: ") + std::strerror(errno);
    return false;
  }
  int err = write_png_file(file, width, height, channels, pixels);
  if (std::fclose(file) != 0 && err == 0) err = errno ? errno : EIO;
  if (err) *error = std::string("cannot write: ") + std::strerror(err);
  return err == 0;
}

}  // namespace qm_tools
