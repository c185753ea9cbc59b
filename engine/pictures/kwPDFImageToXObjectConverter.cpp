#include "engine/pictures/kwPDFImageToXObjectConverter.h"

#include "engine/base/kwPDFExceptions.h"
#include "engine/model/kwPDFDocumentRepository.h"
#include "engine/pictures/kwPDFImageStreamFlateEncoder.h"
#include "platform/imaging/kwImageEncoders.h"

namespace kw {
namespace {

TkwPDFRef<TkwPDFArray> NumberArray(const std::vector<double>& AValues) {
  TkwPDFRef<TkwPDFArray> array(new TkwPDFArray());
  for (double v : AValues) {
    if (v == double(int32_t(v)))
      array->AddInteger(int32_t(v));
    else
      array->AddDouble(v);
  }
  return array;
}

TkwPDFDictionaryRef PredictorParms(int AColors, int AColumns) {
  TkwPDFDictionaryRef parms(new TkwPDFDictionary());
  parms->AddInteger("Predictor", 12);
  parms->AddInteger("Colors", AColors);
  parms->AddInteger("BitsPerComponent", 8);
  parms->AddInteger("Columns", AColumns);
  return parms;
}

}  // namespace

// ---- choosing the converter --------------------------------------------------------

std::unique_ptr<TkwPDFImageToXObjectConverter> TkwPDFImageToXObjectConverter::Create(const platform::Picture& AImage) {
  using platform::PixelFormat;
  const TkwImageSize size{AImage.Width(), AImage.Height()};
  switch (AImage.Format()) {
    case platform::PictureFormat::Jpeg: {
      if (AImage.IsCmyk()) return TkwPDFImageToDCTImageToXObjectConverter::CreateFromYCCKJPEG(size, AImage.EncodeJpeg());
      TkwBytes own = AImage.EncodeJpeg();
      // A gray picture is stored as RGB; a progressive file is made sequential.
      if ((AImage.Flags() & platform::PictureFlagGray) ||
          !TkwPDFImageToDCTImageToXObjectConverter::IsSequentialJpeg(own))
        return TkwPDFImageToDCTImageToXObjectConverter::ConvertToJPEG(AImage, 100);
      return std::make_unique<TkwPDFImageToDCTImageToXObjectConverter>(size, std::move(own));
    }
    case platform::PictureFormat::Tiff:
      throw EkwPDFException("Not implemented");
    default:
      break;
  }
  const platform::Bitmap& pixels = AImage.Pixels();
  if (pixels.IsNull()) throw EkwPDFException("The picture has no pixels");
  switch (pixels.Format()) {
    case PixelFormat::Indexed1:
    case PixelFormat::Indexed8:
      if (!AImage.Palette().empty()) return std::make_unique<TkwPDFIndexedImageToXObjectConverter>(AImage);
      break;
    case PixelFormat::Rgb24:
      return std::make_unique<TkwPDF24bppBitmapToXObjectConverter>(pixels);
    case PixelFormat::Argb32:
      return std::make_unique<TkwPDF32bppBitmapToXObjectConverter>(pixels);
    default:
      break;
  }
  if (platform::HasAlpha(pixels.Format()))
    return std::make_unique<TkwPDF32bppBitmapToXObjectConverter>(pixels.ConvertTo(PixelFormat::Argb32));
  return std::make_unique<TkwPDF24bppBitmapToXObjectConverter>(pixels.ConvertTo(PixelFormat::Rgb24));
}

TkwPDFDocumentImageRef TkwPDFImageToXObjectConverter::Convert(const platform::Picture& AImage,
                                                             TkwPDFDocumentRepository& ARepository) {
  return Create(AImage)->XObject(ARepository);
}

TkwPDFRef<TkwPDFStream> TkwPDFImageToXObjectConverter::CreateStream(TkwPDFDocumentRepository& ARepository) {
  TkwPDFDictionaryRef dictionary(ARepository.CreateDictionary());
  dictionary->AddName("Type", "XObject");
  dictionary->AddName("Subtype", "Image");
  FillDictionary(*dictionary, ARepository);
  dictionary->AddBoolean("Interpolate", false);
  TkwPDFRef<TkwPDFStream> stream(new TkwPDFStream(StreamData(), dictionary.get()));
  dictionary->AddInteger("Length", int32_t(StreamData().size()));
  return stream;
}

TkwPDFDocumentImageRef TkwPDFImageToXObjectConverter::XObject(TkwPDFDocumentRepository& ARepository) {
  TkwPDFRef<TkwPDFStream> stream = CreateStream(ARepository);
  int32_t number = ARepository.AddSlot(stream.get());
  TkwPDFDocumentImageRef image(new TkwPDFDocumentImage(ARepository.Parent()));
  image->SetNumber(number);
  image->Read(stream->Dictionary());
  ARepository.SetResolvedObject(number, image.get());
  return image;
}

// ---- device colour spaces ----------------------------------------------------------

void TkwPDFDeviceImageToXObjectConverter::FillDictionary(TkwPDFDictionary& ADictionary,
                                                         TkwPDFDocumentRepository& ARepository) {
  ADictionary.AddName("Filter", FilterName());
  if (TkwPDFDictionaryRef parms = CreateDecodeParms()) ADictionary.Add("DecodeParms", parms.get());
  ADictionary.AddInteger("Height", FSize.Height);
  ADictionary.AddInteger("Width", FSize.Width);
  ADictionary.AddInteger("BitsPerComponent", 8);
  ADictionary.AddName("ColorSpace", FColorSpaceClass);
  if (!FDecode.empty()) ADictionary.Add("Decode", NumberArray(FDecode).get());
  if (TkwPDFRef<TkwPDFStream> mask = CreateSoftMask()) {
    int32_t number = ARepository.AddSlot(mask.get());
    ADictionary.AddReference("SMask", number, 0);
  }
}

// ---- JPEG --------------------------------------------------------------------------

TkwPDFImageToDCTImageToXObjectConverter::TkwPDFImageToDCTImageToXObjectConverter(TkwImageSize ASize,
                                                                                 TkwBytes AImageData)
    : TkwPDFDeviceImageToXObjectConverter(ASize), FImageData(std::move(AImageData)) {
  FDecode = {0, 1, 0, 1, 0, 1};
}

std::unique_ptr<TkwPDFImageToDCTImageToXObjectConverter> TkwPDFImageToDCTImageToXObjectConverter::ConvertToJPEG(
    const platform::Picture& AImage, int AQuality) {
  return std::make_unique<TkwPDFImageToDCTImageToXObjectConverter>(TkwImageSize{AImage.Width(), AImage.Height()},
                                                                    AImage.EncodeJpeg(AQuality));
}

std::unique_ptr<TkwPDFImageToDCTImageToXObjectConverter>
TkwPDFImageToDCTImageToXObjectConverter::CreateFromYCCKJPEG(TkwImageSize ASize, TkwBytes AImageData) {
  auto converter = std::make_unique<TkwPDFImageToDCTImageToXObjectConverter>(ASize, std::move(AImageData));
  converter->FColorSpaceClass = "DeviceCMYK";
  converter->FDecode = {1, 0, 1, 0, 1, 0, 1, 0};
  return converter;
}

bool TkwPDFImageToDCTImageToXObjectConverter::IsSequentialJpeg(const TkwBytes& AData) {
  // Walks the marker segments up to the first frame header.
  size_t p = 2;
  if (AData.size() < 4 || AData[0] != 0xFF || AData[1] != 0xD8) return false;
  while (p + 4 <= AData.size()) {
    if (AData[p] != 0xFF) return false;
    uint8_t marker = AData[p + 1];
    if (marker == 0xFF) {
      ++p;
      continue;
    }
    if (marker == 0xC0 || marker == 0xC1) return true;
    if (marker >= 0xC2 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) return false;
    if (marker == 0xD9 || marker == 0xDA) return false;
    size_t length = (size_t(AData[p + 2]) << 8) | AData[p + 3];
    if (length < 2) return false;
    p += 2 + length;
  }
  return false;
}

// ---- lossless RGB ------------------------------------------------------------------

TkwPDFDictionaryRef TkwPDFBitmapToXObjectConverter::CreateDecodeParms() const { return PredictorParms(3, FSize.Width); }

void TkwPDFBitmapToXObjectConverter::ConvertRows(const platform::Bitmap& ABitmap) {
  const int components = ComponentCount();
  TkwPDFImageStreamFlateEncoder encoder(size_t(3) * size_t(FSize.Width));
  for (int y = 0; y < FSize.Height; ++y) {
    const uint8_t* row = ABitmap.ScanLine(y);
    for (int x = 0; x < FSize.Width; ++x) {
      const uint8_t* pixel = row + size_t(x) * size_t(components);
      encoder.WriteByte(pixel[2]);
      encoder.WriteByte(pixel[1]);
      encoder.WriteByte(pixel[0]);
    }
    if (components == 4) {
      WriteAlpha(row, FSize.Width);
      EndAlphaRow();
    }
    encoder.EndRow();
  }
  FImageData = encoder.GetData();
}

TkwPDF24bppBitmapToXObjectConverter::TkwPDF24bppBitmapToXObjectConverter(const platform::Bitmap& ABitmap)
    : TkwPDFBitmapToXObjectConverter(TkwImageSize{ABitmap.Width(), ABitmap.Height()}) {
  ConvertRows(ABitmap);
}

TkwPDF32bppBitmapToXObjectConverter::TkwPDF32bppBitmapToXObjectConverter(const platform::Bitmap& ABitmap)
    : TkwPDFBitmapToXObjectConverter(TkwImageSize{ABitmap.Width(), ABitmap.Height()}) {
  ConvertRows(ABitmap);
  if (FSMaskEncoder && FHasMask) FSMaskImageData = FSMaskEncoder->GetData();
  FSMaskEncoder.reset();
}

TkwPDF32bppBitmapToXObjectConverter::~TkwPDF32bppBitmapToXObjectConverter() = default;

void TkwPDF32bppBitmapToXObjectConverter::WriteAlpha(const uint8_t* APixel, int AWidth) {
  if (!FSMaskEncoder) FSMaskEncoder = std::make_unique<TkwPDFImageStreamFlateEncoder>(size_t(AWidth));
  for (int x = 0; x < AWidth; ++x) {
    uint8_t alpha = APixel[size_t(x) * 4 + 3];
    if (alpha < 255) FHasMask = true;
    FSMaskEncoder->WriteByte(alpha);
  }
}

void TkwPDF32bppBitmapToXObjectConverter::EndAlphaRow() { FSMaskEncoder->EndRow(); }

TkwPDFRef<TkwPDFStream> TkwPDF32bppBitmapToXObjectConverter::CreateSoftMask() const {
  if (!FHasMask) return nullptr;
  TkwPDFDictionaryRef dictionary(new TkwPDFDictionary());
  dictionary->AddName("Type", "XObject");
  dictionary->AddName("Subtype", "Image");
  dictionary->AddName("Filter", "FlateDecode");
  dictionary->Add("DecodeParms", PredictorParms(1, FSize.Width).get());
  dictionary->AddInteger("Height", FSize.Height);
  dictionary->AddInteger("Width", FSize.Width);
  dictionary->AddInteger("BitsPerComponent", 8);
  dictionary->AddName("ColorSpace", "DeviceGray");
  dictionary->Add("Decode", NumberArray({0, 1}).get());
  dictionary->AddBoolean("Interpolate", false);
  TkwPDFRef<TkwPDFStream> stream(new TkwPDFStream(FSMaskImageData, dictionary.get()));
  dictionary->AddInteger("Length", int32_t(FSMaskImageData.size()));
  return stream;
}

// ---- palettes ----------------------------------------------------------------------

TkwPDFIndexedImageToXObjectConverter::TkwPDFIndexedImageToXObjectConverter(const platform::Picture& AImage)
    : TkwPDFImageToXObjectConverter(AImage) {
  const platform::Bitmap& pixels = AImage.Pixels();
  FBitsPerComponent = pixels.Format() == platform::PixelFormat::Indexed1 ? 1 : 8;
  const std::vector<platform::Argb> palette = AImage.Palette();
  FMaxValue = int(std::min<size_t>(palette.size(), size_t(1) << FBitsPerComponent));
  const bool gray = AImage.PaletteIsGray();
  FBaseColorSpaceClass = gray ? "DeviceGray" : "DeviceRGB";
  for (int i = 0; i < FMaxValue; ++i) {
    const platform::Argb c = palette[size_t(i)];
    FLookupTable.push_back(platform::RedOf(c));
    if (!gray) {
      FLookupTable.push_back(platform::GreenOf(c));
      FLookupTable.push_back(platform::BlueOf(c));
    }
    if (FColorKeyMask.empty() && platform::AlphaOf(c) == 0) FColorKeyMask.push_back({double(i), double(i)});
  }
  // The packed sample rows, top row first, without padding.
  const size_t rowLength = (size_t(FBitsPerComponent) * size_t(FSize.Width) + 7) / 8;
  TkwBytes samples;
  samples.reserve(rowLength * size_t(FSize.Height));
  for (int y = 0; y < FSize.Height; ++y) {
    const uint8_t* row = pixels.ScanLine(y);
    samples.insert(samples.end(), row, row + rowLength);
  }
  FImageData = TkwPDFFlateEncoder::Encode(samples);
}

void TkwPDFIndexedImageToXObjectConverter::FillDictionary(TkwPDFDictionary& ADictionary, TkwPDFDocumentRepository&) {
  ADictionary.AddName("Filter", "FlateDecode");
  ADictionary.AddInteger("Height", FSize.Height);
  ADictionary.AddInteger("Width", FSize.Width);
  ADictionary.AddInteger("BitsPerComponent", FBitsPerComponent);
  TkwPDFRef<TkwPDFArray> space(new TkwPDFArray());
  space->AddName("Indexed");
  space->AddName(FBaseColorSpaceClass);
  space->AddInteger(FMaxValue - 1);
  space->Add(new TkwPDFSpecialBytes(FLookupTable));
  ADictionary.Add("ColorSpace", space.get());
  if (!FColorKeyMask.empty())
    ADictionary.Add("Mask", NumberArray({FColorKeyMask[0].FMin, FColorKeyMask[0].FMax}).get());
  ADictionary.Add("Decode", NumberArray({0, double((1 << FBitsPerComponent) - 1)}).get());
}

}  // namespace kw
