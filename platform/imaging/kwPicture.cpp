/*
 * Loads a picture from memory or a file: the format is guessed from the leading bytes, the
 * original bytes are kept, and the pixels are decoded, JPEG through JpegDecoder, which also yields
 * the gray, CMYK and YCCK flags, everything else through QImage, normalised to a few formats.
 * Width and height are taken from the decoded bitmap, so they stay 0 for an undecodable TIFF.
 * Encoding back to JPEG reuses the kept bytes when the source was JPEG and no quality is asked.
 */
#include "platform/imaging/kwPicture.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/graphics/kwGraphicsError.h"
#include "platform/graphics/kwQtPrivate.h"
#include "platform/imaging/kwImageEncoders.h"
#include "platform/imaging/kwJpegDecoder.h"

namespace kw::platform {

namespace {

// Only signatures are checked; the guess picks the decoder path and the TIFF fallback, while Qt
// still decides whether non-JPEG data decode.
PictureFormat Sniff(const uint8_t* D, size_t N) {
  if (N >= 3 && D[0] == 0xFF && D[1] == 0xD8 && D[2] == 0xFF) return PictureFormat::Jpeg;
  if (N >= 8 && std::memcmp(D, "\x89PNG\r\n\x1a\n", 8) == 0) return PictureFormat::Png;
  if (N >= 2 && D[0] == 'B' && D[1] == 'M') return PictureFormat::Bmp;
  if (N >= 4 && std::memcmp(D, "GIF8", 4) == 0) return PictureFormat::Gif;
  if (N >= 4 && (std::memcmp(D, "II*\0", 4) == 0 || std::memcmp(D, "MM\0*", 4) == 0)) return PictureFormat::Tiff;
  return PictureFormat::Unknown;
}

Bitmap DecodeJpegPicture(const uint8_t* AData, size_t ASize, uint32_t& AFlags) {
  JpegDecoder decoder(AData, ASize);
  if (!decoder.Start()) throw GraphicsError("Picture: " + decoder.Error());
  const JpegHeaderInfo& header = decoder.Header();
  if (header.Components == 1) AFlags |= PictureFlagGray;
  // Transform 2 in the Adobe segment marks YCCK; any other four-component frame, with or without
  // the segment, is flagged CMYK.
  if (header.Components == 4) AFlags |= header.AdobeTransform == 2 ? PictureFlagYcck : PictureFlagCmyk;
  int w = decoder.Width(), h = decoder.Height(), c = decoder.Components();
  std::vector<uint8_t> row(size_t(w) * size_t(c));
  Bitmap bitmap = Bitmap::Create(w, h, c == 1 ? PixelFormat::Indexed8 : PixelFormat::Rgb24);
  for (int y = 0; y < h; ++y) {
    // A row that cannot be decoded is zero-filled so the bitmap keeps its full height; zeros come
    // out black for gray and RGB but white for CMYK.
    if (decoder.ReadRows(row.data(), int(row.size()), 1) != 1) std::fill(row.begin(), row.end(), 0);
    uint8_t* out = bitmap.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = row.data() + size_t(x) * size_t(c);
      if (c == 1) {
        out[x] = p[0];
      } else if (c == 3) {
        out[3 * x] = p[2];
        out[3 * x + 1] = p[1];
        out[3 * x + 2] = p[0];
      } else {
        // Each channel is 255 minus its ink plus black, clamped: C=0, M=100, Y=200, K=50 gives
        // blue 5, green 105, red 205.
        int k = c >= 4 ? p[3] : 0;
        out[3 * x] = uint8_t(255 - std::min(255, p[2] + k));
        out[3 * x + 1] = uint8_t(255 - std::min(255, p[1] + k));
        out[3 * x + 2] = uint8_t(255 - std::min(255, p[0] + k));
      }
    }
  }
  return bitmap;
}

}  // namespace

Picture::Picture(Picture&&) noexcept = default;
Picture& Picture::operator=(Picture&&) noexcept = default;
Picture::~Picture() = default;

Picture Picture::Load(const uint8_t* AData, size_t ASize) {
  if (!AData || ASize == 0) throw GraphicsError("Picture: no data");
  Picture picture;
  picture.FFormat = Sniff(AData, ASize);
  // The bytes are kept whatever the format so EncodedBytes and EncodeJpeg can return them
  // unchanged.
  picture.FBytes.assign(AData, AData + ASize);
  if (picture.FFormat == PictureFormat::Jpeg) {
    picture.FPixels = DecodeJpegPicture(AData, ASize, picture.FFlags);
  } else {
    QImage image;
    // loadFromData takes an int size, so larger data are rejected before the cast.
    if (ASize > size_t(INT32_MAX) || !image.loadFromData(AData, int(ASize))) {
      if (picture.FFormat == PictureFormat::Tiff) return picture;
      throw GraphicsError("Picture: the data cannot be decoded");
    }
    CheckImageSize(image.width(), image.height(), "Picture");
    switch (image.format()) {
      case QImage::Format_Mono:
      case QImage::Format_Indexed8:
      case QImage::Format_ARGB32:
        break;
      // MonoLSB holds bits least-significant first; converting keeps one-bit pictures in the
      // most-significant-first layout.
      case QImage::Format_MonoLSB:
        image = image.convertToFormat(QImage::Format_Mono);
        break;
      case QImage::Format_RGB32:
      case QImage::Format_RGB888:
        // BGR888 matches the blue-green-red byte order the JPEG path writes.
        image = image.convertToFormat(QImage::Format_BGR888);
        break;
      default:
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_BGR888);
        break;
    }
    picture.FPixels = BitmapFromQImage(image);
  }
  picture.FWidth = picture.FPixels.Width();
  picture.FHeight = picture.FPixels.Height();
  return picture;
}

Picture Picture::LoadFile(const std::string& APath) {
  std::ifstream in(APath, std::ios::binary);
  if (!in) throw GraphicsError("Picture: cannot open " + APath);
  // An empty file gives empty data, which Load rejects as no data.
  std::vector<uint8_t> data(std::istreambuf_iterator<char>(in), {});
  return Load(data.data(), data.size());
}

bool Picture::PaletteIsGray() const {
  auto palette = Palette();
  // An empty palette, as for RGB or null pixels, counts as not gray.
  if (palette.empty()) return false;
  for (Argb c : palette)
    if (RedOf(c) != GreenOf(c) || GreenOf(c) != BlueOf(c)) return false;
  return true;
}

std::vector<uint8_t> Picture::EncodeJpeg(std::optional<int> AQuality) const {
  // With a quality given, even a JPEG picture is re-encoded from its decoded pixels, so a CMYK
  // JPEG loses its four components.
  if (!AQuality && FFormat == PictureFormat::Jpeg) return FBytes;
  if (FPixels.IsNull()) throw GraphicsError("Picture: no pixels to encode");
  return kw::platform::EncodeJpeg(FPixels, AQuality.value_or(75));
}

std::vector<uint8_t> Picture::EncodeBmp() const {
  if (FPixels.IsNull()) throw GraphicsError("Picture: no pixels to encode");
  return kw::platform::EncodeBmp(FPixels);
}

}  // namespace kw::platform
