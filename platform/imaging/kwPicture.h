#pragma once
// A picture loaded from an image file (JPEG, PNG, BMP, GIF, TIFF): its
// format, pixels, palette and flags, and its encoded bytes. Used to turn a
// user's picture into a PDF image.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/kwBitmap.h"

namespace kw::platform {

enum class PictureFormat { Unknown, Jpeg, Png, Bmp, Gif, Tiff };

// Image flags, with the values of the original imaging layer.
enum PictureFlags : uint32_t {
  PictureFlagCmyk = 0x20,
  PictureFlagGray = 0x40,
  PictureFlagYcck = 0x100,
};

class Picture {
public:
  // Throws GraphicsError when the data are not a picture that can be decoded
  // (a TIFF picture that cannot be decoded loads with null pixels) or the
  // size is above kMaxImagePixels.
  static Picture Load(const uint8_t* AData, size_t ASize);
  static Picture LoadFile(const std::string& APath);

  Picture(Picture&&) noexcept;
  Picture& operator=(Picture&&) noexcept;
  ~Picture();

  PictureFormat Format() const { return FFormat; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  uint32_t Flags() const { return FFlags; }
  // True for a four-component (CMYK or YCCK) JPEG; its pixels are converted to RGB.
  bool IsCmyk() const { return (FFlags & (PictureFlagCmyk | PictureFlagYcck)) != 0; }
  // The decoded pixels: Indexed1 or Indexed8 with a palette (a gray JPEG is
  // Indexed8 with a gray palette), Rgb24, or Argb32.
  const Bitmap& Pixels() const { return FPixels; }
  std::vector<Argb> Palette() const { return FPixels.IsNull() ? std::vector<Argb>() : FPixels.Palette(); }
  // True when every palette entry is a gray (red = green = blue).
  bool PaletteIsGray() const;
  const std::vector<uint8_t>& EncodedBytes() const { return FBytes; }

  // JPEG bytes: without a quality a JPEG picture returns its own bytes and
  // any other picture is encoded at quality 75; with one it is re-encoded.
  std::vector<uint8_t> EncodeJpeg(std::optional<int> AQuality = std::nullopt) const;
  std::vector<uint8_t> EncodeBmp() const;

private:
  Picture() = default;
  PictureFormat FFormat = PictureFormat::Unknown;
  int FWidth = 0;
  int FHeight = 0;
  uint32_t FFlags = 0;
  Bitmap FPixels;
  std::vector<uint8_t> FBytes;
};

}  // namespace kw::platform
