/*
 * Encodes bitmaps to PNG through Qt's image writer into a memory buffer, and to BMP by hand: a
 * 14-byte file header, a 40-byte info header, a palette for 1- and 8-bit images, then rows from
 * bottom to top, each padded to four bytes. Put16 and Put32 append little-endian values, as BMP
 * requires. WriteFileBytes stores either result on disk.
 */
#include <cstring>
#include <fstream>

#include <QBuffer>
#include <QImageWriter>

#include "platform/graphics/kwBitmap.h"
#include "platform/graphics/kwGraphicsError.h"
#include "platform/graphics/kwQtPrivate.h"
#include "platform/imaging/kwImageEncoders.h"

namespace kw::platform {

std::vector<uint8_t> EncodePng(const Bitmap& ABitmap) {
  if (ABitmap.IsNull()) throw GraphicsError("PNG encoder: null bitmap");
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  if (!writer.write(ABitmap.GetImpl().Image))
    throw GraphicsError("PNG encoder: " + writer.errorString().toStdString());
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

namespace {
void Put16(std::vector<uint8_t>& D, uint32_t V) {
  D.push_back(uint8_t(V));
  D.push_back(uint8_t(V >> 8));
}
void Put32(std::vector<uint8_t>& D, uint32_t V) {
  Put16(D, V & 0xFFFF);
  Put16(D, V >> 16);
}
}  // namespace

std::vector<uint8_t> EncodeBmp(const Bitmap& ABitmap) {
  if (ABitmap.IsNull()) throw GraphicsError("BMP encoder: null bitmap");
  PixelFormat format = ABitmap.Format();
  // Indexed1 and Indexed8 keep their indices with a palette; formats with alpha are written as
  // 32-bit, the rest as 24-bit.
  int bits = format == PixelFormat::Indexed1 ? 1 : format == PixelFormat::Indexed8 ? 8 : HasAlpha(format) ? 32 : 24;
  QImage image = ABitmap.GetImpl().Image;
  if (bits == 24) image = image.convertToFormat(QImage::Format_BGR888);
  if (bits == 32) image = image.convertToFormat(QImage::Format_ARGB32);
  std::vector<uint32_t> palette;
  if (bits <= 8) {
    auto table = image.colorTable();
    palette.assign(table.begin(), table.end());
    // The palette is padded with zeros to the full 2 or 256 entries the bit depth allows.
    palette.resize(size_t(1) << bits, 0);
  }
  int width = image.width(), height = image.height();
  // rowBytes rounds the bits up to whole bytes and stride rounds that to four: 10 pixels at 1 bit
  // give 2 and 4, at 24 bits 30 and 32.
  uint32_t rowBytes = uint32_t((int64_t(width) * bits + 7) / 8);
  uint32_t stride = (rowBytes + 3) & ~3u;
  uint32_t dataOffset = 14 + 40 + uint32_t(palette.size()) * 4;
  uint64_t fileSize = dataOffset + uint64_t(stride) * uint32_t(height);
  // The BMP size field is 32-bit, so anything larger cannot be described.
  if (fileSize > UINT32_MAX) throw GraphicsError("BMP encoder: image too large");
  std::vector<uint8_t> out;
  out.reserve(size_t(fileSize));
  out.push_back('B');
  out.push_back('M');
  Put32(out, uint32_t(fileSize));
  Put32(out, 0);
  Put32(out, dataOffset);
  Put32(out, 40);
  Put32(out, uint32_t(width));
  Put32(out, uint32_t(height));  // positive: bottom-up rows
  Put16(out, 1);
  Put16(out, uint32_t(bits));
  Put32(out, 0);  // BI_RGB
  Put32(out, stride * uint32_t(height));
  // 3780 pixels per metre is about 96 per inch.
  Put32(out, 3780);  // 96 dpi in pixels per metre
  Put32(out, 3780);
  Put32(out, uint32_t(palette.size()));
  Put32(out, 0);
  // Qt's 0xAARRGGBB written little-endian gives blue, green, red, alpha; the alpha is masked to
  // the zero reserved byte.
  for (uint32_t c : palette) Put32(out, c & 0x00FFFFFFu);  // blue, green, red, 0
  for (int y = height - 1; y >= 0; --y) {
    const uint8_t* row = image.constScanLine(y);
    // Only rowBytes are copied, leaving out Qt's own line padding, and zeros are appended up to
    // the stride.
    out.insert(out.end(), row, row + rowBytes);
    out.resize(out.size() + (stride - rowBytes), 0);
  }
  return out;
}

bool WriteFileBytes(const std::string& APath, const std::vector<uint8_t>& ABytes) {
  std::ofstream out(APath, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(ABytes.data()), std::streamsize(ABytes.size()));
  // False when the open failed or the write left the stream in a failed state.
  return bool(out);
}

}  // namespace kw::platform
