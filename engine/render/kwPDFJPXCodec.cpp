#include "engine/render/kwPDFJPXCodec.h"

#include <mutex>

#include "engine/codecs/kwJPXColorTransformation.h"
#include "engine/codecs/kwJPXRowDecoder.h"
#include "engine/render/kwPDFDocumentImage.h"
#include "engine/render/kwPDFImageCodecs.h"

namespace kw {
namespace {

class TJPXRows : public TkwPDFImageRowSource {
public:
  TJPXRows(std::shared_ptr<const TkwJPXImage> AImage, TkwJPXDecodeOptions AOptions, bool AHasAlpha)
      : TkwPDFImageRowSource(0, 0, 0), FDecoder(std::move(AImage), std::move(AOptions)) {
    FWidth = FDecoder.Width();
    FHeight = FDecoder.Height();
    FChannels = FDecoder.Channels();
    FHasAlpha = AHasAlpha;
  }
  bool ReadRow(uint8_t* ARow) override { return FDecoder.ReadRow(ARow); }

private:
  TkwJPXRowDecoder FDecoder;
};

// The number of colour channels the JPEG 2000 data describe on their own.
int OwnColorChannels(const TkwJPXColorInfo& AColor, int AAvailable) {
  switch (AColor.FEnumeratedColorSpace) {
    case 16: case 18: case 20: case 21: return 3;  // sRGB, sYCC, e-sRGB, ROMM-RGB
    case 17: return 1;                             // greyscale
    case 12: return 4;                             // CMYK
    default: break;
  }
  const int own = AAvailable - (AColor.FOpacityChannel >= 0 ? 1 : 0);
  return own >= 4 ? 4 : own >= 3 ? 3 : 1;
}

class TkwPDFJPXCodec : public IkwPDFImageCodec {
public:
  TkwPDFImageRowSourcePtr CreateSource(const TkwBytes& AData, TkwPDFCustomStreamFilter&,
                                       const TkwPDFDocumentImage& AImage, int AMinWidth, int AMinHeight) override {
    std::shared_ptr<const TkwJPXImage> image = TkwJPXImage::DecodeImage(AData);
    const TkwJPXColorInfo& color = image->ColorInfo();
    TkwJPXDecodeOptions options;
    // A palette gives the colours unless the dictionary's colour space reads
    // the indexes itself (an Indexed space).
    const int mapped = TkwJPXColorTransformation::AvailableChannels(*image, true);
    if (AImage.ColorSpace() && AImage.ColorSpace()->ComponentCount() != mapped) options.FApplyPalette = false;
    const int available = TkwJPXColorTransformation::AvailableChannels(*image, options.FApplyPalette);
    // The dictionary's colour space decides the channel count; without one
    // (or with too few components for it) the data's own description does.
    int colors = OwnColorChannels(color, available);
    if (AImage.ColorSpace()) colors = AImage.ColorSpace()->ComponentCount();
    if (AImage.HasMask()) colors = 1;
    const int opacity = AImage.SMaskInData() != 0 ? color.FOpacityChannel : -1;
    for (int c = 0; c < available && int(options.FChannels.size()) < colors; ++c)
      if (c != opacity) options.FChannels.push_back(c);
    if (int(options.FChannels.size()) < colors) {
      // Fewer components than the colour space has: use what there is.
      options.FChannels.clear();
      const int own = OwnColorChannels(color, available);
      for (int c = 0; c < available && int(options.FChannels.size()) < own; ++c)
        if (c != opacity) options.FChannels.push_back(c);
    }
    int alpha = opacity;
    if (AImage.SMaskInData() != 0 && alpha < 0 && available > int(options.FChannels.size()))
      alpha = int(options.FChannels.size());
    if (alpha >= 0) options.FChannels.push_back(alpha);
    options.FReduce = TkwJPXRowDecoder::ReduceFor(*image, AMinWidth, AMinHeight);
    return std::make_unique<TJPXRows>(std::move(image), std::move(options), alpha >= 0);
  }
};

}  // namespace

void kwRegisterJPXCodec() {
  static std::once_flag once;
  std::call_once(once, [] { TkwPDFImageCodecRegistry::Register("JPXDecode", std::make_shared<TkwPDFJPXCodec>()); });
}

}  // namespace kw
