#pragma once
// Pictures (JPEG, PNG, BMP, GIF files loaded by the platform's imaging
// layer) become image XObjects of a document. JPEG pictures keep their JPEG
// coding; palette pictures become Indexed images; every other picture is
// stored as 8-bit RGB, Flate-compressed after the PNG "Up" prediction, with
// its alpha channel as a separate soft-mask image.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/kwPDFObjects.h"
#include "engine/render/kwPDFDocumentImage.h"
#include "engine/render/kwPDFImageDecoder.h"
#include "platform/imaging/kwPicture.h"

namespace kw {

class TkwPDFDocumentRepository;

class TkwPDFImageToXObjectConverter {
public:
  explicit TkwPDFImageToXObjectConverter(const platform::Picture& AImage)
      : FSize{AImage.Width(), AImage.Height()} {}
  explicit TkwPDFImageToXObjectConverter(TkwImageSize ASize) : FSize(ASize) {}
  virtual ~TkwPDFImageToXObjectConverter() = default;

  // The picture as a new image XObject of ARepository: its stream (and the
  // stream of its soft mask) are stored under new object numbers, and the
  // image is the model object of its stream's number (its Number()).
  // Throws EkwPDFException "Not implemented" for a TIFF picture, and the
  // imaging layer's error when the picture cannot be read or encoded.
  static TkwPDFDocumentImageRef Convert(const platform::Picture& AImage, TkwPDFDocumentRepository& ARepository);
  // The converter that Convert uses for the picture.
  static std::unique_ptr<TkwPDFImageToXObjectConverter> Create(const platform::Picture& AImage);

  // Stores the image's streams in ARepository and returns the image.
  TkwPDFDocumentImageRef XObject(TkwPDFDocumentRepository& ARepository);
  // The image stream alone (its soft mask stored in ARepository).
  TkwPDFRef<TkwPDFStream> CreateStream(TkwPDFDocumentRepository& ARepository);
  TkwImageSize Size() const { return FSize; }

protected:
  // The stored (encoded) bytes of the image.
  virtual const TkwBytes& StreamData() const = 0;
  // Fills the keys after "Type" and "Subtype", in the order they are written.
  virtual void FillDictionary(TkwPDFDictionary& ADictionary, TkwPDFDocumentRepository& ARepository) = 0;

  TkwImageSize FSize;
};

// Images in a device colour space, one filter.
class TkwPDFDeviceImageToXObjectConverter : public TkwPDFImageToXObjectConverter {
public:
  using TkwPDFImageToXObjectConverter::TkwPDFImageToXObjectConverter;
  // "DeviceRGB" unless set.
  std::string FColorSpaceClass = "DeviceRGB";
  // Empty unless set.
  std::vector<double> FDecode;

protected:
  virtual std::string FilterName() const = 0;
  // The filter's parameters; null when it has none.
  virtual TkwPDFDictionaryRef CreateDecodeParms() const { return nullptr; }
  // The soft mask's stream; null when there is none.
  virtual TkwPDFRef<TkwPDFStream> CreateSoftMask() const { return nullptr; }
  void FillDictionary(TkwPDFDictionary& ADictionary, TkwPDFDocumentRepository& ARepository) override;
};

// JPEG data stored as they are, with the DCT filter.
class TkwPDFImageToDCTImageToXObjectConverter : public TkwPDFDeviceImageToXObjectConverter {
public:
  // AImageData: a baseline JPEG of three components (YCbCr or RGB).
  TkwPDFImageToDCTImageToXObjectConverter(TkwImageSize ASize, TkwBytes AImageData);
  // The picture encoded anew at quality AQuality (1..100).
  static std::unique_ptr<TkwPDFImageToDCTImageToXObjectConverter> ConvertToJPEG(const platform::Picture& AImage,
                                                                                 int AQuality);
  // A four-component JPEG (Adobe-inverted CMYK or YCCK): DeviceCMYK with
  // each component inverted by Decode.
  static std::unique_ptr<TkwPDFImageToDCTImageToXObjectConverter> CreateFromYCCKJPEG(TkwImageSize ASize,
                                                                                      TkwBytes AImageData);
  // True when the data are a baseline (or extended sequential) JPEG.
  static bool IsSequentialJpeg(const TkwBytes& AData);

protected:
  const TkwBytes& StreamData() const override { return FImageData; }
  std::string FilterName() const override { return "DCTDecode"; }

  TkwBytes FImageData;
};

// Lossless RGB rows.
class TkwPDFBitmapToXObjectConverter : public TkwPDFDeviceImageToXObjectConverter {
public:
  using TkwPDFDeviceImageToXObjectConverter::TkwPDFDeviceImageToXObjectConverter;
  virtual int ComponentCount() const = 0;
  const TkwBytes& ImageData() const { return FImageData; }

protected:
  // Reads the bitmap's rows (blue, green, red[, alpha] per pixel) into the row encoders.
  void ConvertRows(const platform::Bitmap& ABitmap);
  virtual void WriteAlpha(const uint8_t*, int) {}
  virtual void EndAlphaRow() {}
  const TkwBytes& StreamData() const override { return FImageData; }
  std::string FilterName() const override { return "FlateDecode"; }
  TkwPDFDictionaryRef CreateDecodeParms() const override;

  TkwBytes FImageData;
};

class TkwPDF24bppBitmapToXObjectConverter : public TkwPDFBitmapToXObjectConverter {
public:
  // ABitmap: Rgb24 pixels.
  explicit TkwPDF24bppBitmapToXObjectConverter(const platform::Bitmap& ABitmap);
  int ComponentCount() const override { return 3; }
};

class TkwPDF32bppBitmapToXObjectConverter : public TkwPDFBitmapToXObjectConverter {
public:
  // ABitmap: Argb32 pixels (not premultiplied).
  explicit TkwPDF32bppBitmapToXObjectConverter(const platform::Bitmap& ABitmap);
  ~TkwPDF32bppBitmapToXObjectConverter() override;
  int ComponentCount() const override { return 4; }
  // Some pixel is not fully opaque: the image gets a soft mask.
  bool HasMask() const { return FHasMask; }
  const TkwBytes& SMaskImageData() const { return FSMaskImageData; }

protected:
  void WriteAlpha(const uint8_t* APixel, int AWidth) override;
  void EndAlphaRow() override;
  TkwPDFRef<TkwPDFStream> CreateSoftMask() const override;

private:
  bool FHasMask = false;
  std::unique_ptr<class TkwPDFImageStreamFlateEncoder> FSMaskEncoder;
  TkwBytes FSMaskImageData;
};

// Palette pictures: an Indexed colour space over DeviceGray or DeviceRGB,
// the first fully transparent entry as a colour-key mask.
class TkwPDFIndexedImageToXObjectConverter : public TkwPDFImageToXObjectConverter {
public:
  // AImage: Indexed1 or Indexed8 pixels with a palette.
  explicit TkwPDFIndexedImageToXObjectConverter(const platform::Picture& AImage);
  int BitsPerComponent() const { return FBitsPerComponent; }
  const TkwPDFRanges& ColorKeyMask() const { return FColorKeyMask; }
  const TkwBytes& LookupTable() const { return FLookupTable; }

protected:
  const TkwBytes& StreamData() const override { return FImageData; }
  void FillDictionary(TkwPDFDictionary& ADictionary, TkwPDFDocumentRepository& ARepository) override;

private:
  int FBitsPerComponent = 8;
  TkwPDFRanges FColorKeyMask;
  TkwBytes FImageData;
  TkwBytes FLookupTable;
  int FMaxValue = 0;
  std::string FBaseColorSpaceClass = "DeviceRGB";
};

}  // namespace kw
