// Pictures turned into image XObjects and read back through the engine's
// image decoder: the pixels must survive each kind of conversion.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/document/kwPDFDocument.h"
#include "engine/filters/kwPDFFlateLZWDecodeFilter.h"
#include "engine/pictures/kwPDFImageStreamFlateEncoder.h"
#include "engine/pictures/kwPDFImageToXObjectConverter.h"
#include "platform/graphics/kwGraphicsError.h"
#include "platform/imaging/kwImageEncoders.h"

using namespace kw;
namespace pf = kw::platform;

namespace {

pf::Picture Load(const std::vector<uint8_t>& ABytes) { return pf::Picture::Load(ABytes.data(), ABytes.size()); }

TkwBytes Inflate(const TkwBytes& AData) { return TkwPDFFlateDecodeFilter::Inflate(AData, size_t(1) << 24); }

// The image decoded at its own size, as premultiplied blue, green, red, alpha.
TkwPDFDecodedImageRef DecodeBack(const TkwPDFDocumentImage& AImage) {
  std::string error;
  TkwPDFDecodedImageRef decoded = TkwPDFImageDecoder::Decode(AImage, {AImage.Width(), AImage.Height()}, error);
  EXPECT_TRUE(decoded) << error;
  return decoded;
}

// Premultiplied ARGB of a picture pixel.
std::array<int, 4> Premultiplied(pf::Argb AColor) {
  int a = pf::AlphaOf(AColor);
  auto mul = [&](int c) { return (c * a + 127) / 255; };
  return {mul(pf::BlueOf(AColor)), mul(pf::GreenOf(AColor)), mul(pf::RedOf(AColor)), a};
}

// Every decoded pixel is within ATolerance of the picture's pixel.
void ExpectSamePixels(const pf::Picture& APicture, const TkwPDFDecodedImage& ADecoded, int ATolerance) {
  ASSERT_EQ(ADecoded.Width, APicture.Width());
  ASSERT_EQ(ADecoded.Height, APicture.Height());
  int worst = 0;
  for (int y = 0; y < ADecoded.Height; ++y)
    for (int x = 0; x < ADecoded.Width; ++x) {
      std::array<int, 4> want = Premultiplied(APicture.Pixels().GetPixel(x, y));
      const uint8_t* got = ADecoded.ScanLine(y) + 4 * x;
      for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(int(got[c]) - want[c]));
    }
  EXPECT_LE(worst, ATolerance);
}

pf::Bitmap Gradient(int AWidth, int AHeight, pf::PixelFormat AFormat) {
  pf::Bitmap b = pf::Bitmap::Create(AWidth, AHeight, AFormat);
  for (int y = 0; y < AHeight; ++y)
    for (int x = 0; x < AWidth; ++x)
      b.SetPixel(x, y, 0xFF000000u | uint32_t((x * 37) & 255) << 16 | uint32_t((y * 53) & 255) << 8 |
                           uint32_t((x * y) & 255));
  return b;
}

struct TFixture : ::testing::Test {
  TkwPDFDocument Document;
  TkwPDFDocumentRepository& Repository() { return Document.Repository(); }
};

}  // namespace

TEST(ImageStreamFlateEncoder, StoresEachRowAsItsDifferenceToTheRowAbove) {
  // A 1 x 2 picture: red 255 above red 254 (blue, green, red bytes).
  pf::Bitmap bitmap = pf::Bitmap::Create(1, 2, pf::PixelFormat::Rgb24);
  bitmap.ScanLine(0)[2] = 255;
  bitmap.ScanLine(1)[2] = 254;
  TkwPDF24bppBitmapToXObjectConverter converter(bitmap);
  EXPECT_EQ(Inflate(converter.ImageData()), (TkwBytes{2, 255, 0, 0, 2, 255, 0, 0}));
}

using ImageToXObjectConverter = TFixture;

TEST_F(ImageToXObjectConverter, RgbPictureBecomesPredictedFlateRgbAndReadsBackExactly) {
  pf::Picture picture = Load(pf::EncodePng(Gradient(23, 17, pf::PixelFormat::Rgb24)));
  ASSERT_EQ(picture.Pixels().Format(), pf::PixelFormat::Rgb24);
  TkwPDFDocumentImageRef image = TkwPDFImageToXObjectConverter::Convert(picture, Repository());
  ASSERT_TRUE(image);
  TkwPDFDictionary* d = image->StreamDictionary();
  EXPECT_EQ(d->GetName("Filter"), "FlateDecode");
  EXPECT_EQ(d->GetName("ColorSpace"), "DeviceRGB");
  TkwPDFDictionary* parms = d->GetDictionary("DecodeParms");
  ASSERT_TRUE(parms);
  EXPECT_EQ(parms->GetInteger("Predictor"), 12);
  EXPECT_EQ(parms->GetInteger("Columns"), 23);
  EXPECT_EQ(d->GetObject("SMask"), nullptr);
  // The image is the document's object under its stream's number.
  EXPECT_EQ(Repository().TryGetResolvedObject(image->Number()), image.get());
  EXPECT_EQ(Repository().GetObject(image->Number()), d->StreamRef());
  ExpectSamePixels(picture, *DecodeBack(*image), 0);
}

TEST_F(ImageToXObjectConverter, AlphaBecomesASoftMaskOnlyWhenSomePixelIsNotOpaque) {
  pf::Bitmap bitmap = Gradient(9, 7, pf::PixelFormat::Argb32);
  pf::Picture opaque = Load(pf::EncodePng(bitmap));
  ASSERT_EQ(opaque.Pixels().Format(), pf::PixelFormat::Argb32);
  TkwPDFDocumentImageRef plain = TkwPDFImageToXObjectConverter::Convert(opaque, Repository());
  EXPECT_EQ(plain->SoftMask(), nullptr);
  EXPECT_EQ(plain->StreamDictionary()->GetObject("SMask"), nullptr);

  bitmap.SetPixel(4, 5, 0x80336699u);  // one half-transparent pixel
  bitmap.SetPixel(0, 0, 0x00000000u);  // and one fully transparent
  pf::Picture translucent = Load(pf::EncodePng(bitmap));
  TkwPDFDocumentImageRef image = TkwPDFImageToXObjectConverter::Convert(translucent, Repository());
  ASSERT_NE(image->SoftMask(), nullptr);
  TkwPDFDocumentImage* mask = image->SoftMask();
  EXPECT_EQ(mask->StreamDictionary()->GetName("ColorSpace"), "DeviceGray");
  EXPECT_EQ(mask->StreamDictionary()->GetDictionary("DecodeParms")->GetInteger("Colors"), 1);
  EXPECT_EQ(Inflate(mask->EncodedData()).size(), size_t(7) * (9 + 1));
  ExpectSamePixels(translucent, *DecodeBack(*image), 1);
}

TEST_F(ImageToXObjectConverter, PalettePicturesBecomeIndexedImagesWithTheirTransparentEntryAsColourKey) {
  pf::Bitmap bitmap = pf::Bitmap::Create(11, 5, pf::PixelFormat::Indexed8);
  std::vector<pf::Argb> palette = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0x00FFFFFFu, 0x80102030u, 0xFF123456u};
  bitmap.SetPalette(palette);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 11; ++x) bitmap.ScanLine(y)[x] = uint8_t((x + y) % 6 == 4 ? 0 : (x + y) % 6);
  pf::Picture picture = Load(pf::EncodePng(bitmap));
  ASSERT_EQ(picture.Pixels().Format(), pf::PixelFormat::Indexed8);
  TkwPDFDocumentImageRef image = TkwPDFImageToXObjectConverter::Convert(picture, Repository());
  TkwPDFArray* space = image->StreamDictionary()->GetArray("ColorSpace");
  ASSERT_TRUE(space);
  EXPECT_EQ(kwAsName(space->GetElement(1))->Value(), "DeviceRGB");
  ASSERT_EQ(image->ColorKeyMask().size(), 1u);
  const size_t entries = picture.Palette().size();
  EXPECT_EQ(kwAsNumber(space->GetElement(2))->AsDouble(), double(entries) - 1);
  for (size_t i = 0; i < entries; ++i) {
    if (pf::AlphaOf(picture.Palette()[i]) == 0) {
      EXPECT_EQ(image->ColorKeyMask()[0].FMin, double(i));  // the first transparent entry
      break;
    }
  }
  // The decoder shows the colour-keyed pixels transparent and the others in
  // their palette colour (a half-transparent entry is drawn opaque).
  TkwPDFDecodedImageRef decoded = DecodeBack(*image);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 11; ++x) {
      pf::Argb c = picture.Pixels().GetPixel(x, y);
      const uint8_t* got = decoded->ScanLine(y) + 4 * x;
      if (pf::AlphaOf(c) == 0) {
        EXPECT_EQ(got[3], 0) << x << "," << y;
      } else {
        EXPECT_EQ((std::array<int, 4>{got[0], got[1], got[2], got[3]}),
                  (std::array<int, 4>{pf::BlueOf(c), pf::GreenOf(c), pf::RedOf(c), 255}))
            << x << "," << y;
      }
    }
}

TEST_F(ImageToXObjectConverter, OneBitAndGrayPalettes) {
  // A 1-bit picture of width 10 stores 2 bytes per row.
  pf::Bitmap mono = pf::Bitmap::Create(10, 3, pf::PixelFormat::Indexed1);
  mono.SetPalette(std::vector<pf::Argb>{0xFF000000u, 0xFFFFFFFFu});
  for (int x = 0; x < 10; x += 3) mono.SetPixel(x, 1, 0xFFFFFFFFu);
  pf::Picture picture = Load(pf::EncodeBmp(mono));
  ASSERT_EQ(picture.Pixels().Format(), pf::PixelFormat::Indexed1);
  TkwPDFDocumentImageRef image = TkwPDFImageToXObjectConverter::Convert(picture, Repository());
  EXPECT_EQ(image->BitsPerComponent(), 1);
  EXPECT_EQ(Inflate(image->EncodedData()).size(), 6u);
  TkwPDFArray* space = image->StreamDictionary()->GetArray("ColorSpace");
  ASSERT_TRUE(space);
  EXPECT_EQ(kwAsName(space->GetElement(1))->Value(), "DeviceGray");
  EXPECT_TRUE(image->ColorKeyMask().empty());
  EXPECT_EQ(image->StreamDictionary()->GetObject("Mask"), nullptr);
  ExpectSamePixels(picture, *DecodeBack(*image), 0);
}

TEST_F(ImageToXObjectConverter, JpegPicturesKeepTheirCoding) {
  std::vector<uint8_t> rgb(size_t(16) * 12 * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t((i * 7) % 251);
  std::vector<uint8_t> jpeg = pf::EncodeJpegPixels(rgb.data(), 16 * 3, 16, 12, 3, 90);
  pf::Picture picture = Load(jpeg);
  TkwPDFDocumentImageRef image = TkwPDFImageToXObjectConverter::Convert(picture, Repository());
  EXPECT_EQ(image->StreamDictionary()->GetName("Filter"), "DCTDecode");
  EXPECT_EQ(image->StreamDictionary()->GetName("ColorSpace"), "DeviceRGB");
  EXPECT_EQ(image->EncodedData(), TkwBytes(jpeg.begin(), jpeg.end()));  // the file's own bytes
  ExpectSamePixels(picture, *DecodeBack(*image), 2);

  // A gray JPEG is stored anew as an RGB JPEG.
  std::vector<uint8_t> gray(size_t(16) * 12);
  for (size_t i = 0; i < gray.size(); ++i) gray[i] = uint8_t(i * 3);
  pf::Picture grayPicture = Load(pf::EncodeJpegPixels(gray.data(), 16, 16, 12, 1, 90));
  TkwPDFDocumentImageRef grayImage = TkwPDFImageToXObjectConverter::Convert(grayPicture, Repository());
  EXPECT_EQ(grayImage->StreamDictionary()->GetName("ColorSpace"), "DeviceRGB");
  EXPECT_EQ(grayImage->ComponentCount(), 3);
  ExpectSamePixels(grayPicture, *DecodeBack(*grayImage), 3);

  // A CMYK JPEG keeps its four components, inverted by Decode.
  std::vector<uint8_t> cmyk(size_t(8) * 8 * 4, 40);
  pf::Picture cmykPicture = Load(pf::EncodeJpegPixels(cmyk.data(), 8 * 4, 8, 8, 4, 90));
  TkwPDFDocumentImageRef cmykImage = TkwPDFImageToXObjectConverter::Convert(cmykPicture, Repository());
  EXPECT_EQ(cmykImage->StreamDictionary()->GetName("ColorSpace"), "DeviceCMYK");
  ASSERT_EQ(cmykImage->DecodeRanges().size(), 4u);
  EXPECT_EQ(cmykImage->DecodeRanges()[0].FMin, 1);
  EXPECT_EQ(cmykImage->DecodeRanges()[0].FMax, 0);
}

TEST_F(ImageToXObjectConverter, TiffPicturesAreRefusedAndNothingIsStored) {
  const std::vector<uint8_t> tiff = {'I', 'I', '*', 0, 8, 0, 0, 0, 0, 0};
  pf::Picture picture = Load(tiff);
  size_t before = Repository().ObjectCount();
  try {
    TkwPDFImageToXObjectConverter::Convert(picture, Repository());
    FAIL() << "no exception";
  } catch (const EkwPDFException& e) {
    EXPECT_STREQ(e.what(), "Not implemented");
  }
  EXPECT_EQ(Repository().ObjectCount(), before);
}

TEST(DCTImageConverter, RecognisesSequentialJpegs) {
  EXPECT_TRUE(TkwPDFImageToDCTImageToXObjectConverter::IsSequentialJpeg({0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 0, 0, 0xFF, 0xC0, 0, 2}));
  EXPECT_FALSE(TkwPDFImageToDCTImageToXObjectConverter::IsSequentialJpeg({0xFF, 0xD8, 0xFF, 0xC2, 0, 2}));
  EXPECT_FALSE(TkwPDFImageToDCTImageToXObjectConverter::IsSequentialJpeg({0xFF, 0xD8, 0xFF, 0xE0, 0, 200}));
  EXPECT_FALSE(TkwPDFImageToDCTImageToXObjectConverter::IsSequentialJpeg({}));
}
