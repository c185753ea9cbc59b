// PNG and BMP encoding; a multi-page TIFF read back with tiffinfo.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>

#include <QImage>

#include "platform/graphics/kwBitmap.h"
#include "platform/imaging/kwImageEncoders.h"
#include "platform/imaging/kwPicture.h"
#include "platform/imaging/kwPngFileWriter.h"
#include "platform/imaging/kwTiffWriter.h"

using namespace kw::platform;

namespace {

// Runs a shell command and returns its standard output; the unique_ptr calls pclose on scope exit,
// and a failed popen gives an empty string.
std::string RunCommand(const std::string& ACommand) {
  std::string output;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(ACommand.c_str(), "r"), pclose);
  if (!pipe) return output;
  std::array<char, 4096> buffer;
  while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe.get())) output.append(buffer.data(), n);
  return output;
}

size_t Count(const std::string& AText, const std::string& AWord) {
  size_t n = 0;
  // Searches again from one past each hit, so overlapping occurrences are counted too.
  for (size_t at = AText.find(AWord); at != std::string::npos; at = AText.find(AWord, at + 1)) ++n;
  return n;
}

}  // namespace

TEST(Encoders, PngKeepsPixelsAndAlpha) {
  Bitmap b = Bitmap::Create(3, 2, PixelFormat::Argb32);
  b.SetPixel(0, 0, 0xFFFF0000u);
  // Argb32 is not premultiplied, so the half-transparent green must come back unchanged after the
  // round trip.
  b.SetPixel(2, 1, 0x8000FF00u);
  auto png = EncodePng(b);
  ASSERT_GT(png.size(), 8u);
  // Byte 1 of the PNG signature is 'P'.
  EXPECT_EQ(png[1], 'P');
  Picture picture = Picture::Load(png.data(), png.size());
  EXPECT_EQ(picture.Format(), PictureFormat::Png);
  EXPECT_EQ(picture.Pixels().GetPixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(picture.Pixels().GetPixel(2, 1), 0x8000FF00u);
}

TEST(Encoders, PngFileWrittenByRowsEqualsTheRgb32Conversion) {
  // Width 5 (not a multiple of 4), opaque and half-transparent premultiplied
  // pixels: the file holds what a conversion to Rgb32 gives, without alpha.
  Bitmap b = Bitmap::Create(5, 3, PixelFormat::PArgb32);
  b.Fill(0xFFFFFFFFu);
  b.SetPixel(0, 0, 0xFF102030u);
  // Half-transparent premultiplied red; pixel (2, 1) is made fully transparent.
  b.SetPixel(4, 2, 0x80400000u);
  b.SetPixel(2, 1, 0x00000000u);
  Bitmap expected = b.ConvertTo(PixelFormat::Rgb32);
  std::string path = (std::filesystem::temp_directory_path() / "kw-png-rows.png").string();
  ASSERT_TRUE(WritePngFile(b, path));
  Picture picture = Picture::LoadFile(path);
  std::remove(path.c_str());
  EXPECT_EQ(picture.Format(), PictureFormat::Png);
  ASSERT_EQ(picture.Pixels().Width(), 5);
  ASSERT_EQ(picture.Pixels().Height(), 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x)
      EXPECT_EQ(picture.Pixels().GetPixel(x, y), expected.GetPixel(x, y) | 0xFF000000u) << x << "," << y;
  // An unwritable path makes WritePngFile return false.
  EXPECT_FALSE(WritePngFile(b, "/nonexistent-folder/x.png"));
}

TEST(Encoders, BmpRowsAreBottomUpWithFourByteStride) {
  // 1-bit, width 10: 2 bytes per row, stored in 4.
  Bitmap mono = Bitmap::Create(10, 2, PixelFormat::Indexed1);
  mono.SetPalette(std::vector<Argb>{0xFF000000u, 0xFFFFFFFFu});
  mono.SetPixel(0, 0, 0xFFFFFFFFu);  // top-left white
  auto bmp = EncodeBmp(mono);
  // A 14-byte file header, a 40-byte info header, two 4-byte palette entries, then two rows of 4
  // bytes each.
  ASSERT_EQ(bmp.size(), 14u + 40u + 8u + 2u * 4u);
  size_t data = 14 + 40 + 8;
  EXPECT_EQ(bmp[data], 0x00);      // first stored row is the bottom one
  // Pixel (0, 0) is palette index 1, white, so the top row's first byte has only its highest bit
  // set.
  EXPECT_EQ(bmp[data + 4], 0x80);  // the top row, most significant bit first
  QImage back = QImage::fromData(bmp.data(), int(bmp.size()), "BMP");
  ASSERT_FALSE(back.isNull());
  EXPECT_EQ(back.pixel(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(back.pixel(1, 0), 0xFF000000u);

  Bitmap rgb = Bitmap::Create(3, 2, PixelFormat::Rgb24);
  rgb.SetPixel(2, 1, 0xFF0000FFu);
  auto bmp24 = EncodeBmp(rgb);
  // Three pixels of 3 bytes make 9, padded to 12 per row; with no palette, pixel data starts at
  // byte 54.
  EXPECT_EQ(bmp24.size(), 14u + 40u + 2u * 12u);
  // Row y = 1 is stored first, and pixel x = 2 starts at byte 2 * 3 = 6 of it.
  EXPECT_EQ(bmp24[54 + 6], 0xFF);  // bottom row first: pixel (2, 1) blue byte
}

TEST(TiffWriter, ThreePagesReadBackWithTiffinfo) {
  TiffWriter writer;
  const int sizes[3][2] = {{10, 10}, {20, 5}, {7, 3}};
  for (const auto& size : sizes) {
    Bitmap page = Bitmap::Create(size[0], size[1], PixelFormat::Rgb24);
    page.Fill(0xFF336699u);
    writer.AddPage(page);
  }
  EXPECT_EQ(writer.PageCount(), 3);
  auto path = std::filesystem::temp_directory_path() / "kw-platform-three-pages.tif";
  ASSERT_TRUE(writer.SaveToFile(path.string()));
  // The file is saved before this check, so SaveToFile is still tested where tiffinfo is missing.
  if (std::system("command -v tiffinfo > /dev/null 2>&1") != 0) GTEST_SKIP() << "tiffinfo not installed";
  std::string info = RunCommand("tiffinfo " + path.string() + " 2>&1");
  // One directory per page; the sizes of the second and third pages and the LZW compression are
  // then looked for.
  EXPECT_EQ(Count(info, "TIFF Directory"), 3u) << info;
  EXPECT_NE(info.find("Image Width: 20 Image Length: 5"), std::string::npos) << info;
  EXPECT_NE(info.find("Image Width: 7 Image Length: 3"), std::string::npos) << info;
  EXPECT_NE(info.find("LZW"), std::string::npos) << info;
  std::filesystem::remove(path);
}
