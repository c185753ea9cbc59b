/*
 * Writes a PNG file straight from a 32-bit bitmap with libpng, converting one row at a time into a
 * single reusable RGB buffer; other formats are encoded in memory with EncodePng and written with
 * WriteFileBytes. libpng errors long-jump back into WriteRows, which then returns false, and
 * WritePngFile still destroys the libpng structures and closes the file.
 */
#include "platform/imaging/kwPngFileWriter.h"

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

#include <png.h>

#include <QRgb>

#include "platform/graphics/kwBitmap.h"
#include "platform/imaging/kwImageEncoders.h"

namespace kw::platform {

namespace {

// Fills ARow with the R G B bytes of a row of 0xAARRGGBB words.
void ToRgb(const uint32_t* APixels, int AWidth, bool APremultiplied, uint8_t* ARow) {
  for (int x = 0; x < AWidth; ++x, ARow += 3) {
    QRgb p = APixels[x];
    // Premultiplied colours are divided back by their alpha, so a half-transparent pixel's
    // channels are roughly doubled; opaque pixels are equal either way, so the call is skipped.
    if (APremultiplied && qAlpha(p) != 255) p = qUnpremultiply(p);
    ARow[0] = uint8_t(qRed(p)), ARow[1] = uint8_t(qGreen(p)), ARow[2] = uint8_t(qBlue(p));
  }
}

// libpng reports errors by a long jump back into WriteRows; nothing with a
// destructor is made between the setjmp and the jumps.
bool WriteRows(png_structp APng, png_infop AInfo, FILE* AFile, const Bitmap& ABitmap, bool APremultiplied,
               uint8_t* ARow) {
  // Reached again with a nonzero value when libpng raises an error in any later call in this
  // function.
  if (setjmp(png_jmpbuf(APng))) return false;
  const int width = ABitmap.Width(), height = ABitmap.Height();
  png_init_io(APng, AFile);
  // Eight bits per channel and RGB only: every pixel's alpha byte is dropped.
  png_set_IHDR(APng, AInfo, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(APng, AInfo);
  for (int y = 0; y < height; ++y) {
    ToRgb(reinterpret_cast<const uint32_t*>(ABitmap.ScanLine(y)), width, APremultiplied, ARow);
    png_write_row(APng, ARow);
  }
  png_write_end(APng, nullptr);
  return true;
}

}  // namespace

bool WritePngFile(const Bitmap& ABitmap, const std::string& APath) {
  if (ABitmap.IsNull()) return false;
  const PixelFormat format = ABitmap.Format();
  if (format != PixelFormat::Rgb32 && format != PixelFormat::Argb32 && format != PixelFormat::PArgb32)
    return WriteFileBytes(APath, EncodePng(ABitmap));
  // The unique_ptr closes the file on the early returns; the last line releases it and closes it
  // directly to see fclose's result.
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(APath.c_str(), "wb"), std::fclose);
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // The row buffer is made here, outside the setjmp frame, and lent to WriteRows.
  std::vector<uint8_t> row(size_t(ABitmap.Width()) * 3);
  bool ok = WriteRows(png, info, file.get(), ABitmap, format == PixelFormat::PArgb32, row.data());
  png_destroy_write_struct(&png, &info);
  // A failed close, such as a flush that cannot complete, also reports false.
  return std::fclose(file.release()) == 0 && ok;
}

}  // namespace kw::platform
