/*
 * Creates a 4 x 4 premultiplied ARGB bitmap and checks only that its width comes back as 4.
 */
#include <gtest/gtest.h>

#include "platform/graphics/kwBitmap.h"

TEST(PlatformSmoke, BitmapCreate) {
  auto b = kw::platform::Bitmap::Create(4, 4, kw::platform::PixelFormat::PArgb32);
  EXPECT_EQ(b.Width(), 4);
}
