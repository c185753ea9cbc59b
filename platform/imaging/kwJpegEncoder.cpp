/*
 * Compresses 8-bit gray, RGB or CMYK rows to JPEG bytes in memory with libjpeg, and encodes a
 * Bitmap by first converting it through Qt to Grayscale8 or RGB888. EncodeJpegPixels checks the
 * size and component count, then runs Compress, whose libjpeg errors long-jump back through the
 * shared JpegErrorManager. The output buffer comes from libjpeg's memory destination and is copied
 * into a vector and freed whatever the outcome.
 */
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include "platform/graphics/kwBitmap.h"
#include "platform/graphics/kwGraphicsError.h"
#include "platform/graphics/kwQtPrivate.h"
#include "platform/imaging/kwImageEncoders.h"

#include "platform/imaging/kwJpegErrorManager.h"

namespace kw::platform {

namespace {

// Runs the compression; returns false with AMessage set on a libjpeg error.
// No C++ objects live in this frame across setjmp.
bool Compress(const uint8_t* APixels, int AStride, int AWidth, int AHeight, int AComponents, int AQuality,
              unsigned char** AOut, unsigned long* AOutSize, char* AMessage) {
  jpeg_compress_struct info;
  JpegErrorManager errors;
  info.err = jpeg_std_error(&errors.Base);
  errors.Base.error_exit = OnJpegError;
  // A fatal libjpeg error returns here a second time with a nonzero value; the message is copied
  // out before the struct is destroyed so the caller can report it.
  if (setjmp(errors.Jump)) {
    std::memcpy(AMessage, errors.Message, JMSG_LENGTH_MAX);
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, AOut, AOutSize);
  info.image_width = JDIMENSION(AWidth);
  info.image_height = JDIMENSION(AHeight);
  info.input_components = AComponents;
  // The colour space must be set before jpeg_set_defaults, which picks its defaults from it; any
  // count other than 1 or 3 is taken as CMYK.
  info.in_color_space = AComponents == 1 ? JCS_GRAYSCALE : AComponents == 3 ? JCS_RGB : JCS_CMYK;
  jpeg_set_defaults(&info);
  // Out-of-range qualities are clamped, e.g. 0 becomes 1 and 150 becomes 100.
  jpeg_set_quality(&info, AQuality < 1 ? 1 : AQuality > 100 ? 100 : AQuality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    // Rows are AStride bytes apart, so padded source lines work; libjpeg's row type is non-const
    // but the rows are only read.
    JSAMPROW row = const_cast<JSAMPROW>(APixels + ptrdiff_t(info.next_scanline) * AStride);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

}  // namespace

std::vector<uint8_t> EncodeJpegPixels(const uint8_t* APixels, int AStride, int AWidth, int AHeight, int AComponents,
                                      int AQuality) {
  CheckImageSize(AWidth, AHeight, "JPEG encoder");
  // libjpeg refuses dimensions above 65500, so the limit is checked here with a clear message.
  if (AWidth > 65500 || AHeight > 65500) throw GraphicsError("JPEG encoder: image too large for JPEG");
  if (AComponents != 1 && AComponents != 3 && AComponents != 4) throw GraphicsError("JPEG encoder: 1, 3 or 4 components");
  unsigned char* out = nullptr;
  unsigned long size = 0;
  char message[JMSG_LENGTH_MAX] = {};
  bool ok = Compress(APixels, AStride, AWidth, AHeight, AComponents, AQuality, &out, &size, message);
  std::vector<uint8_t> result;
  if (ok && out) result.assign(out, out + size);
  // jpeg_mem_dest hands back a malloc'd buffer (or none if the error came first), so it is freed
  // on success and failure alike, and only after its bytes are copied.
  std::free(out);
  if (!ok) throw GraphicsError(std::string("JPEG encoder: ") + message);
  return result;
}

std::vector<uint8_t> EncodeJpeg(const Bitmap& ABitmap, int AQuality, bool AGray) {
  if (ABitmap.IsNull()) throw GraphicsError("JPEG encoder: null bitmap");
  // Qt pads each line to four bytes, so bytesPerLine is passed as the stride: a 5-pixel RGB888 row
  // is 15 bytes of pixels in a 16-byte line.
  QImage image = ABitmap.GetImpl().Image.convertToFormat(AGray ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
  if (image.isNull()) throw GraphicsError("JPEG encoder: conversion failed");
  return EncodeJpegPixels(image.constBits(), int(image.bytesPerLine()), image.width(), image.height(), AGray ? 1 : 3,
                          AQuality);
}

}  // namespace kw::platform
