#pragma once
// Bitmaps: owned pixel buffers or views over a caller's buffer, with a stride,
// a pixel format and (for indexed formats) a palette.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/graphics/kwGeometry.h"

namespace kw::platform {

// Pixel formats, named by their bytes in memory, row by row, top row first.
enum class PixelFormat {
  Indexed1,  // 1 bit per pixel, most significant bit first, palette of 2
  Indexed8,  // 1 byte per pixel, palette of up to 256 (a gray palette makes an 8-bit gray image)
  Rgb24,     // 3 bytes per pixel: blue, green, red (a Windows device-independent bitmap row)
  Rgb32,     // 4 bytes per pixel: blue, green, red, unused (opaque)
  Argb32,    // 4 bytes per pixel: blue, green, red, alpha; not premultiplied
  PArgb32,   // as Argb32 with the colours premultiplied by alpha (the fast drawing target)
};

int BitsPerPixel(PixelFormat AFormat);
bool IsIndexed(PixelFormat AFormat);
bool HasAlpha(PixelFormat AFormat);

class Bitmap {
public:
  struct Impl;

  Bitmap();  // a null bitmap
  ~Bitmap();
  Bitmap(Bitmap&&) noexcept;
  Bitmap& operator=(Bitmap&&) noexcept;
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;

  // A new bitmap with every byte zero (transparent black, or palette entry 0).
  // Throws GraphicsError for an empty size or one above kMaxImagePixels.
  static Bitmap Create(int AWidth, int AHeight, PixelFormat AFormat);
  // A bitmap over the caller's buffer, which must outlive it (and every bitmap
  // or graphics made on it). AStride is the byte distance between rows (at
  // least a row's bytes, a multiple of 4 for the 32-bit formats). APalette is
  // required for indexed formats.
  static Bitmap Wrap(void* AData, int AWidth, int AHeight, int AStride, PixelFormat AFormat,
                     std::span<const Argb> APalette = {});

  bool IsNull() const;
  int Width() const;
  int Height() const;
  int Stride() const;
  PixelFormat Format() const;
  uint8_t* ScanLine(int AY);
  const uint8_t* ScanLine(int AY) const;

  std::vector<Argb> Palette() const;
  void SetPalette(std::span<const Argb> APalette);

  // One pixel as non-premultiplied ARGB (palette entries resolved); slow, for tests and probes.
  Argb GetPixel(int AX, int AY) const;
  void SetPixel(int AX, int AY, Argb AColor);
  // Sets every pixel (indexed formats: to AColor's palette index, or index 0 when absent).
  void Fill(Argb AColor);

  // A deep copy in the same or another format; ARect limits it to part of the bitmap.
  Bitmap Clone() const;
  Bitmap ConvertTo(PixelFormat AFormat) const;
  Bitmap Copy(const Rect& ARect) const;

  Impl& GetImpl() const { return *FImpl; }

private:
  explicit Bitmap(std::unique_ptr<Impl> AImpl);
  std::unique_ptr<Impl> FImpl;
  friend struct BitmapAccess;
};

enum class LockMode { Read, Write, ReadWrite };

// A lock of a bitmap's pixels as 32-bit non-premultiplied ARGB words
// (0xAARRGGBB; in memory blue, green, red, alpha). An Argb32 bitmap is
// locked in place; any other format is converted into a temporary buffer
// that is written back when the lock ends (unless the mode is Read).
class ArgbPixelLock {
public:
  ArgbPixelLock(Bitmap& ABitmap, LockMode AMode);
  ArgbPixelLock(Bitmap& ABitmap, const Rect& ARect, LockMode AMode);
  ~ArgbPixelLock();
  ArgbPixelLock(const ArgbPixelLock&) = delete;
  ArgbPixelLock& operator=(const ArgbPixelLock&) = delete;

  int Width() const { return FRect.Width; }
  int Height() const { return FRect.Height; }
  // Bytes between rows.
  int Stride() const { return FStride; }
  uint32_t* Row(int AY) { return reinterpret_cast<uint32_t*>(FScan0 + int64_t(AY) * FStride); }
  uint8_t* Scan0() { return FScan0; }

private:
  Bitmap& FBitmap;
  Rect FRect;
  LockMode FMode;
  uint8_t* FScan0 = nullptr;
  int FStride = 0;
  std::unique_ptr<Bitmap> FTemp;
};

}  // namespace kw::platform
