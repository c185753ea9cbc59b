// Image decoding: small images of every depth, colour space, Decode array
// and mask kind decoded to pixels worked out by hand (blue, green, red,
// alpha premultiplied; stencil coverage for image masks), the engine's
// scaler, the decoded size rule, JPEG (CMYK with an Adobe segment),
// bad input, and the shared per-document cache and decoding budget.
#include <gtest/gtest.h>

#include <thread>

#include "engine/base/kwPDFObjectParser.h"
#include "engine/render/kwPDFDocumentImage.h"
#include "engine/render/kwPDFImageCodecs.h"
#include "engine/render/kwPDFImageDataStorage.h"
#include "engine/render/kwPDFImageDecoder.h"
#include "engine/render/kwPDFImageScaler.h"
#include "platform/imaging/kwImageEncoders.h"

using namespace kw;

namespace {

TkwPDFBaseRef ParseObject(const std::string& AText) {
  TkwBytes bytes(AText.begin(), AText.end());
  TkwPDFStructureParser parser(nullptr, bytes);
  return parser.ReadObject();
}

TkwPDFRef<TkwPDFStream> Stream(const std::string& ADictionary, const TkwBytes& AData) {
  TkwPDFBaseRef dictionary = ParseObject(ADictionary);
  return TkwPDFRef<TkwPDFStream>(new TkwPDFStream(AData, kwAsDictionary(dictionary.get())));
}

// An image XObject from its dictionary and data; masks are added as streams.
TkwPDFDocumentImageRef Image(const std::string& ADictionary, const TkwBytes& AData,
                             TkwPDFStream* ASoftMask = nullptr, TkwPDFStream* AMask = nullptr) {
  auto stream = Stream(ADictionary, AData);
  if (ASoftMask) stream->Dictionary()->Add("SMask", ASoftMask);
  if (AMask) stream->Dictionary()->Add("Mask", AMask);
  TkwPDFDocumentImageRef image(new TkwPDFDocumentImage());
  image->Read(stream->Dictionary());
  return image;
}

// Pixels as (blue, green, red, alpha) quadruples, or coverage bytes for masks.
std::vector<int> Pixels(const TkwPDFDecodedImage& AImage) {
  std::vector<int> out;
  const int n = AImage.Format == TkwPDFDecodedImageFormat::difMask8 ? 1 : 4;
  for (int y = 0; y < AImage.Height; ++y)
    for (int x = 0; x < AImage.Width * n; ++x) out.push_back(AImage.ScanLine(y)[x]);
  return out;
}

TkwPDFDecodedImageRef Decode(const TkwPDFDocumentImage& AImage, TkwImageSize ASize = {}) {
  if (ASize.Width == 0) ASize = {AImage.Width(), AImage.Height()};
  std::string error;
  auto result = TkwPDFImageDecoder::Decode(AImage, ASize, error);
  EXPECT_TRUE(result) << error;
  return result;
}

// Gray values as opaque blue, green, red, alpha.
std::vector<int> Gray(std::initializer_list<int> AValues) {
  std::vector<int> out;
  for (int v : AValues) out.insert(out.end(), {v, v, v, 255});
  return out;
}

}  // namespace

TEST(ImageDecoding, DepthsSpacesAndDecodeArrays) {
  struct Case {
    const char* Name;
    std::string Dictionary;
    TkwBytes Data;
    std::vector<int> Expected;
  } cases[] = {
      {"1-bit gray", "<</Width 8/Height 1/BitsPerComponent 1/ColorSpace/DeviceGray>>", {0xA0},
       Gray({255, 0, 255, 0, 0, 0, 0, 0})},
      {"2-bit gray", "<</Width 4/Height 1/BitsPerComponent 2/ColorSpace/DeviceGray>>", {0x1B}, Gray({0, 85, 170, 255})},
      {"4-bit gray", "<</Width 2/Height 1/BitsPerComponent 4/ColorSpace/DeviceGray>>", {0x3C}, Gray({51, 204})},
      {"8-bit gray, rows", "<</Width 1/Height 2/BitsPerComponent 8/ColorSpace/DeviceGray>>", {7, 250}, Gray({7, 250})},
      {"16-bit gray keeps the high byte", "<</Width 2/Height 1/BitsPerComponent 16/ColorSpace/DeviceGray>>",
       {0x12, 0x34, 0xAB, 0xCD}, Gray({0x12, 0xAB})},
      {"8-bit RGB", "<</Width 2/Height 1/BitsPerComponent 8/ColorSpace/DeviceRGB>>", {10, 20, 30, 40, 50, 60},
       {30, 20, 10, 255, 60, 50, 40, 255}},
      {"1-bit rows start at byte boundaries", "<</Width 3/Height 2/BitsPerComponent 1/ColorSpace/DeviceGray>>",
       {0xA0, 0x40}, Gray({255, 0, 255, 0, 255, 0})},
      {"Decode [1 0] inverts gray", "<</Width 3/Height 1/BitsPerComponent 8/ColorSpace/DeviceGray/Decode[1 0]>>",
       {0, 255, 100}, Gray({255, 0, 155})},
      {"Decode [0 1] changes nothing", "<</Width 2/Height 1/BitsPerComponent 8/ColorSpace/DeviceGray/Decode[0 1]>>",
       {0, 77}, Gray({0, 77})},
      {"Decode [0 0.5] on 1-bit", "<</Width 2/Height 1/BitsPerComponent 1/ColorSpace/DeviceGray/Decode[0 0.5]>>",
       {0x40}, Gray({0, 128})},
      {"RGB Decode per channel", "<</Width 1/Height 1/BitsPerComponent 8/ColorSpace/DeviceRGB/Decode[1 0 0 1 0 0]>>",
       {0, 200, 200}, {0, 200, 255, 255}},
      {"CMYK without ink is white", "<</Width 1/Height 1/BitsPerComponent 8/ColorSpace/DeviceCMYK>>", {0, 0, 0, 0},
       {255, 255, 255, 255}},
      {"Indexed 2-bit", "<</Width 4/Height 1/BitsPerComponent 2/ColorSpace[/Indexed/DeviceRGB 3<FF0000 00FF00 0000FF FFFFFF>]>>",
       {0x1B}, {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255}},
      {"Indexed 8-bit, index above hival clamps",
       "<</Width 2/Height 1/BitsPerComponent 8/ColorSpace[/Indexed/DeviceGray 1<40C0>]>>", {1, 9}, Gray({0xC0, 0xC0})},
      {"Indexed 1-bit with Decode [1 0]",
       "<</Width 2/Height 1/BitsPerComponent 1/ColorSpace[/Indexed/DeviceGray 1<10E0>]/Decode[1 0]>>", {0x40},
       Gray({0xE0, 0x10})},
      {"colour key [0 0] hides exactly the black pixels",
       "<</Width 3/Height 1/BitsPerComponent 8/ColorSpace/DeviceGray/Mask[0 0]>>", {0, 128, 1},
       {0, 0, 0, 0, 128, 128, 128, 255, 1, 1, 1, 255}},
      {"colour key on raw 4-bit values", "<</Width 2/Height 1/BitsPerComponent 4/ColorSpace/DeviceGray/Mask[3 4]>>",
       {0x35}, {0, 0, 0, 0, 85, 85, 85, 255}},
      {"colour key per RGB component",
       "<</Width 2/Height 1/BitsPerComponent 8/ColorSpace/DeviceRGB/Mask[250 255 0 10 0 10]>>",
       {255, 5, 5, 255, 5, 20}, {0, 0, 0, 0, 20, 5, 255, 255}},
      {"short data reads as all ones", "<</Width 2/Height 2/BitsPerComponent 8/ColorSpace/DeviceGray>>", {1, 2, 3},
       Gray({1, 2, 3, 255})},
      {"empty data is white", "<</Width 2/Height 1/BitsPerComponent 8/ColorSpace/DeviceRGB>>", {}, Gray({255, 255})},
      {"image mask paints the 0 samples", "<</Width 8/Height 1/ImageMask true>>", {0xA0},
       {0, 255, 0, 255, 255, 255, 255, 255}},
      {"image mask with Decode [1 0] paints the 1 samples", "<</Width 4/Height 1/ImageMask true/Decode[1 0]>>", {0xA0},
       {255, 0, 255, 0}},
      {"Flate data", "<</Width 2/Height 1/BitsPerComponent 8/ColorSpace/DeviceGray/Filter/FlateDecode>>",
       {0x78, 0x9c, 0x63, 0x64, 0x02, 0x00, 0x00, 0x06, 0x00, 0x04}, Gray({1, 2})},
      {"ASCIIHex data", "<</Width 2/Height 1/BitsPerComponent 8/ColorSpace/DeviceGray/Filter/AHx>>",
       {'0', 'A', 'F', 'F', '>'}, Gray({10, 255})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto image = Image(c.Dictionary, c.Data);
    auto decoded = Decode(*image);
    if (!decoded) continue;
    EXPECT_EQ(Pixels(*decoded), c.Expected);
  }
}

TEST(ImageDecoding, SoftMasksExplicitMasksAndMatte) {
  // Red image, soft mask 255 and 128: premultiplied red with that alpha.
  auto smask = Stream("<</Width 2/Height 1/BitsPerComponent 8/ColorSpace/DeviceGray>>", {255, 128});
  auto image = Image("<</Width 2/Height 1/BitsPerComponent 8/ColorSpace/DeviceRGB>>", {255, 0, 0, 255, 0, 0}, smask.get());
  EXPECT_EQ(Pixels(*Decode(*image)), (std::vector<int>{0, 0, 255, 255, 0, 0, 128, 128}));

  // Matte white: stored 0.8 with alpha 0.2 was 0 before premultiplying; alpha 0 gives transparent.
  auto matte = Stream("<</Width 2/Height 1/BitsPerComponent 8/ColorSpace/DeviceGray/Matte[1 1 1]>>", {51, 0});
  auto matted = Image("<</Width 2/Height 1/BitsPerComponent 8/ColorSpace/DeviceRGB>>", {204, 255, 255, 9, 9, 9},
                      matte.get());
  EXPECT_EQ(Pixels(*Decode(*matted)), (std::vector<int>{51, 51, 0, 51, 0, 0, 0, 0}));

  // An explicit mask: its 1 samples hide the image.
  auto mask = Stream("<</Width 2/Height 1/ImageMask true>>", {0x40});
  auto masked = Image("<</Width 2/Height 1/BitsPerComponent 8/ColorSpace/DeviceGray>>", {10, 20}, nullptr, mask.get());
  EXPECT_EQ(Pixels(*Decode(*masked)), (std::vector<int>{10, 10, 10, 255, 0, 0, 0, 0}));

  // A soft mask decoded through its Decode array.
  auto inverted = Stream("<</Width 1/Height 1/BitsPerComponent 8/ColorSpace/DeviceGray/Decode[1 0]>>", {255});
  auto hidden = Image("<</Width 1/Height 1/BitsPerComponent 8/ColorSpace/DeviceGray>>", {200}, inverted.get());
  EXPECT_EQ(Pixels(*Decode(*hidden)), (std::vector<int>{0, 0, 0, 0}));
}

TEST(ImageDecoding, MaskOfAnotherSizeIsScaledToTheDecodedSize) {
  // A 1 x 1 image under a 4 x 1 soft mask: decoded at the mask's size.
  auto smask = Stream("<</Width 4/Height 1/BitsPerComponent 8/ColorSpace/DeviceGray>>", {0, 85, 170, 255});
  auto image = Image("<</Width 1/Height 1/BitsPerComponent 8/ColorSpace/DeviceGray>>", {255}, smask.get());
  TkwImageSize size = TkwPDFImageDecoder::DecodedSize(*image, {400, 100, true});
  EXPECT_EQ(size, (TkwImageSize{4, 1}));
  EXPECT_EQ(Pixels(*Decode(*image, size)), (std::vector<int>{0, 0, 0, 0, 85, 85, 85, 85, 170, 170, 170, 170, 255, 255, 255, 255}));
  // A 4 x 1 image under a 2 x 1 explicit mask: the mask is stretched.
  auto mask = Stream("<</Width 2/Height 1/ImageMask true>>", {0x40});
  auto wide = Image("<</Width 4/Height 1/BitsPerComponent 8/ColorSpace/DeviceGray>>", {9, 9, 9, 9}, nullptr, mask.get());
  auto decoded = Decode(*wide);
  std::vector<int> alpha;
  for (int x = 0; x < 4; ++x) alpha.push_back(decoded->ScanLine(0)[x * 4 + 3]);
  EXPECT_EQ(alpha, (std::vector<int>{255, 128, 0, 0}));
}

TEST(ImageDecoding, DecodedSizeFollowsTheRequest) {
  struct Case {
    int W, H, RequestW, RequestH;
    TkwImageSize Expected;
  } cases[] = {
      {200, 200, 50, 50, {200, 200}},     // 40,000 pixels: not reduced
      {1000, 1000, 100, 100, {100, 100}}, // reduced to the device size
      {1000, 1000, 2000, 3000, {1000, 1000}},  // never enlarged
      {1000, 1000, 100, 3000, {100, 1000}},
      {1000, 1000, 0, 0, {1000, 1000}},   // a null request: the image's own size
  };
  for (const Case& c : cases) {
    auto image = Image("<</Width " + std::to_string(c.W) + "/Height " + std::to_string(c.H) +
                           "/BitsPerComponent 8/ColorSpace/DeviceGray>>",
                       {});
    EXPECT_EQ(TkwPDFImageDecoder::DecodedSize(*image, {c.RequestW, c.RequestH, true}), c.Expected)
        << c.W << "x" << c.H << " at " << c.RequestW << "x" << c.RequestH;
  }
  // Large decodes are capped (the device scales the rest).
  auto huge = Image("<</Width 30000/Height 30000/BitsPerComponent 1/ColorSpace/DeviceGray>>", {});
  TkwImageSize capped = TkwPDFImageDecoder::DecodedSize(*huge, {30000, 30000, true});
  EXPECT_LE(int64_t(capped.Width) * capped.Height, TkwPDFImageDecoder::kMaxDecodedPixels);
  EXPECT_EQ(capped.Width, capped.Height);
}

TEST(ImageScaler, SuperSamplingAndBilinearWeights) {
  class Row : public TkwPDFImageRowSource {
  public:
    Row(std::vector<uint8_t> AValues, int AHeight)
        : TkwPDFImageRowSource(int(AValues.size()), AHeight, 1), FValues(std::move(AValues)) {}
    bool ReadRow(uint8_t* ARow) override {
      std::copy(FValues.begin(), FValues.end(), ARow);
      return true;
    }
    std::vector<uint8_t> FValues;
  };
  auto scale = [](std::vector<uint8_t> AValues, int ATarget) {
    TkwPDFImageScaler scaler(std::make_unique<Row>(AValues, 1), ATarget, 1);
    std::vector<uint8_t> out(static_cast<size_t>(ATarget), 0);
    scaler.ReadRow(out.data());
    return std::vector<int>(out.begin(), out.end());
  };
  EXPECT_EQ(scale({0, 100, 200, 255}, 2), (std::vector<int>{50, 228}));    // halves averaged, rounded
  EXPECT_EQ(scale({0, 30, 60}, 2), (std::vector<int>{10, 50}));            // 1.5 pixels each: (0 + 30/2)/1.5, (30/2 + 60)/1.5
  EXPECT_EQ(scale({0, 255}, 4), (std::vector<int>{0, 128, 255, 255}));    // samples at 0, 0.5, 1, 1.5
  EXPECT_EQ(scale({9, 8, 7}, 3), (std::vector<int>{9, 8, 7}));
  // Vertically: 4 rows of 40 into 2 rows; 1 row into 3.
  TkwPDFImageScaler down(std::make_unique<Row>(std::vector<uint8_t>{40}, 4), 1, 2);
  uint8_t v = 0;
  int rows = 0;
  while (down.ReadRow(&v)) {
    EXPECT_EQ(v, 40);
    ++rows;
  }
  EXPECT_EQ(rows, 2);
}

TEST(ImageDecoding, JpegFullReducedAndCmyk) {
  // A flat RGB JPEG: equal within the codec's error at full and reduced size.
  std::vector<uint8_t> rgb(64 * 48 * 3);
  for (size_t i = 0; i < rgb.size(); i += 3) rgb[i] = 200, rgb[i + 1] = 100, rgb[i + 2] = 50;
  auto jpeg = platform::EncodeJpegPixels(rgb.data(), 64 * 3, 64, 48, 3, 95);
  TkwBytes data(jpeg.begin(), jpeg.end());
  data.insert(data.begin(), {'\r', '\n'});  // whitespace before the start marker is dropped
  auto image = Image("<</Width 64/Height 48/BitsPerComponent 8/ColorSpace/DeviceRGB/Filter/DCTDecode>>", data);
  for (TkwImageSize size : {TkwImageSize{64, 48}, TkwImageSize{10, 7}}) {
    auto decoded = Decode(*image, size);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->Width, size.Width);
    for (int y = 0; y < size.Height; ++y)
      for (int x = 0; x < size.Width; ++x) {
        const uint8_t* p = decoded->ScanLine(y) + x * 4;
        EXPECT_NEAR(p[0], 50, 3);
        EXPECT_NEAR(p[1], 100, 3);
        EXPECT_NEAR(p[2], 200, 3);
        EXPECT_EQ(p[3], 255);
      }
  }
  // CMYK with an Adobe segment (transform 0): the stored values are the ink,
  // as in the CMYK JPEGs of real files (cyan on top, no ink below).
  std::vector<uint8_t> cmyk(16 * 16 * 4, 0);
  for (size_t i = 0; i < 8 * 16 * 4; i += 4) cmyk[i] = 255;
  auto cmykJpeg = platform::EncodeJpegPixels(cmyk.data(), 16 * 4, 16, 16, 4, 95);
  auto cmykImage = Image("<</Width 16/Height 16/BitsPerComponent 8/ColorSpace/DeviceCMYK/Filter/DCTDecode>>",
                         TkwBytes(cmykJpeg.begin(), cmykJpeg.end()));
  auto decoded = Decode(*cmykImage);
  ASSERT_TRUE(decoded);
  const uint8_t* cyan = decoded->ScanLine(2) + 8;
  const uint8_t* white = decoded->ScanLine(13) + 8;
  EXPECT_LT(cyan[2], 80);   // little red
  EXPECT_GT(cyan[0], 180);  // much blue
  EXPECT_GT(cyan[1], 120);  // much green
  EXPECT_GT(white[0], 250);
  EXPECT_GT(white[1], 250);
  EXPECT_GT(white[2], 250);
}

TEST(ImageDecoding, BrokenImagesGiveNothingAndSayWhy) {
  struct Case {
    const char* Name;
    std::string Dictionary;
    TkwBytes Data;
  } cases[] = {
      {"no size", "<</Width 0/Height 4/BitsPerComponent 8/ColorSpace/DeviceGray>>", {1}},
      {"unsupported depth", "<</Width 1/Height 1/BitsPerComponent 3/ColorSpace/DeviceGray>>", {1}},
      {"no colour space", "<</Width 1/Height 1/BitsPerComponent 8>>", {1}},
      {"above the pixel ceiling", "<</Width 100000/Height 100000/BitsPerComponent 8/ColorSpace/DeviceRGB>>", {1}},
      {"not a JPEG", "<</Width 4/Height 4/BitsPerComponent 8/ColorSpace/DeviceGray/Filter/DCTDecode>>", {1, 2, 3, 4}},
      {"corrupt Flate", "<</Width 4/Height 4/BitsPerComponent 8/ColorSpace/DeviceGray/Filter/FlateDecode>>",
       {0x12, 0x34, 0x56}},
      {"JBIG2 without a decoder", "<</Width 4/Height 4/BitsPerComponent 1/ColorSpace/DeviceGray/Filter/JBIG2Decode>>",
       {0, 0}},
      {"JPEG 2000 data that are not one", "<</Width 4/Height 4/Filter/JPXDecode>>", {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto image = Image(c.Dictionary, c.Data);
    std::string error;
    EXPECT_FALSE(TkwPDFImageDecoder::Decode(*image, {4, 4}, error));
    EXPECT_FALSE(error.empty());
  }
  // A Decode array shorter than the components cannot be read.
  EXPECT_THROW(Image("<</Width 1/Height 1/BitsPerComponent 8/ColorSpace/DeviceRGB/Decode[0 1]>>", {1}),
               EkwPDFAbortException);
}

TEST(ImageDecoding, RegisteredCodecDecodesItsFilter) {
  // The seam for the JBIG2 and JPEG 2000 decoders: a codec's rows are the samples.
  struct Codec : IkwPDFImageCodec {
    TkwPDFImageRowSourcePtr CreateSource(const TkwBytes& AData, TkwPDFCustomStreamFilter&, const TkwPDFDocumentImage& AImage,
                                         int, int) override {
      struct Rows : TkwPDFImageRowSource {
        Rows(uint8_t AValue, int W, int H) : TkwPDFImageRowSource(W, H, 1), FValue(AValue) {}
        bool ReadRow(uint8_t* ARow) override {
          std::fill(ARow, ARow + FWidth, FValue);
          return true;
        }
        uint8_t FValue;
      };
      return std::make_unique<Rows>(AData.at(0), AImage.Width(), AImage.Height());
    }
  };
  TkwPDFImageCodecRegistry::Register("JBIG2Decode", std::make_shared<Codec>());
  auto image = Image("<</Width 2/Height 1/BitsPerComponent 1/ColorSpace/DeviceGray/Filter/JBIG2Decode>>", {77});
  auto decoded = Decode(*image);
  TkwPDFImageCodecRegistry::Register("JBIG2Decode", nullptr);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(Pixels(*decoded), Gray({77, 77}));
}

TEST(ImageDataStorage, CachesByBytesAndBoundsConcurrentDecodes) {
  // Ten 100 x 100 RGB images of 40,000 bytes decoded; room for three.
  TkwPDFImageDataStorage storage(3 * 40000 + 100, 1 << 20);
  std::vector<TkwPDFDocumentImageRef> images;
  for (int i = 0; i < 10; ++i)
    images.push_back(Image("<</Width 100/Height 100/BitsPerComponent 8/ColorSpace/DeviceRGB>>",
                           TkwBytes(30000, uint8_t(i))));
  auto first = storage.Get(*images[0], {100, 100, true});
  ASSERT_TRUE(first);
  EXPECT_EQ(storage.Get(*images[0], {50, 50, true}), first);  // cached at a size large enough
  std::vector<std::thread> threads;
  std::vector<TkwPDFDecodedImageRef> results(40);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 10; ++i) results[size_t(t * 10 + i)] = storage.Get(*images[size_t(i)], {100, 100, true});
    });
  for (auto& t : threads) t.join();
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(results[size_t(i)]);
    EXPECT_EQ(results[size_t(i)]->ScanLine(99)[0], i % 10) << i;
  }
  EXPECT_LE(storage.Size(), storage.Capacity());
  EXPECT_LE(storage.Count(), 3u);
  EXPECT_LE(storage.PeakDecodeBytes(), uint64_t(1) << 20);
  // A smaller bound lets the least recently used images go at once; the
  // newest stays and is served again without a decode.
  auto newest = storage.Get(*images[9], {100, 100, true});
  storage.SetCapacity(40000 + 100);
  EXPECT_EQ(storage.Count(), 1u);
  EXPECT_LE(storage.Size(), storage.Capacity());
  EXPECT_EQ(storage.Get(*images[9], {100, 100, true}), newest);

  // An image whose decode needs more than the whole budget is refused with a warning.
  TkwPDFImageDataStorage small(1 << 20, 100000);
  auto big = Image("<</Width 300/Height 300/BitsPerComponent 8/ColorSpace/DeviceRGB>>", TkwBytes(270000, 1));
  EXPECT_FALSE(small.Get(*big, {300, 300, true}));
  ASSERT_EQ(small.Warnings().size(), 1u);
  EXPECT_NE(small.Warnings()[0].find("budget"), std::string::npos);
}
