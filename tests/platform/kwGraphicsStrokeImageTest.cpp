// Stroking with dashes, texture brushes under a transform, images drawn onto
// three points, bitmaps over a caller's buffer and pixel locks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/graphics/kwGraphics.h"
#include "platform/graphics/kwGraphicsError.h"
#include "platform/graphics/kwPath.h"
#include "tests/platform/kwPixelTestUtils.h"

using namespace kw::platform;
using namespace kw::platform::test;

namespace {

// A 2 x 2 bitmap: red, green on top; blue, white below.
Bitmap Quad() {
  // Argb32 keeps alpha separate from colour, so the four opaque colours read back unchanged.
  Bitmap q = Bitmap::Create(2, 2, PixelFormat::Argb32);
  q.SetPixel(0, 0, kRed);
  q.SetPixel(1, 0, kGreen);
  q.SetPixel(0, 1, kBlue);
  q.SetPixel(1, 1, kWhite);
  return q;
}

}  // namespace

TEST(GraphicsStroke, DashPatternInPenWidths) {
  Bitmap b = WhiteBitmap(24, 10);
  {
    Graphics g(b);
    g.SetPixelOffsetMode(PixelOffsetMode::HighQuality);
    Pen pen(kBlack, 2);
    pen.DashPattern = {2, 1};  // 4 pixels on, 2 off
    Path p;
    p.AddLine({0, 5}, {24, 5});
    g.DrawPath(pen, p);
  }
  // The pattern repeats every 6 pixels from x = 0, so x % 6 < 4 marks the dashes; with the
  // HighQuality offset, a pen of width 2 centred on y = 5 covers rows 4 and 5.
  EXPECT_TRUE(Matches(b, [](int x, int y) { return (y == 4 || y == 5) && x % 6 < 4; }, kBlack)) << Picture(b);
}

TEST(GraphicsStroke, SolidLineWidthAndCaps) {
  Bitmap b = WhiteBitmap(12, 8);
  {
    Graphics g(b);
    g.SetPixelOffsetMode(PixelOffsetMode::HighQuality);
    Pen pen(kBlack, 2);
    pen.StartCap = pen.EndCap = LineCap::Square;
    Path p;
    p.AddLine({3, 4}, {9, 4});
    g.DrawPath(pen, p);
  }
  // Square caps extend half the width beyond both ends: x in [2, 10).
  EXPECT_TRUE(Matches(b, [](int x, int y) { return (y == 3 || y == 4) && x >= 2 && x < 10; }, kBlack)) << Picture(b);
}

TEST(GraphicsBrush, TextureBrushUnderATransform) {
  Bitmap b = WhiteBitmap(12, 8);
  {
    Graphics g(b);
    // Nearest neighbour keeps texel edges sharp, so each device pixel shows exactly one texel.
    g.SetInterpolationMode(InterpolationMode::NearestNeighbor);
    // Each texel becomes 2 x 2 pixels, the pattern shifted right by 1 pixel.
    Brush brush = Brush::Texture(Quad(), Matrix::Scaling(2, 2) * Matrix::Translation(1, 0));
    Path p;
    p.AddRectangle({0, 0, 12, 8});
    g.FillPath(brush, p);
  }
  auto expected = [](int x, int y) {
    // Undoes the brush mapping: remove the 1-pixel shift, wrap into the 4-pixel tile, then halve
    // to find the texel. The added 4 keeps x = 0 from going negative: it lands in tile column 3,
    // which is texel 1, green.
    int tx = (((x - 1) % 4 + 4) % 4) / 2, ty = (y % 4) / 2;
    return tx == 0 ? (ty == 0 ? kRed : kBlue) : (ty == 0 ? kGreen : kWhite);
  };
  // ASSERT stops at the first mismatch, so one broken fill reports one pixel.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 12; ++x) ASSERT_EQ(b.GetPixel(x, y), expected(x, y)) << x << "," << y << Picture(b);
}

TEST(GraphicsImage, DrawnOntoThreePoints) {
  Bitmap b = WhiteBitmap(8, 8);
  {
    Graphics g(b);
    g.SetInterpolationMode(InterpolationMode::NearestNeighbor);
    // The points give where the image's top-left, top-right and bottom-left corners go: an upright
    // 4 x 4 square at 2,2, so each texel covers 2 x 2 pixels.
    const PointF upright[3] = {{2, 2}, {6, 2}, {2, 6}};
    g.DrawImage(Quad(), upright);
  }
  EXPECT_EQ(b.GetPixel(2, 2), kRed);
  EXPECT_EQ(b.GetPixel(3, 3), kRed);
  EXPECT_EQ(b.GetPixel(4, 2), kGreen);
  EXPECT_EQ(b.GetPixel(5, 3), kGreen);
  EXPECT_EQ(b.GetPixel(2, 4), kBlue);
  EXPECT_EQ(b.GetPixel(3, 5), kBlue);
  EXPECT_EQ(b.GetPixel(5, 5), kWhite);
  // The pixels just outside the square at 1,1 and 6,6 stay white.
  EXPECT_EQ(b.GetPixel(1, 1), kWhite);
  EXPECT_EQ(b.GetPixel(6, 6), kWhite);
}

TEST(GraphicsImage, RotatedOntoThreePointsWithSourceRectAndAlpha) {
  Bitmap b = WhiteBitmap(8, 8);
  {
    Graphics g(b);
    g.SetInterpolationMode(InterpolationMode::NearestNeighbor);
    // The source's x axis runs down the device, its y axis to the left.
    const PointF turned[3] = {{6, 2}, {6, 6}, {2, 2}};
    g.DrawImage(Quad(), turned);
  }
  // Red, the source origin, lands beside 6,2; green, one step along source x, lies below it; blue,
  // one step along source y, lies to its left.
  EXPECT_EQ(b.GetPixel(5, 3), kRed);
  EXPECT_EQ(b.GetPixel(5, 5), kGreen);
  EXPECT_EQ(b.GetPixel(3, 3), kBlue);
  EXPECT_EQ(b.GetPixel(3, 5), kWhite);

  Bitmap c = Bitmap::Create(4, 4, PixelFormat::PArgb32);  // transparent
  {
    Graphics g(c);
    g.SetInterpolationMode(InterpolationMode::NearestNeighbor);
    const PointF whole[3] = {{0, 0}, {4, 0}, {0, 4}};
    ImageAttributes half;
    half.AlphaScale = 0.5;
    // Source rectangle 1,0 sized 1 x 1 stretches one texel over the whole 4 x 4 target, and
    // AlphaScale halves its alpha.
    g.DrawImage(Quad(), whole, RectF{1, 0, 1, 1}, &half);  // the green texel only
  }
  Argb pixel = c.GetPixel(2, 2);
  // The tolerances allow for rounding in premultiplied storage; red stays 0 because green has
  // none.
  EXPECT_NEAR(AlphaOf(pixel), 128, 2);
  EXPECT_NEAR(GreenOf(pixel), 255, 3);
  EXPECT_EQ(RedOf(pixel), 0);
}

TEST(GraphicsImage, DrawnAtAnIntegerPosition) {
  Bitmap b = WhiteBitmap(5, 5);
  {
    Graphics g(b);
    // The integer overload places the image's top-left at 3,1 without scaling, so the quad fills
    // columns 3 and 4 and rows 1 and 2.
    g.DrawImage(Quad(), 3, 1);
  }
  EXPECT_EQ(b.GetPixel(3, 1), kRed);
  EXPECT_EQ(b.GetPixel(4, 2), kWhite);
  EXPECT_EQ(b.GetPixel(3, 2), kBlue);
  EXPECT_EQ(b.GetPixel(2, 1), kWhite);
}

TEST(Bitmaps, OverACallersBufferWithStrideAndPalette) {
  // 3 x 2 pixels of 8-bit indexed data, rows 4 bytes apart.
  std::vector<uint8_t> pixels = {0, 1, 2, 0xEE, 2, 1, 0, 0xEE};
  const Argb palette[3] = {kRed, kGreen, 0x00000000u};
  // Width 3, height 2 and stride 4 over the caller's bytes, with the palette giving each index its
  // colour.
  Bitmap indexed = Bitmap::Wrap(pixels.data(), 3, 2, 4, PixelFormat::Indexed8, palette);
  EXPECT_EQ(indexed.GetPixel(1, 0), kGreen);
  EXPECT_EQ(AlphaOf(indexed.GetPixel(2, 0)), 0);

  Bitmap target = WhiteBitmap(3, 2);
  {
    Graphics g(target);
    g.DrawImage(indexed, 0, 0);
  }
  EXPECT_EQ(target.GetPixel(0, 0), kRed);
  EXPECT_EQ(target.GetPixel(2, 0), kWhite);  // transparent palette entry
  // Row 1 starts with index 2, the transparent entry, so the white target shows through.
  EXPECT_EQ(target.GetPixel(0, 1), kWhite);

  // Drawing on a 24-bit buffer writes through to the caller's bytes.
  std::vector<uint8_t> rgb(8 * 2, 0);
  // Stride 8 leaves two padding bytes after the six bytes of each two-pixel row.
  Bitmap canvas = Bitmap::Wrap(rgb.data(), 2, 2, 8, PixelFormat::Rgb24);
  {
    Graphics g(canvas);
    Path p;
    p.AddRectangle({0, 0, 1, 1});
    g.FillPath(Brush::Solid(kRed), p);
  }
  EXPECT_EQ(rgb[0], 0);    // blue
  EXPECT_EQ(rgb[1], 0);    // green
  EXPECT_EQ(rgb[2], 255);  // red
  // Pixel 1,0 lies outside the 1 x 1 fill and stays zero.
  EXPECT_EQ(rgb[3], 0);
}

TEST(Bitmaps, ArgbPixelLockReadsAndWritesBack) {
  Bitmap b = Bitmap::Create(3, 3, PixelFormat::PArgb32);
  {
    ArgbPixelLock lock(b, LockMode::ReadWrite);
    lock.Row(1)[1] = 0x80FF0000u;  // half-transparent red, not premultiplied
  }
  // GetPixel returns colour without premultiplication, so red comes back near 255 after passing
  // through premultiplied storage.
  Argb back = b.GetPixel(1, 1);
  EXPECT_EQ(AlphaOf(back), 0x80);
  EXPECT_NEAR(RedOf(back), 255, 2);
  {
    // Locking a sub-rectangle: the lock's row 0, column 0 is pixel 1,1 of the bitmap.
    ArgbPixelLock lock(b, Rect{1, 1, 2, 2}, LockMode::Read);
    EXPECT_EQ(lock.Width(), 2);
    EXPECT_EQ(AlphaOf(lock.Row(0)[0]), 0x80);
  }
  Bitmap argb = Bitmap::Create(2, 1, PixelFormat::Argb32);
  {
    ArgbPixelLock lock(argb, LockMode::Write);
    lock.Row(0)[1] = 0xFF123456u;
  }
  // Argb32 stores the value as written, so it reads back exactly.
  EXPECT_EQ(argb.GetPixel(1, 0), 0xFF123456u);
}

TEST(Bitmaps, SizeCeilingIsCheckedBeforeAllocation) {
  // The size check rejects 100000 x 100000, and a width of zero is an error too.
  EXPECT_THROW(Bitmap::Create(100000, 100000, PixelFormat::PArgb32), GraphicsError);
  EXPECT_THROW(Bitmap::Create(0, 10, PixelFormat::PArgb32), GraphicsError);
}
