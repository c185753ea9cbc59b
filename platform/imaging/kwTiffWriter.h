#pragma once
// A multi-page TIFF file built page by page with libtiff (LZW compression,
// 8-bit RGB, or RGBA when a page has transparent pixels).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kw::platform {

class Bitmap;

class TiffWriter {
public:
  TiffWriter();
  ~TiffWriter();
  TiffWriter(const TiffWriter&) = delete;
  TiffWriter& operator=(const TiffWriter&) = delete;

  // Appends ABitmap as the next page; ADpi is recorded as its resolution.
  // Throws GraphicsError when libtiff fails.
  void AddPage(const Bitmap& ABitmap, double ADpi = 96);
  int PageCount() const;
  // Ends the file and returns its bytes (empty when no page was added).
  std::vector<uint8_t> Finish();
  // Finish, then write the file; false when it cannot be written.
  bool SaveToFile(const std::string& APath);

  struct Impl;

private:
  std::unique_ptr<Impl> FImpl;
};

}  // namespace kw::platform
