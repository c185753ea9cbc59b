// JPEG decoding and encoding with libjpeg-turbo; the Fant and nearest scalers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>

#include "platform/graphics/kwBitmap.h"
#include "platform/graphics/kwGraphicsError.h"
#include "platform/imaging/kwImageEncoders.h"
#include "platform/imaging/kwImageScaler.h"
#include "platform/imaging/kwJpegDecoder.h"
#include "platform/imaging/kwPicture.h"

using namespace kw::platform;

namespace {

// Smooth test rows: every component a gentle gradient (JPEG keeps those well).
std::vector<uint8_t> Gradient(int AWidth, int AHeight, int AComponents) {
  // Values rise by one per column and per row and by 20 per component, capped at 235; x 3, y 2,
  // component 1 gives 20 + 3 + 2 + 20 = 45.
  std::vector<uint8_t> pixels(size_t(AWidth) * AHeight * AComponents);
  for (int y = 0; y < AHeight; ++y)
    for (int x = 0; x < AWidth; ++x)
      for (int c = 0; c < AComponents; ++c)
        pixels[(size_t(y) * AWidth + x) * AComponents + c] = uint8_t(std::min(235, 20 + x + y + c * 20));
  return pixels;
}

// Largest absolute difference over the shorter buffer; with AInvertB each byte of B counts as 255
// minus its value, for checking inverted CMYK output.
int MaxDifference(const std::vector<uint8_t>& A, const std::vector<uint8_t>& B, bool AInvertB = false) {
  int worst = 0;
  for (size_t i = 0; i < A.size() && i < B.size(); ++i)
    worst = std::max(worst, std::abs(int(A[i]) - (AInvertB ? 255 - int(B[i]) : int(B[i]))));
  return worst;
}

}  // namespace

TEST(Jpeg, RgbAndGrayRoundTrip) {
  for (int components : {3, 1}) {
    auto pixels = Gradient(32, 16, components);
    // Arguments: pixels, row stride in bytes, width, height, components and quality.
    auto jpeg = EncodeJpegPixels(pixels.data(), 32 * components, 32, 16, components, 95);
    JpegHeaderInfo header;
    ASSERT_TRUE(ReadJpegHeaderInfo(jpeg.data(), jpeg.size(), header));
    EXPECT_EQ(header.Width, 32);
    EXPECT_EQ(header.Height, 16);
    EXPECT_EQ(header.Components, components);
    // Gray and RGB encodes carry no Adobe segment.
    EXPECT_FALSE(header.HasAdobeMarker);
    DecodedJpeg decoded = DecodeJpeg(jpeg.data(), jpeg.size());
    ASSERT_TRUE(decoded.Error.empty()) << decoded.Error;
    EXPECT_EQ(decoded.Width, 32);
    EXPECT_EQ(decoded.Height, 16);
    EXPECT_EQ(decoded.Components, components);
    EXPECT_EQ(decoded.RowsDecoded, 16);
    // Quality 95 on a smooth gradient keeps every byte within 12 of the input.
    EXPECT_LE(MaxDifference(pixels, decoded.Pixels), 12);
  }
}

TEST(Jpeg, CmykWithTheAdobeSegmentIsInvertedForThePipeline) {
  auto stored = Gradient(24, 8, 4);
  auto jpeg = EncodeJpegPixels(stored.data(), 24 * 4, 24, 8, 4, 95);
  JpegHeaderInfo header;
  ASSERT_TRUE(ReadJpegHeaderInfo(jpeg.data(), jpeg.size(), header));
  EXPECT_EQ(header.Components, 4);
  // Four-component encodes carry an Adobe segment, here with transform 0, no colour transform.
  EXPECT_TRUE(header.HasAdobeMarker);
  EXPECT_EQ(header.AdobeTransform, 0);

  // By default an Adobe CMYK file is inverted, so the pipeline gets the complement of the stored
  // bytes.
  DecodedJpeg pipeline = DecodeJpeg(jpeg.data(), jpeg.size());
  ASSERT_EQ(pipeline.Components, 4);
  EXPECT_LE(MaxDifference(stored, pipeline.Pixels, true), 12);  // every byte inverted

  JpegDecodeOptions raw;
  // AsStored turns the inversion off, so the bytes match the input.
  raw.Cmyk = JpegCmykOutput::AsStored;
  DecodedJpeg asStored = DecodeJpeg(jpeg.data(), jpeg.size(), raw);
  EXPECT_LE(MaxDifference(stored, asStored.Pixels), 12);

  // Transform 1 (not a CMYK transform): the bytes stay as stored.
  std::vector<uint8_t> patched = jpeg;
  // Finds the APP14 marker FF EE. Its two length bytes follow, then the segment data, where the
  // transform sits 11 bytes in, after the 5-byte Adobe identifier and three 2-byte fields. The
  // bound i + 16 keeps index i + 15 inside the buffer.
  for (size_t i = 0; i + 16 < patched.size(); ++i)
    if (patched[i] == 0xFF && patched[i + 1] == 0xEE) {
      patched[i + 4 + 11] = 1;
      break;
    }
  ASSERT_TRUE(ReadJpegHeaderInfo(patched.data(), patched.size(), header));
  EXPECT_EQ(header.AdobeTransform, 1);
}

TEST(Jpeg, DctScalingToARequestedSize) {
  auto pixels = Gradient(64, 48, 3);
  auto jpeg = EncodeJpegPixels(pixels.data(), 64 * 3, 64, 48, 3, 90);
  JpegDecodeOptions options;
  // The decoder picks the smallest DCT scale, in eighths, that reaches both minimums: 2/8 of 64 x
  // 48 is 16 x 12.
  options.MinWidth = 16;
  options.MinHeight = 12;
  JpegDecoder decoder(jpeg.data(), jpeg.size(), options);
  ASSERT_TRUE(decoder.Start());
  EXPECT_EQ(decoder.Width(), 16);  // 2/8
  EXPECT_EQ(decoder.Height(), 12);
  options.MinWidth = 17;  // needs 3/8: 24 x 18
  DecodedJpeg larger = DecodeJpeg(jpeg.data(), jpeg.size(), options);
  EXPECT_EQ(larger.Width, 24);
  EXPECT_EQ(larger.Height, 18);
  // All 18 scaled rows are produced.
  EXPECT_EQ(larger.RowsDecoded, 18);
}

TEST(Jpeg, ZeroFrameHeightIsPatchedFromTheFallback) {
  auto pixels = Gradient(16, 16, 1);
  auto jpeg = EncodeJpegPixels(pixels.data(), 16, 16, 16, 1, 90);
  // Writes 0 into the frame header's height field; decoding then fails until FallbackHeight
  // supplies a height.
  ASSERT_TRUE(PatchJpegFrameHeight(jpeg, 0));
  EXPECT_FALSE(DecodeJpeg(jpeg.data(), jpeg.size()).Error.empty());
  JpegDecodeOptions options;
  options.FallbackHeight = 16;
  DecodedJpeg decoded = DecodeJpeg(jpeg.data(), jpeg.size(), options);
  EXPECT_TRUE(decoded.Error.empty()) << decoded.Error;
  EXPECT_EQ(decoded.Height, 16);
  // Bytes without a frame header cannot be patched, and the call reports false.
  std::vector<uint8_t> notJpeg = {0x00, 0x01, 0x02};
  EXPECT_FALSE(PatchJpegFrameHeight(notJpeg, 5));
}

TEST(Jpeg, CorruptDataGivesAnErrorOrTheRowsSoFar) {
  // Fixed seeds keep the noise and the damage the same on every run.
  std::mt19937 random(4);
  std::vector<uint8_t> pixels(64 * 64 * 3);
  for (auto& v : pixels) v = uint8_t(random());  // noise: the scan data dominate the file
  auto jpeg = EncodeJpegPixels(pixels.data(), 64 * 3, 64, 64, 3, 90);
  DecodedJpeg full = DecodeJpeg(jpeg.data(), jpeg.size());
  ASSERT_TRUE(full.Error.empty());
  // Truncated: rows up to the cut decode as they would, the rest is filled in; no crash.
  std::vector<uint8_t> half(jpeg.begin(), jpeg.begin() + long(jpeg.size() / 2));
  DecodedJpeg truncated = DecodeJpeg(half.data(), half.size());
  ASSERT_EQ(truncated.Width, 64);
  // At least 8 rows must be present; those first rows, 64 pixels of 3 bytes each, must match the
  // full decode byte for byte.
  ASSERT_GE(truncated.Pixels.size(), size_t(64 * 3 * 8));
  EXPECT_TRUE(std::equal(full.Pixels.begin(), full.Pixels.begin() + 64 * 3 * 8, truncated.Pixels.begin()));
  // Garbage: an error, no rows.
  std::vector<uint8_t> garbage = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x03, 0x01};
  DecodedJpeg bad = DecodeJpeg(garbage.data(), garbage.size());
  EXPECT_FALSE(bad.Error.empty());
  EXPECT_EQ(bad.RowsDecoded, 0);
  // Random damage anywhere never crashes.
  random.seed(5);
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> damaged = jpeg;
    // Six random bytes are overwritten each round; only the rule that decoded rows never exceed
    // the height is asserted.
    for (int k = 0; k < 6; ++k) damaged[random() % damaged.size()] = uint8_t(random());
    DecodedJpeg d = DecodeJpeg(damaged.data(), damaged.size());
    EXPECT_LE(d.RowsDecoded, d.Height);
  }
}

TEST(Jpeg, ImageSizeIsCheckedAgainstThePixelCeiling) {
  auto pixels = Gradient(16, 16, 3);
  auto jpeg = EncodeJpegPixels(pixels.data(), 48, 16, 16, 3, 90);
  // Claim 65000 x 65000 in the frame header.
  for (size_t i = 0; i + 9 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      // In the SOF0 segment the height sits at offsets 5 and 6 from the marker and the width at 7
      // and 8, both big-endian.
      jpeg[i + 5] = 0xFD;
      jpeg[i + 6] = 0xE8;
      jpeg[i + 7] = 0xFD;
      jpeg[i + 8] = 0xE8;
      break;
    }
  JpegDecoder decoder(jpeg.data(), jpeg.size());
  // Start reads the header and must fail on the size alone, with an error that mentions the pixel
  // limit.
  EXPECT_FALSE(decoder.Start());
  EXPECT_NE(decoder.Error().find("pixel limit"), std::string::npos) << decoder.Error();
}

TEST(Jpeg, EncodesABitmapWithAQualityAndLoadsAsAPicture) {
  Bitmap b = Bitmap::Create(20, 10, PixelFormat::Rgb24);
  b.Fill(0xFF3366CCu);
  auto low = EncodeJpeg(b, 10);
  auto high = EncodeJpeg(b, 100);
  EXPECT_GT(high.size(), 0u);
  Picture picture = Picture::Load(high.data(), high.size());
  EXPECT_EQ(picture.Format(), PictureFormat::Jpeg);
  EXPECT_EQ(picture.Width(), 20);
  // A three-component JPEG loads into an Rgb24 bitmap.
  EXPECT_EQ(picture.Pixels().Format(), PixelFormat::Rgb24);
  Argb c = picture.Pixels().GetPixel(5, 5);
  EXPECT_NEAR(RedOf(c), 0x33, 4);
  EXPECT_NEAR(GreenOf(c), 0x66, 4);
  EXPECT_NEAR(BlueOf(c), 0xCC, 4);
  EXPECT_EQ(picture.EncodeJpeg(), high);  // its own bytes
  // The third argument asks for a grayscale encode; the loaded picture then carries
  // PictureFlagGray and a gray palette.
  auto gray = EncodeJpeg(b, 90, true);
  Picture grayPicture = Picture::Load(gray.data(), gray.size());
  EXPECT_EQ(grayPicture.Flags() & PictureFlagGray, PictureFlagGray);
  EXPECT_TRUE(grayPicture.PaletteIsGray());
}

TEST(Scaler, FantAveragesAreasAndNearestPicks) {
  const uint8_t row[4] = {0, 100, 200, 250};
  uint8_t out[2] = {};
  // Halving four pixels: Fant averages each pair, (0 + 100) / 2 = 50 and (200 + 250) / 2 = 225.
  ScaleImage(row, 4, 4, 1, out, 2, 2, 1, 1, ScaleMode::Fant);
  EXPECT_EQ(out[0], 50);
  EXPECT_EQ(out[1], 225);
  // Nearest neighbour takes one source pixel for each output, here the second of each pair: 100
  // and 250.
  ScaleImage(row, 4, 4, 1, out, 2, 2, 1, 1, ScaleMode::NearestNeighbor);
  EXPECT_EQ(out[0], 100);
  EXPECT_EQ(out[1], 250);
  // 3 -> 2 covers one and a half source pixels each.
  const uint8_t three[3] = {0, 90, 180};
  ScaleImage(three, 3, 3, 1, out, 2, 2, 1, 1, ScaleMode::Fant);
  EXPECT_EQ(out[0], 30);   // (0 + 0.5 * 90) / 1.5
  EXPECT_EQ(out[1], 150);  // (0.5 * 90 + 180) / 1.5
  // Vertical and multi-channel, pulled row by row.
  int next = 0;
  // Scales a column of four rows down to two, with three channels. The callback fills each
  // requested source row with values 0, 10, 20 and 30, and returns false once four rows have been
  // supplied.
  ImageScaler scaler(1, 4, 1, 2, 3, ScaleMode::Fant, [&](uint8_t* ARow) {
    ARow[0] = uint8_t(next * 10);
    ARow[1] = 0;
    ARow[2] = 255;
    return ++next <= 4;
  });
  uint8_t pixel[3];
  ASSERT_TRUE(scaler.ReadRow(pixel));
  // The first output row averages source values 0 and 10, and the constant 255 channel is kept.
  EXPECT_EQ(pixel[0], 5);
  EXPECT_EQ(pixel[2], 255);
  ASSERT_TRUE(scaler.ReadRow(pixel));
  EXPECT_EQ(pixel[0], 25);
  // There is no third output row.
  EXPECT_FALSE(scaler.ReadRow(pixel));
  // A 100000 x 100000 target is rejected in the constructor, so the null row source is never
  // called.
  EXPECT_THROW(ImageScaler(1, 1, 100000, 100000, 1, ScaleMode::Fant, nullptr), GraphicsError);
}
