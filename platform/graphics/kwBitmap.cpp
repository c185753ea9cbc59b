/*
 * Implements Bitmap as a thin owner of a QImage held in Impl. A bitmap can be created blank,
 * wrapped over a caller's buffer, converted or copied, and formats are mapped to and from Qt by
 * ToQImageFormat and FromQImageFormat. BitmapAccess is the one way this code reaches Bitmap's
 * private constructor. ArgbPixelLock either points straight into an Argb32 bitmap or works on a
 * converted copy, which its destructor writes back into the bitmap's own bytes.
 */
#include "platform/graphics/kwBitmap.h"

#include <cstring>

#include "platform/graphics/kwGraphicsError.h"
#include "platform/graphics/kwQtPrivate.h"

namespace kw::platform {

// Friend of Bitmap, so free functions here can build one from a QImage.
struct BitmapAccess {
  static Bitmap Make(QImage AImage) {
    auto impl = std::make_unique<Bitmap::Impl>();
    impl->Image = std::move(AImage);
    return Bitmap(std::move(impl));
  }
};

Bitmap BitmapFromQImage(QImage AImage) { return BitmapAccess::Make(std::move(AImage)); }

// Each enum value maps to the Qt format with the same byte layout; an out-of-range value gives
// Format_Invalid.
QImage::Format ToQImageFormat(PixelFormat AFormat) {
  switch (AFormat) {
    case PixelFormat::Indexed1: return QImage::Format_Mono;
    case PixelFormat::Indexed8: return QImage::Format_Indexed8;
    case PixelFormat::Rgb24: return QImage::Format_BGR888;
    case PixelFormat::Rgb32: return QImage::Format_RGB32;
    case PixelFormat::Argb32: return QImage::Format_ARGB32;
    case PixelFormat::PArgb32: return QImage::Format_ARGB32_Premultiplied;
  }
  return QImage::Format_Invalid;
}

// Formats with no PixelFormat counterpart report PArgb32 and set *AOk to false; AOk may be null.
PixelFormat FromQImageFormat(QImage::Format AFormat, bool* AOk) {
  if (AOk) *AOk = true;
  switch (AFormat) {
    case QImage::Format_Mono: return PixelFormat::Indexed1;
    case QImage::Format_Indexed8: return PixelFormat::Indexed8;
    case QImage::Format_BGR888: return PixelFormat::Rgb24;
    case QImage::Format_RGB32: return PixelFormat::Rgb32;
    case QImage::Format_ARGB32: return PixelFormat::Argb32;
    case QImage::Format_ARGB32_Premultiplied: return PixelFormat::PArgb32;
    default:
      if (AOk) *AOk = false;
      return PixelFormat::PArgb32;
  }
}

int BitsPerPixel(PixelFormat AFormat) {
  switch (AFormat) {
    case PixelFormat::Indexed1: return 1;
    case PixelFormat::Indexed8: return 8;
    case PixelFormat::Rgb24: return 24;
    // Rgb32, Argb32 and PArgb32.
    default: return 32;
  }
}
bool IsIndexed(PixelFormat AFormat) { return AFormat == PixelFormat::Indexed1 || AFormat == PixelFormat::Indexed8; }
bool HasAlpha(PixelFormat AFormat) { return AFormat == PixelFormat::Argb32 || AFormat == PixelFormat::PArgb32; }

Bitmap::Bitmap() = default;
Bitmap::Bitmap(std::unique_ptr<Impl> AImpl) : FImpl(std::move(AImpl)) {}
Bitmap::~Bitmap() = default;
Bitmap::Bitmap(Bitmap&&) noexcept = default;
Bitmap& Bitmap::operator=(Bitmap&&) noexcept = default;

Bitmap Bitmap::Create(int AWidth, int AHeight, PixelFormat AFormat) {
  CheckImageSize(AWidth, AHeight, "Bitmap");
  QImage image(AWidth, AHeight, ToQImageFormat(AFormat));
  if (image.isNull()) throw GraphicsError("Bitmap: out of memory");
  // Index 0 is black and index 1 is white; Indexed8 gets a 256-step gray ramp.
  if (AFormat == PixelFormat::Indexed1) image.setColorTable({0xFF000000u, 0xFFFFFFFFu});
  if (AFormat == PixelFormat::Indexed8) {
    QList<QRgb> gray(256);
    for (int i = 0; i < 256; ++i) gray[i] = qRgb(i, i, i);
    image.setColorTable(gray);
  }
  // Zeroing makes every pixel index 0 or transparent black, row padding included.
  std::memset(image.bits(), 0, size_t(image.sizeInBytes()));
  return BitmapAccess::Make(std::move(image));
}

Bitmap Bitmap::Wrap(void* AData, int AWidth, int AHeight, int AStride, PixelFormat AFormat,
                    std::span<const Argb> APalette) {
  CheckImageSize(AWidth, AHeight, "Bitmap");
  if (!AData) throw GraphicsError("Bitmap: no pixel buffer");
  // Bytes a row needs, rounded up: a width of 10 gives 2 bytes at Indexed1 and 30 at Rgb24.
  int64_t rowBytes = (int64_t(AWidth) * BitsPerPixel(AFormat) + 7) / 8;
  if (AStride < rowBytes) throw GraphicsError("Bitmap: stride shorter than a row");
  if (BitsPerPixel(AFormat) == 32 && AStride % 4 != 0) throw GraphicsError("Bitmap: stride not a multiple of 4");
  if (IsIndexed(AFormat) && APalette.empty()) throw GraphicsError("Bitmap: indexed format without a palette");
  // The QImage refers to AData without copying it, so the buffer's lifetime bounds the bitmap's.
  QImage image(static_cast<uchar*>(AData), AWidth, AHeight, AStride, ToQImageFormat(AFormat));
  if (image.isNull()) throw GraphicsError("Bitmap: cannot wrap the buffer");
  if (!APalette.empty()) image.setColorTable(QList<QRgb>(APalette.begin(), APalette.end()));
  return BitmapAccess::Make(std::move(image));
}

bool Bitmap::IsNull() const { return !FImpl || FImpl->Image.isNull(); }
int Bitmap::Width() const { return FImpl ? FImpl->Image.width() : 0; }
int Bitmap::Height() const { return FImpl ? FImpl->Image.height() : 0; }
int Bitmap::Stride() const { return FImpl ? int(FImpl->Image.bytesPerLine()) : 0; }
PixelFormat Bitmap::Format() const { return FImpl ? FromQImageFormat(FImpl->Image.format()) : PixelFormat::PArgb32; }

// bits() on a non-const QImage would detach a wrapped buffer into a copy when
// the image is shared; constBits() plus a cast writes through to the caller's
// memory, which is what a bitmap over a caller's buffer promises.
uint8_t* Bitmap::ScanLine(int AY) { return const_cast<uint8_t*>(FImpl->Image.constScanLine(AY)); }
// Neither overload checks FImpl or AY, so both need a non-null bitmap and a row in range.
const uint8_t* Bitmap::ScanLine(int AY) const { return FImpl->Image.constScanLine(AY); }

std::vector<Argb> Bitmap::Palette() const {
  if (!FImpl) return {};
  auto table = FImpl->Image.colorTable();
  return std::vector<Argb>(table.begin(), table.end());
}

void Bitmap::SetPalette(std::span<const Argb> APalette) {
  FImpl->Image.setColorTable(QList<QRgb>(APalette.begin(), APalette.end()));
}

Argb Bitmap::GetPixel(int AX, int AY) const {
  // A null bitmap or an out-of-range point gives 0 instead of failing.
  if (IsNull() || AX < 0 || AY < 0 || AX >= Width() || AY >= Height()) return 0;
  return FImpl->Image.pixelColor(AX, AY).rgba();  // un-premultiplied
}

void Bitmap::SetPixel(int AX, int AY, Argb AColor) {
  if (IsNull() || AX < 0 || AY < 0 || AX >= Width() || AY >= Height()) return;
  QImage& image = FImpl->Image;
  if (IsIndexed(Format())) {
    auto table = image.colorTable();
    // Only an exact palette entry is used; any other colour writes index 0, as Fill does.
    int index = int(table.indexOf(AColor));
    image.setPixel(AX, AY, uint(index < 0 ? 0 : index));
  } else {
    image.setPixelColor(AX, AY, QColor::fromRgba(AColor));
  }
}

void Bitmap::Fill(Argb AColor) {
  if (IsNull()) return;
  QImage& image = FImpl->Image;
  if (IsIndexed(Format())) {
    int index = int(image.colorTable().indexOf(AColor));
    image.fill(uint(index < 0 ? 0 : index));
  } else {
    image.fill(QColor::fromRgba(AColor));
  }
}

Bitmap Bitmap::Clone() const {
  // A null bitmap clones to a null bitmap rather than throwing.
  if (IsNull()) return Bitmap();
  QImage copy = FImpl->Image.copy();
  if (copy.isNull()) throw GraphicsError("Bitmap: out of memory");
  return BitmapAccess::Make(std::move(copy));
}

Bitmap Bitmap::ConvertTo(PixelFormat AFormat) const {
  if (IsNull()) return Bitmap();
  QImage converted = FImpl->Image.convertToFormat(ToQImageFormat(AFormat));
  if (converted.isNull()) throw GraphicsError("Bitmap: conversion failed");
  // convertToFormat returns a shallow copy when the format is unchanged.
  if (converted.constBits() == FImpl->Image.constBits()) converted = converted.copy();
  return BitmapAccess::Make(std::move(converted));
}

Bitmap Bitmap::Copy(const Rect& ARect) const {
  if (IsNull()) return Bitmap();
  // An empty rectangle throws; parts of ARect beyond the bitmap come back as zero pixels.
  CheckImageSize(ARect.Width, ARect.Height, "Bitmap copy");
  QImage copy = FImpl->Image.copy(ARect.X, ARect.Y, ARect.Width, ARect.Height);
  if (copy.isNull()) throw GraphicsError("Bitmap: out of memory");
  return BitmapAccess::Make(std::move(copy));
}

// Locks the whole bitmap.
ArgbPixelLock::ArgbPixelLock(Bitmap& ABitmap, LockMode AMode)
    : ArgbPixelLock(ABitmap, Rect{0, 0, ABitmap.Width(), ABitmap.Height()}, AMode) {}

ArgbPixelLock::ArgbPixelLock(Bitmap& ABitmap, const Rect& ARect, LockMode AMode)
    : FBitmap(ABitmap), FRect(ARect), FMode(AMode) {
  if (ABitmap.IsNull()) throw GraphicsError("Lock: null bitmap");
  // The rectangle must be non-empty and lie inside the bitmap, with Right and Bottom compared
  // against Width and Height.
  if (ARect.X < 0 || ARect.Y < 0 || ARect.Width <= 0 || ARect.Height <= 0 ||
      ARect.Right() > ABitmap.Width() || ARect.Bottom() > ABitmap.Height())
    throw GraphicsError("Lock: rectangle outside the bitmap");
  // Argb32 is locked in place: FScan0 is the rectangle's first pixel and rows keep the bitmap's
  // stride. Writes therefore land at once, even in Read mode.
  if (ABitmap.Format() == PixelFormat::Argb32) {
    FStride = ABitmap.Stride();
    FScan0 = ABitmap.ScanLine(ARect.Y) + int64_t(ARect.X) * 4;
    return;
  }
  // Other formats copy and convert the rectangle, so FScan0 starts at the copy's row 0 and Stride
  // is the copy's.
  QImage part = ABitmap.GetImpl().Image.copy(ARect.X, ARect.Y, ARect.Width, ARect.Height)
                    .convertToFormat(QImage::Format_ARGB32);
  if (part.isNull()) throw GraphicsError("Lock: out of memory");
  FTemp = std::make_unique<Bitmap>(BitmapFromQImage(std::move(part)));
  FStride = FTemp->Stride();
  FScan0 = FTemp->ScanLine(0);
}

ArgbPixelLock::~ArgbPixelLock() {
  // In-place locks and Read locks have nothing to write back.
  if (!FTemp || FMode == LockMode::Read) return;
  QImage& target = FBitmap.GetImpl().Image;
  // Passing the target's colour table maps the edited colours onto the target's own palette for
  // indexed targets.
  QImage back = FTemp->GetImpl().Image.convertToFormat(target.format(), target.colorTable());
  int bytes = (FRect.Width * target.depth() + 7) / 8;
  // Depth 1 (Indexed1) cannot be copied by bytes when X is not on a byte boundary, so pixels are
  // set one at a time.
  if (target.depth() % 8 != 0) {
    for (int y = 0; y < FRect.Height; ++y)
      for (int x = 0; x < FRect.Width; ++x) target.setPixel(FRect.X + x, FRect.Y + y, back.pixelIndex(x, y));
    return;
  }
  // Byte offset of column X: for Rgb24 at X = 5 it is 15, and a width of 10 copies 30 bytes per
  // row.
  int offset = FRect.X * target.depth() / 8;
  for (int y = 0; y < FRect.Height; ++y)
    std::memcpy(const_cast<uchar*>(target.constScanLine(FRect.Y + y)) + offset, back.constScanLine(y), size_t(bytes));
}

}  // namespace kw::platform
