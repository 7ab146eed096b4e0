/*
 * Turns a picture of palette indexes into a PNG held in a string. EncodePng expands the indexes to
 * RGBA bytes and makes the row pointers, WriteRows drives libpng over them, and AppendBytes
 * collects the output. A failure in libpng comes back as false and leaves EncodePng as an Error.
 */
#include "bluray/png_picture.h"

#include <png.h>

#include <vector>

#include "job/errors.h"

namespace quilldeck::bluray {

namespace {

void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), length);
}

// The bytes are already in the string. Passing null instead would make libpng flush its io pointer
// as a FILE.
void NoFlush(png_structp) {}

// libpng reports a failure by a long jump back into the function that set it up; nothing in that
// function may need a destructor, so the rows are made by the caller.
bool WriteRows(std::string& out, int width, int height, std::vector<png_bytep>& rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // setjmp gives 0 when called directly and non-zero when libpng jumps back, so later failures are
  // cleaned up here too.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, AppendBytes, NoFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::string EncodePng(const IndexedObject& object, const Palette& palette) {
  std::vector<uint8_t> rgba(object.Pixels.size() * 4);
  for (size_t i = 0; i < object.Pixels.size(); ++i) {
    // Alpha is in the top byte but comes last in the PNG: 0x80FF2010 becomes FF 20 10 80.
    const uint32_t argb = palette.Argb[object.Pixels[i]];
    rgba[4 * i + 0] = static_cast<uint8_t>(argb >> 16);
    rgba[4 * i + 1] = static_cast<uint8_t>(argb >> 8);
    rgba[4 * i + 2] = static_cast<uint8_t>(argb);
    rgba[4 * i + 3] = static_cast<uint8_t>(argb >> 24);
  }
  std::vector<png_bytep> rows(static_cast<size_t>(object.Height));
  // The rows point into rgba, which must stay alive and unresized until WriteRows returns.
  for (int y = 0; y < object.Height; ++y) rows[y] = rgba.data() + static_cast<size_t>(y) * object.Width * 4;
  std::string out;
  if (!WriteRows(out, object.Width, object.Height, rows)) throw Error("libpng could not write a picture");
  return out;
}

}  // namespace quilldeck::bluray
