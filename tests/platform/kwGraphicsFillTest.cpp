// Filling: exact pixel coverage without antialiasing, fill rules, clips.
#include <gtest/gtest.h>

#include "platform/graphics/kwGraphics.h"
#include "platform/graphics/kwPath.h"
#include "tests/platform/kwPixelTestUtils.h"

using namespace kw::platform;
using namespace kw::platform::test;

namespace {

// Builds a path holding one rectangle given as x, y, width and height; the tests use it for fills
// and to build regions.
Path RectPath(double AX, double AY, double AW, double AH) {
  Path p;
  p.AddRectangle({AX, AY, AW, AH});
  return p;
}

}  // namespace

TEST(GraphicsFill, AxisAlignedRectangleCoversExactlyItsPixels) {
  // Both pixel offset modes must give the same coverage for an integer-aligned rectangle with
  // smoothing off.
  for (PixelOffsetMode mode : {PixelOffsetMode::HighQuality, PixelOffsetMode::None}) {
    Bitmap b = WhiteBitmap(10, 8);
    {
      Graphics g(b);
      g.SetSmoothingMode(SmoothingMode::None);
      g.SetPixelOffsetMode(mode);
      g.FillPath(Brush::Solid(kRed), RectPath(2, 3, 5, 2));
    }
    // A rectangle at 2,3 sized 5 x 2 covers columns 2 to 6 and rows 3 and 4.
    EXPECT_TRUE(Matches(b, [](int x, int y) { return x >= 2 && x < 7 && y >= 3 && y < 5; }, kRed)) << Picture(b);
  }
}

TEST(GraphicsFill, LimitRectangleBoundsDrawing) {
  Bitmap b = WhiteBitmap(10, 10);
  {
    // The second argument limits drawing to a 4 x 3 device rectangle, which GetClip also reports
    // as the clip.
    Graphics g(b, Rect{2, 2, 4, 3});
    g.FillPath(Brush::Solid(kBlue), RectPath(0, 0, 10, 10));
    Region clip = g.GetClip();
    EXPECT_EQ(clip.GetBounds(), (RectF{2, 2, 4, 3}));
  }
  // The 10 x 10 fill is cut to columns 2 to 5 and rows 2 to 4.
  EXPECT_TRUE(Matches(b, [](int x, int y) { return x >= 2 && x < 6 && y >= 2 && y < 5; }, kBlue)) << Picture(b);
}

TEST(GraphicsFill, NonzeroAndEvenOddRules) {
  // Two nested rectangles drawn in the same direction: the inner one has
  // winding number 2, inside under nonzero and outside under even-odd.
  for (FillMode rule : {FillMode::Winding, FillMode::Alternate}) {
    Bitmap b = WhiteBitmap(10, 10);
    Path p(rule);
    p.AddRectangle({1, 1, 8, 8});
    p.AddRectangle({3, 3, 4, 4});
    {
      Graphics g(b);
      g.FillPath(Brush::Solid(kRed), p);
    }
    auto outer = [](int x, int y) { return x >= 1 && x < 9 && y >= 1 && y < 9; };
    auto inner = [](int x, int y) { return x >= 3 && x < 7 && y >= 3 && y < 7; };
    if (rule == FillMode::Winding)
      EXPECT_TRUE(Matches(b, outer, kRed)) << Picture(b);
    else
      EXPECT_TRUE(Matches(b, [&](int x, int y) { return outer(x, y) && !inner(x, y); }, kRed)) << Picture(b);
  }
}

TEST(GraphicsFill, ClipRegionIntersection) {
  Bitmap b = WhiteBitmap(10, 6);
  {
    Graphics g(b);
    // Columns 0 to 5 and 4 to 9 overlap in columns 4 and 5 only.
    Region left(RectPath(0, 0, 6, 6));
    Region right(RectPath(4, 0, 6, 6));
    left.Intersect(right);
    g.SetClip(left);
    g.FillPath(Brush::Solid(kGreen), RectPath(0, 0, 10, 6));
  }
  EXPECT_TRUE(Matches(b, [](int x, int) { return x == 4 || x == 5; }, kGreen)) << Picture(b);
}

TEST(GraphicsFill, ClipRegionUnionAndCombineModes) {
  Bitmap b = WhiteBitmap(10, 6);
  {
    Graphics g(b);
    // A rectangle region united with a path region: columns 0 and 1 plus 8 and 9.
    Region both(RectF{0, 0, 2, 6});
    both.Union(Region(RectPath(8, 0, 2, 6)));
    g.SetClip(both);
    // A further intersection through the combine mode keeps rows 1..4 only.
    g.SetClip(RectF{0, 1, 10, 4}, CombineMode::Intersect);
    g.FillPath(Brush::Solid(kGreen), RectPath(0, 0, 10, 6));
  }
  EXPECT_TRUE(Matches(b, [](int x, int y) { return (x < 2 || x >= 8) && y >= 1 && y < 5; }, kGreen)) << Picture(b);
}

TEST(GraphicsFill, RegionAlgebraIsExact) {
  Region a(RectF{0, 0, 4, 4});
  // Disjoint rectangles intersect to nothing.
  a.Intersect(Region(RectF{5, 5, 2, 2}));
  EXPECT_TRUE(a.IsEmpty());
  Region b(RectPath(0, 0, 4, 4));
  b.Union(Region(RectPath(6, 0, 4, 4)));
  EXPECT_TRUE(b.Contains({1, 1}));
  EXPECT_TRUE(b.Contains({7, 1}));
  // x = 5 lies in the gap between the two squares, yet the bounds span both, from 0 to 10.
  EXPECT_FALSE(b.Contains({5, 1}));
  EXPECT_EQ(b.GetBounds(), (RectF{0, 0, 10, 4}));
  b.MakeEmpty();
  EXPECT_TRUE(b.IsEmpty());
  Region c;
  // A default region is infinite rather than empty, so it does not restrict drawing.
  EXPECT_TRUE(c.IsInfinite());
}

TEST(GraphicsFill, ClipFollowsTheWorldTransformAndSaveRestore) {
  Bitmap b = WhiteBitmap(10, 10);
  {
    Graphics g(b);
    int state = g.Save();
    g.TranslateTransform(5, 5);
    g.SetClip(RectF{0, 0, 2, 2});  // world coordinates: device [5,7) x [5,7)
    // GetClip answers in world coordinates, so the bounds come back without the translation.
    EXPECT_EQ(g.GetClip().GetBounds(), (RectF{0, 0, 2, 2}));
    // The fill covers the whole bitmap in device space after the translation, but only the clipped
    // 2 x 2 square is painted.
    g.FillPath(Brush::Solid(kRed), RectPath(-5, -5, 10, 10));
    // Restore brings back both the transform and the clip saved by Save, so the blue fill at the
    // origin is not clipped.
    g.Restore(state);
    EXPECT_TRUE(g.GetTransform().IsIdentity());
    g.FillPath(Brush::Solid(kBlue), RectPath(0, 0, 1, 1));
  }
  EXPECT_EQ(b.GetPixel(5, 5), kRed);
  EXPECT_EQ(b.GetPixel(6, 6), kRed);
  // 7,7 is just outside the half-open clip.
  EXPECT_EQ(b.GetPixel(7, 7), kWhite);
  EXPECT_EQ(b.GetPixel(0, 0), kBlue);
}

TEST(GraphicsFill, ClearReplacesPixelsInsideTheClip) {
  Bitmap b = WhiteBitmap(4, 4);
  {
    Graphics g(b);
    g.SetClip(RectF{0, 0, 2, 4});
    // Clear replaces pixels, alpha included, rather than blending: a fully transparent value still
    // overwrites white in columns 0 and 1.
    g.Clear(0x00000000u);
  }
  EXPECT_EQ(AlphaOf(b.GetPixel(0, 0)), 0);
  EXPECT_EQ(b.GetPixel(3, 0), kWhite);
}

TEST(GraphicsFill, PathBoundsWithPenAndWidening) {
  Path p;
  p.AddLine({0, 0}, {10, 0});
  Pen pen(kBlack, 2);
  RectF plain = p.GetBounds();
  EXPECT_DOUBLE_EQ(plain.Width, 10);
  // With the pen, the bounds grow by half its width on each side of the horizontal line: y starts
  // at -1 and the height is 2.
  RectF wide = p.GetBounds(nullptr, &pen);
  EXPECT_NEAR(wide.Y, -1, 1e-6);
  EXPECT_NEAR(wide.Height, 2, 1e-6);
  // Widen turns the line into the outline of its stroke, filled with the winding rule; a point 0.5
  // from the line is inside and one 1.5 away is outside.
  ASSERT_TRUE(p.Widen(pen));
  EXPECT_EQ(p.GetFillMode(), FillMode::Winding);
  EXPECT_TRUE(p.Contains({5, 0.5}));
  EXPECT_FALSE(p.Contains({5, 1.5}));
  EXPECT_TRUE(Path().GetBounds().IsEmpty());
}

TEST(GraphicsFill, CopyAreaReadsDevicePixels) {
  Bitmap b = WhiteBitmap(6, 6);
  Graphics g(b);
  g.FillPath(Brush::Solid(kRed), RectPath(2, 2, 2, 2));
  // The copy starts at device pixel 1,1, so copy 0,0 is device 1,1 (white) and copy 1,1 is device
  // 2,2 (red).
  Bitmap copy = g.CopyArea(Rect{1, 1, 3, 3});
  EXPECT_EQ(copy.Width(), 3);
  EXPECT_EQ(copy.GetPixel(0, 0), kWhite);
  EXPECT_EQ(copy.GetPixel(1, 1), kRed);
  EXPECT_EQ(copy.GetPixel(2, 2), kRed);
}
