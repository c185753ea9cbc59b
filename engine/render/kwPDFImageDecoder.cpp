/*
 * Turns a PDF image's encoded stream into a premultiplied BGRA bitmap or an 8-bit mask at a
 * requested size by chaining row sources. CreateSamples runs the stream filters and yields raw
 * sample rows from a JPEG decoder, a registered codec, a lazy Flate reader or a memory buffer.
 * Colour-key alpha, the scaler, Decode-and-colour conversion and the mask table are wrapped around
 * these rows in turn. DecodeUnchecked pulls one row at a time and writes the bitmap. Faults travel
 * as TImageError, and Decode turns them into a message and a null result.
 */
#include "engine/render/kwPDFImageDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/base/kwPDFExceptions.h"
#include "engine/filters/kwPDFFlateLZWDecodeFilter.h"
#include "engine/filters/kwPDFStreamFilter.h"
#include "engine/render/kwPDFImageCodecs.h"
#include "engine/render/kwPDFImageSampleSource.h"
#include "engine/render/kwPDFImageScaler.h"
#include "platform/imaging/kwJpegDecoder.h"

#include <zlib.h>

namespace kw {
namespace {

// A decoding failure with the reason that goes into the document's warnings.
struct TImageError {
  std::string Message;
};

// Thrown up through the row sources to Decode, which copies the message into AError.
[[noreturn]] void Fail(std::string AMessage) { throw TImageError{std::move(AMessage)}; }

bool IsIndexed(const TkwPDFCustomColorSpace* ASpace) { return ASpace && ASpace->GetTypeName() == "Indexed"; }

// ---- JPEG rows ----------------------------------------------------------------

class TJpegSource : public TkwPDFImageRowSource {
public:
  // Starts the decoder at once so that width, height and component count are known before any row
  // is read; a failed start throws, so no source is ever made for data that cannot begin.
  TJpegSource(TkwBytes AData, int AMinWidth, int AMinHeight, int AFallbackHeight)
      : TkwPDFImageRowSource(0, 0, 0), FData(std::move(AData)) {
    platform::JpegDecodeOptions options;
    options.MinWidth = AMinWidth;
    options.MinHeight = AMinHeight;
    options.FallbackHeight = AFallbackHeight;
    // Four-component data are used as stored (YCCK converted to CMYK by the
    // codec), whatever the Adobe segment says: inverting them turns the CMYK
    // JPEGs of real files into negatives. A file that stores inverted ink
    // says so with its Decode array, which the colour conversion applies.
    options.Cmyk = platform::JpegCmykOutput::AsStored;
    // FData is declared before FDecoder, so the bytes the decoder points into are destroyed after
    // it.
    FDecoder = std::make_unique<platform::JpegDecoder>(FData.data(), FData.size(), options);
    if (!FDecoder->Start()) Fail("JPEG data cannot be decoded: " + FDecoder->Error());
    FWidth = FDecoder->Width();
    FHeight = FDecoder->Height();
    FChannels = FDecoder->Components();
    if (FWidth <= 0 || FHeight <= 0 || FChannels <= 0) Fail("JPEG data without a usable size");
  }
  bool ReadRow(uint8_t* ARow) override {
    if (FRow >= FHeight) return false;
    ++FRow;
    // After an error the missing rows read as all ones, like missing samples.
    if (FDecoder->Failed() || FDecoder->ReadRows(ARow, int(RowBytes()), 1) != 1) std::memset(ARow, 0xFF, RowBytes());
    return true;
  }
  bool Failed() const { return FDecoder->Failed(); }

private:
  TkwBytes FData;
  std::unique_ptr<platform::JpegDecoder> FDecoder;
  int FRow = 0;
};

// Flate data inflated as the rows are read: a large image never exists as
// a whole decoded copy. Corrupt data end the bytes where inflating stops.
class TFlateReader : public IkwPDFImageByteReader {
public:
  explicit TFlateReader(TkwBytes AData) : FData(std::move(AData)) {
    FStream.next_in = FData.data();
    // zlib counts its input in uInt, so any input beyond 4 GiB minus one byte is cut off here.
    FStream.avail_in = static_cast<uInt>(std::min<size_t>(FData.size(), 0xFFFFFFFFu));
    // Two bytes or fewer cannot hold a zlib header; the stream then stays closed, Inflate returns
    // nothing and the constructor fails.
    FOpen = FData.size() > 2 && inflateInit(&FStream) == Z_OK;
    // Data that give no byte at all are broken, not an image of missing rows.
    FPending.resize(4096);
    FPending.resize(Inflate(FPending.data(), FPending.size()));
    if (FPending.empty()) {
      // The destructor does not run when the constructor throws.
      if (FOpen) inflateEnd(&FStream);
      Fail("FlateDecode data cannot be decoded");
    }
  }
  ~TFlateReader() override {
    if (FOpen) inflateEnd(&FStream);
  }
  size_t Read(uint8_t* ABuffer, size_t ACount) override {
    // Copies whatever prefetched bytes are still pending, then inflates straight into the rest of
    // the caller's buffer.
    size_t n = std::min(ACount, FPending.size() - FPendingOffset);
    if (n) std::memcpy(ABuffer, FPending.data() + FPendingOffset, n);
    FPendingOffset += n;
    return n + Inflate(ABuffer + n, ACount - n);
  }

private:
  size_t Inflate(uint8_t* ABuffer, size_t ACount) {
    // Once FDone is set, inflate is never called again, so a stream that ended or broke gives
    // short reads from then on.
    if (!FOpen || FDone || ACount == 0) return 0;
    FStream.next_out = ABuffer;
    FStream.avail_out = static_cast<uInt>(ACount);
    while (FStream.avail_out > 0) {
      const int rc = inflate(&FStream, Z_NO_FLUSH);
      if (rc != Z_OK) {
        FDone = true;  // end of stream, corrupt data, or input used up
        break;
      }
    }
    return ACount - FStream.avail_out;
  }

  TkwBytes FData;
  std::vector<uint8_t> FPending;
  size_t FPendingOffset = 0;
  z_stream FStream{};
  bool FOpen = false, FDone = false;
};

// Appends a colour-key alpha byte to rows of 8-bit samples (JPEG and codec rows).
class TColorKeySource : public TkwPDFImageRowSource {
public:
  // The output has one channel more than the source: an alpha byte after each pixel's samples.
  TColorKeySource(TkwPDFImageRowSourcePtr ASource, const TkwPDFRanges& AKey)
      : TkwPDFImageRowSource(ASource->Width(), ASource->Height(), ASource->Channels() + 1),
        FSource(std::move(ASource)),
        FKey(AKey),
        FRow(FSource->RowBytes()) {
    FHasAlpha = true;
  }
  bool ReadRow(uint8_t* ARow) override {
    if (!FSource->ReadRow(FRow.data())) return false;
    const int n = FSource->Channels();
    for (int x = 0; x < FWidth; ++x) {
      const uint8_t* s = FRow.data() + size_t(x) * size_t(n);
      uint8_t* d = ARow + size_t(x) * size_t(n + 1);
      // A pixel is transparent only when the key has a range for every component and each sample
      // lies in its range; a key with too few ranges keys nothing.
      bool keyed = FKey.size() >= size_t(n);
      for (int c = 0; c < n; ++c) {
        d[c] = s[c];
        if (keyed) keyed = FKey[size_t(c)].Contains(s[c]);
      }
      d[n] = keyed ? 0 : 255;
    }
    return true;
  }

private:
  TkwPDFImageRowSourcePtr FSource;
  TkwPDFRanges FKey;
  std::vector<uint8_t> FRow;
};

// Decode array and colour conversion: samples (and an alpha byte) in,
// red, green, blue (and the alpha byte) out.
class TColorSource : public TkwPDFImageRowSource {
public:
  // Three output channels for RGB, or four when the source carries an alpha byte, which is passed
  // through unchanged.
  TColorSource(TkwPDFImageRowSourcePtr ASource, TkwPDFColorSpaceRef ASpace, TkwPDFRanges ADecode)
      : TkwPDFImageRowSource(ASource->Width(), ASource->Height(), ASource->HasAlpha() ? 4 : 3),
        FSource(std::move(ASource)),
        FSpace(ASpace),
        FDecode(std::move(ADecode)),
        FRow(FSource->RowBytes()) {
    FHasAlpha = FSource->HasAlpha();
    FComponents = FSource->Channels() - (FHasAlpha ? 1 : 0);
    if (FHasAlpha) {
      FSamples.resize(size_t(FWidth) * size_t(FComponents));
      FRGB.resize(size_t(FWidth) * 3);
    }
  }
  bool ReadRow(uint8_t* ARow) override {
    if (!FSource->ReadRow(FRow.data())) return false;
    // A Decode array whose range count differs from the component count is not passed on;
    // TransformScanline gets null instead.
    const TkwPDFRanges* decode = FDecode.size() == size_t(FComponents) ? &FDecode : nullptr;
    if (!FHasAlpha) {
      FSpace->TransformScanline(FRow.data(), size_t(FWidth), ARow, decode);
      return true;
    }
    const size_t n = size_t(FComponents);
    // Strips the alpha byte: each source pixel is n samples plus one, e.g. CMYK with alpha is 5
    // bytes in and 4 copied.
    for (size_t x = 0; x < size_t(FWidth); ++x)
      std::memcpy(FSamples.data() + x * n, FRow.data() + x * (n + 1), n);
    FSpace->TransformScanline(FSamples.data(), size_t(FWidth), FRGB.data(), decode);
    for (size_t x = 0; x < size_t(FWidth); ++x) {
      std::memcpy(ARow + x * 4, FRGB.data() + x * 3, 3);
      ARow[x * 4 + 3] = FRow[x * (n + 1) + n];
    }
    return true;
  }

private:
  TkwPDFImageRowSourcePtr FSource;
  TkwPDFColorSpaceRef FSpace;
  TkwPDFRanges FDecode;
  int FComponents = 0;
  std::vector<uint8_t> FRow, FSamples, FRGB;
};

// The first channel through a 256-entry table, one byte per pixel out.
class TTableSource : public TkwPDFImageRowSource {
public:
  TTableSource(TkwPDFImageRowSourcePtr ASource, const uint8_t (&ATable)[256])
      : TkwPDFImageRowSource(ASource->Width(), ASource->Height(), 1), FSource(std::move(ASource)), FRow(FSource->RowBytes()) {
    std::memcpy(FTable, ATable, 256);
  }
  bool ReadRow(uint8_t* ARow) override {
    if (!FSource->ReadRow(FRow.data())) return false;
    const size_t step = size_t(FSource->Channels());
    // Only the first channel of each source pixel is looked up; the step skips any others.
    for (size_t x = 0; x < size_t(FWidth); ++x) ARow[x] = FTable[FRow[x * step]];
    return true;
  }

private:
  TkwPDFImageRowSourcePtr FSource;
  uint8_t FTable[256];
  std::vector<uint8_t> FRow;
};

// Maps 0..1 to 0..255 with rounding: NaN and values at or below 0 give 0, values at or above 1
// give 255, and e.g. 0.5 gives 128.
uint8_t UnitToByte(double AValue) {
  if (!(AValue > 0)) return 0;
  if (AValue >= 1) return 255;
  return static_cast<uint8_t>(std::lround(AValue * 255));
}

// The samples of an image, before scaling and colour conversion. ASpace
// and ADecode say how to read them; a JPEG or a codec whose component count
// differs from the colour space's brings its own device space.
struct TSamples {
  TkwPDFImageRowSourcePtr Source;
  TkwPDFColorSpaceRef Space;
  TkwPDFRanges Decode;
};

// Size of the raw samples once the byte filters have run: the row bytes from SourceRowBytes times
// the height, counting at least one component and treating a negative height as zero.
uint64_t NeededBytes(const TkwPDFDocumentImage& AImage) {
  const int components = std::max(AImage.ComponentCount(), 1);
  return TkwPDFImageSampleSource::SourceRowBytes(AImage.Width(), components, AImage.BitsPerComponent()) *
         uint64_t(std::max(AImage.Height(), 0));
}

void CheckSize(const TkwPDFDocumentImage& AImage) {
  if (AImage.Width() <= 0 || AImage.Height() <= 0) Fail("image without a size");
  if (int64_t(AImage.Width()) * AImage.Height() > TkwPDFImageDecoder::kMaxSourcePixels)
    Fail("image of " + std::to_string(AImage.Width()) + " x " + std::to_string(AImage.Height()) +
         " pixels is above the ceiling");
}

// Runs the filter chain in order. Byte filters transform the data in memory, each capped at twice
// the expected samples plus 64 KiB, or at the stream limit. A DCT or codec filter ends the loop,
// and its rows become the samples. A final Flate filter without a predictor is inflated lazily by
// the sample reader.
TSamples CreateSamples(const TkwPDFDocumentImage& AImage, TkwImageSize ATarget) {
  CheckSize(AImage);
  TSamples result;
  result.Space = AImage.ColorSpace();
  result.Decode = AImage.DecodeRanges();
  TkwBytes data = AImage.EncodedData();
  TkwPDFStreamFilters filters = TkwPDFStreamFilters::Create(*AImage.StreamDictionary());
  const uint64_t needed = NeededBytes(AImage);
  // E.g. a 1000 x 1000 RGB 8-bit image with 3000 row bytes needs 3,000,000 bytes, so each filter
  // may output at most 6,065,536.
  const size_t limit =
      static_cast<size_t>(std::min<uint64_t>(needed * 2 + 65536, uint64_t(kwPDFStreamOutputLimit)));
  // Smaller targets are passed to decoders as minimum sizes so they may deliver a reduced image; 0
  // asks for the full size.
  const int minWidth = ATarget.Width < AImage.Width() ? ATarget.Width : 0;
  const int minHeight = ATarget.Height < AImage.Height() ? ATarget.Height : 0;

  std::unique_ptr<IkwPDFImageByteReader> flate;
  for (size_t i = 0; i < filters.Count(); ++i) {
    TkwPDFCustomStreamFilter& filter = *filters.Items()[i];
    const std::string name = filter.GetName();
    TkwPDFImageRowSourcePtr codecRows;
    if (name == "DCTDecode") {
      // Leading whitespace before the JPEG's start marker is dropped.
      size_t skip = 0;
      while (skip < data.size() && data[skip] != 0xFF) ++skip;
      if (skip) data.erase(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(skip));
      codecRows = std::make_unique<TJpegSource>(std::move(data), minWidth, minHeight, AImage.Height());
    } else if (name == "JPXDecode" || name == "JBIG2Decode") {
      auto codec = TkwPDFImageCodecRegistry::Find(name);
      // Without a registered codec the image fails here, and Get then records a warning and draws
      // nothing.
      if (!codec) Fail(name + " images are not decoded yet");
      codecRows = codec->CreateSource(data, filter, AImage, minWidth, minHeight);
      if (!codecRows) Fail(name + " data cannot be decoded");
    } else if (i + 1 == filters.Count() && name == "FlateDecode" &&
               static_cast<TkwPDFFlateDecodeFilter&>(filter).Predictor().FPredictor <= 1) {
      flate = std::make_unique<TFlateReader>(std::move(data));
      data.clear();
      continue;
    } else {
      // Image filters other than CCITTFax, which reach here only after the DCT, JPX and JBIG2
      // branches above, are passed over and leave the data as they are.
      if (!filter.IsImageFilter() || name == "CCITTFaxDecode") {
        const bool hadData = !data.empty();
        filter.SetOutputLimit(limit);
        data = filter.Decode(data);
        if (hadData && data.empty()) Fail(name + " data cannot be decoded");
      }
      continue;
    }
    // A JPEG or a codec: its rows are the samples.
    const int channels = codecRows->Channels() - (codecRows->HasAlpha() ? 1 : 0);
    if (AImage.HasMask()) {
      // A mask is read as one channel of coverage, so any other component count fails.
      if (channels != 1) Fail("image mask data with more than one component");
    } else if (!result.Space || result.Space->ComponentCount() != channels) {
      const char* device = channels == 1 ? "DeviceGray" : channels == 3 ? "DeviceRGB" : channels == 4 ? "DeviceCMYK" : nullptr;
      if (!device) Fail("image data with " + std::to_string(channels) + " components");
      result.Space = TkwPDFColorSpaceFactory::CreateColorSpace(device);
      result.Decode = result.Space->CreateDefaultDecodeArray(8);
    }
    // Colour-key masking is added only when the rows carry no alpha of their own.
    if (!AImage.ColorKeyMask().empty() && !codecRows->HasAlpha())
      codecRows = std::make_unique<TColorKeySource>(std::move(codecRows), AImage.ColorKeyMask());
    result.Source = std::move(codecRows);
    return result;
  }

  const int bits = AImage.BitsPerComponent();
  if (!TkwPDFImageSampleSource::IsDepthSupported(bits))
    Fail("unsupported BitsPerComponent " + std::to_string(bits));
  if (AImage.ComponentCount() <= 0 || (!AImage.HasMask() && !result.Space)) Fail("image without a colour space");
  // The sample size is checked only on this path, since JPEG and codec images are decoded row by
  // row and never hold all their samples at once.
  if (needed == 0 || needed > kwPDFStreamOutputLimit) Fail("image data above the ceiling");
  std::unique_ptr<IkwPDFImageByteReader> reader =
      flate ? std::move(flate) : std::make_unique<TkwPDFImageMemoryReader>(std::move(data));
  result.Source = std::make_unique<TkwPDFImageSampleSource>(std::move(reader), AImage.Width(), AImage.Height(),
                                                            AImage.ComponentCount(), bits, AImage.ColorKeyMask());
  return result;
}

// Red, green, blue premultiplied by alpha into blue, green, red, alpha.
inline void StorePremultiplied(uint8_t* D, uint8_t R, uint8_t G, uint8_t B, uint8_t A) {
  if (A == 255) {
    D[0] = B, D[1] = G, D[2] = R, D[3] = 255;
  } else {
    D[0] = static_cast<uint8_t>((B * A + 127) / 255);
    D[1] = static_cast<uint8_t>((G * A + 127) / 255);
    D[2] = static_cast<uint8_t>((R * A + 127) / 255);
    D[3] = A;
  }
}

// Builds the bitmap row by row. A stencil image becomes a mask of coverage bytes. Any other image
// becomes premultiplied BGRA, taking alpha from the soft mask, else from a one-bit mask, else from
// the colour rows' own alpha byte, else opaque.
TkwPDFDecodedImageRef DecodeUnchecked(const TkwPDFDocumentImage& AImage, TkwImageSize ASize) {
  auto image = std::make_shared<TkwPDFDecodedImage>();
  image->Width = ASize.Width;
  image->Height = ASize.Height;
  if (AImage.HasMask()) {
    image->Format = TkwPDFDecodedImageFormat::difMask8;
    // Mask rows are padded to a multiple of four bytes, e.g. width 10 gives stride 12.
    image->Stride = (ASize.Width + 3) & ~3;
    image->IsOpaque = false;
    image->Pixels.assign(size_t(image->Stride) * size_t(ASize.Height), 0);
    auto source = TkwPDFImageDecoder::CreateMaskSource(AImage, ASize, false);
    for (int y = 0; y < ASize.Height; ++y)
      if (!source->ReadRow(image->ScanLine(y))) break;
    return image;
  }

  image->Format = TkwPDFDecodedImageFormat::difPArgb32;
  image->Stride = ASize.Width * 4;
  auto color = TkwPDFImageDecoder::CreateColorSource(AImage, ASize);
  TkwPDFImageRowSourcePtr alpha;
  std::vector<double> matte;  // red, green, blue in 0..1
  if (const TkwPDFDocumentImage* smask = AImage.SoftMask()) {
    alpha = TkwPDFImageDecoder::CreateMaskSource(*smask, ASize, true);
    const std::vector<double>& m = smask->Matte();
    const TkwPDFCustomColorSpace* space = AImage.ColorSpace();
    // The Matte entry is used only when it has one value per component of the base image's colour
    // space; it is converted to RGB once for all pixels.
    if (space && !m.empty() && m.size() == size_t(space->ComponentCount())) {
      TkwPDFARGBColor rgb = space->ToARGB(m);
      matte = {rgb.FRed, rgb.FGreen, rgb.FBlue};
    }
  } else if (AImage.HasOneBitMask()) {
    alpha = TkwPDFImageDecoder::CreateMaskSource(*AImage.Mask(), ASize, false);
  }

  image->Pixels.resize(size_t(image->Stride) * size_t(ASize.Height));
  std::vector<uint8_t> row(color->RowBytes()), alphaRow(size_t(ASize.Width), 255);
  const bool rowAlpha = color->HasAlpha();
  bool opaque = true;
  for (int y = 0; y < ASize.Height; ++y) {
    // Rows that a source cannot deliver are filled with 255, giving white colour and opaque alpha.
    if (!color->ReadRow(row.data())) std::fill(row.begin(), row.end(), 255);
    if (alpha && !alpha->ReadRow(alphaRow.data())) std::fill(alphaRow.begin(), alphaRow.end(), 255);
    uint8_t* d = image->ScanLine(y);
    const size_t step = rowAlpha ? 4 : 3;
    for (int x = 0; x < ASize.Width; ++x, d += 4) {
      const uint8_t* s = row.data() + size_t(x) * step;
      uint8_t a = alpha ? alphaRow[size_t(x)] : (rowAlpha ? s[3] : 255);
      uint8_t r = s[0], g = s[1], b = s[2];
      if (!matte.empty() && a < 255) {
        // Undo the premultiplication with the matte colour.
        if (a == 0) {
          r = g = b = 255;
        } else {
          const float af = a / 255.0f;
          auto un = [&](uint8_t c, double m) {
            // Inverts c = m + a(v - m): e.g. matte 1, alpha 0.5 and stored 0.75 give 1 + (0.75 -
            // 1) / 0.5 = 0.5.
            float v = float(m) + (c / 255.0f - float(m)) / af;
            v = std::clamp(v, 0.0f, 1.0f);
            return static_cast<uint8_t>(v * 255);
          };
          r = un(r, matte[0]), g = un(g, matte[1]), b = un(b, matte[2]);
        }
      }
      opaque &= a == 255;
      StorePremultiplied(d, r, g, b, a);
    }
  }
  image->IsOpaque = opaque;
  return image;
}

}  // namespace

// Pixel size of the unit square's image on the device: the lengths of the transformed x and y unit
// vectors, rounded and clamped to 1..2^20; e.g. a matrix scaling by 300 and 200 gives 300 x 200.
TkwPDFImageParameters TkwPDFImageParameters::ForDevice(const TkwPDFTransformationMatrix& M) {
  TkwPDFImageParameters p;
  auto edge = [](double x, double y) {
    double v = std::hypot(x, y);
    if (!std::isfinite(v)) return 1 << 20;
    return static_cast<int>(std::clamp(std::lround(v), 1L, long(1 << 20)));
  };
  p.Width = edge(M.A(), M.B());
  p.Height = edge(M.C(), M.D());
  return p;
}

// Starts from the image's own size, at least 1 x 1. A request smaller in either dimension reduces
// the size only for images above kReduceAbovePixels, while a request that is not smaller may
// enlarge the size to that of a larger mask. Any result above kMaxDecodedPixels is then shrunk by
// the same factor on both sides.
TkwImageSize TkwPDFImageDecoder::DecodedSize(const TkwPDFDocumentImage& AImage, const TkwPDFImageParameters& P) {
  const int w = std::max(AImage.Width(), 1), h = std::max(AImage.Height(), 1);
  TkwImageSize size{w, h};
  if (!P.IsNull()) {
    const int w2 = std::min(w, P.Width), h2 = std::min(h, P.Height);
    if (w2 == w && h2 == h) {
      // Not reduced: an image smaller than its mask is scaled up to the mask.
      TkwImageSize reference;
      if (AImage.HasOneBitMask())
        reference = {AImage.Mask()->Width(), AImage.Mask()->Height()};
      else if (AImage.SoftMask())
        reference = {AImage.SoftMask()->Width(), AImage.SoftMask()->Height()};
      if ((w < reference.Width || h < reference.Height) && reference.Width > 0 && reference.Height > 0 &&
          int64_t(reference.Width) * reference.Height <= kMaxSourcePixels)
        size = reference;
    } else if (int64_t(w) * h > kReduceAbovePixels) {
      size = {w2, h2};
    }
  }
  const int64_t pixels = int64_t(size.Width) * size.Height;
  if (pixels > kMaxDecodedPixels) {
    // Taking the square root of the ratio keeps the aspect ratio; e.g. four times too many pixels
    // halves each side.
    const double f = std::sqrt(double(kMaxDecodedPixels) / double(pixels));
    size = {std::max(1, int(size.Width * f)), std::max(1, int(size.Height * f))};
  }
  return size;
}

// Budget estimate: the encoded bytes plus the raw sample bytes of the image and of each mask, plus
// the output at 4 bytes per pixel and one more per pixel for a mask.
uint64_t TkwPDFImageDecoder::EstimateMemory(const TkwPDFDocumentImage& AImage, TkwImageSize ASize) {
  auto samples = [](const TkwPDFDocumentImage& I) -> uint64_t {
    if (I.Width() <= 0 || I.Height() <= 0 || int64_t(I.Width()) * I.Height() > kMaxSourcePixels) return 0;
    // The encoded data and, for byte filters, the decoded samples (JPEG and
    // codec rows are decoded row by row).
    const uint64_t encoded = I.EncodedSize();
    return encoded + NeededBytes(I);
  };
  const uint64_t pixels = uint64_t(ASize.Width) * uint64_t(ASize.Height);
  uint64_t total = samples(AImage) + pixels * 4;
  if (AImage.SoftMask()) total += samples(*AImage.SoftMask()) + pixels;
  if (AImage.HasOneBitMask()) total += samples(*AImage.Mask()) + pixels;
  return total;
}

// Indexed images, and images enlarged in both directions, are converted first and scaled after;
// all others are scaled in their own samples, then converted at the target size.
TkwPDFImageRowSourcePtr TkwPDFImageDecoder::CreateColorSource(const TkwPDFDocumentImage& AImage, TkwImageSize ASize) {
  TSamples s = CreateSamples(AImage, ASize);
  if (!s.Space) Fail("image without a colour space");
  const bool enlarge = s.Source->Width() < ASize.Width && s.Source->Height() < ASize.Height;
  if (IsIndexed(s.Space.get()) || enlarge) {
    // Palette indices cannot be interpolated; small images convert fewer pixels first.
    auto color = std::make_unique<TColorSource>(std::move(s.Source), s.Space, s.Decode);
    return TkwPDFImageScaler::Create(std::move(color), ASize.Width, ASize.Height);
  }
  auto scaled = TkwPDFImageScaler::Create(std::move(s.Source), ASize.Width, ASize.Height);
  return std::make_unique<TColorSource>(std::move(scaled), s.Space, s.Decode);
}

// Mask and soft-mask samples become one coverage byte per pixel through a 256-entry table and are
// then scaled.
TkwPDFImageRowSourcePtr TkwPDFImageDecoder::CreateMaskSource(const TkwPDFDocumentImage& AImage, TkwImageSize ASize,
                                                             bool ASoftMask) {
  TSamples s = CreateSamples(AImage, ASize);
  // The first component through its decode range: a soft mask's gray is
  // its alpha; a stencil paints where the decoded value is 0.
  const TkwPDFRange range = s.Decode.empty() ? TkwPDFRange{0, 1} : s.Decode.front();
  uint8_t table[256];
  for (int v = 0; v < 256; ++v) {
    // E.g. a stencil with Decode [1 0] gets value 1 - v/255 and coverage UnitToByte(v/255), so
    // sample 255 paints fully and sample 0 not at all.
    const double value = range.FMin + v * (range.FMax - range.FMin) / 255.0;
    table[v] = ASoftMask ? UnitToByte(value) : UnitToByte(1 - value);
  }
  auto coverage = std::make_unique<TTableSource>(std::move(s.Source), table);
  return TkwPDFImageScaler::Create(std::move(coverage), ASize.Width, ASize.Height);
}

// Checks the target size, then turns the listed exception types into a message in AError and a
// null result; other exceptions propagate.
TkwPDFDecodedImageRef TkwPDFImageDecoder::Decode(const TkwPDFDocumentImage& AImage, TkwImageSize ASize,
                                                 std::string& AError) {
  if (ASize.Width <= 0 || ASize.Height <= 0 || int64_t(ASize.Width) * ASize.Height > kMaxDecodedPixels) {
    AError = "requested image size is out of range";
    return nullptr;
  }
  try {
    return DecodeUnchecked(AImage, ASize);
  } catch (const TImageError& e) {
    AError = e.Message;
  } catch (const EkwPDFAbortException&) {
    AError = "image data cannot be read";
  } catch (const EkwPDFException& e) {
    AError = e.what();
  } catch (const std::bad_alloc&) {
    AError = "out of memory while decoding the image";
  } catch (const std::exception& e) {
    AError = e.what();
  }
  return nullptr;
}

}  // namespace kw
