#pragma once
// Writing a 32-bit bitmap straight to a PNG file, row by row: no converted
// copy of the image and no encoded copy in memory, for large page bitmaps.
#include <string>

namespace kw::platform {

class Bitmap;

// An 8-bit RGB PNG of a 32-bit bitmap (Rgb32, Argb32 or PArgb32; alpha is
// dropped after un-premultiplying, as a conversion to Rgb32 does). Other
// formats are written through EncodePng. False when the file cannot be written.
bool WritePngFile(const Bitmap& ABitmap, const std::string& APath);

}  // namespace kw::platform
