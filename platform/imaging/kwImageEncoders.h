#pragma once
// Encoding bitmaps and pixel rows as JPEG, PNG and BMP files in memory.
// Failures raise GraphicsError.
#include <cstdint>
#include <string>
#include <vector>

namespace kw::platform {

class Bitmap;

// Baseline JPEG of raw rows: 1 component (gray), 3 (red, green, blue) or 4
// (CMYK, stored as given, with an Adobe segment of transform 0). AQuality 1..100.
std::vector<uint8_t> EncodeJpegPixels(const uint8_t* APixels, int AStride, int AWidth, int AHeight, int AComponents,
                                      int AQuality = 75);
// Baseline RGB JPEG of a bitmap (alpha is dropped). AGray writes one gray component instead.
std::vector<uint8_t> EncodeJpeg(const Bitmap& ABitmap, int AQuality = 75, bool AGray = false);
// A standard PNG file (palette bitmaps keep their palette, alpha is kept).
std::vector<uint8_t> EncodePng(const Bitmap& ABitmap);
// A Windows BMP file: rows bottom-up, each padded to a multiple of 4 bytes;
// Indexed1 and Indexed8 with their palettes, Rgb24 and Rgb32 as 24-bit,
// Argb32 and PArgb32 as 32-bit with straight alpha.
std::vector<uint8_t> EncodeBmp(const Bitmap& ABitmap);

// Writes bytes to a file (replacing it); false on failure.
bool WriteFileBytes(const std::string& APath, const std::vector<uint8_t>& ABytes);

}  // namespace kw::platform
