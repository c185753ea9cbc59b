#include "engine/render/kwPDFJBIG2Codec.h"

#include <algorithm>
#include <cstring>

#include "engine/codecs/kwJBIG2Image.h"
#include "engine/filters/kwPDFImageFilters.h"
#include "engine/render/kwPDFDocumentImage.h"
#include "engine/render/kwPDFImageCodecs.h"

namespace kw {

namespace {

// The decoded page as rows of the image's size: 0 for black, 255 for white;
// what the page does not cover is white.
class TJBIG2Rows : public TkwPDFImageRowSource {
public:
  TJBIG2Rows(TkwJBIG2Bitmap APage, int AWidth, int AHeight)
      : TkwPDFImageRowSource(AWidth, AHeight, 1), FPage(std::move(APage)) {}
  bool ReadRow(uint8_t* ARow) override {
    if (FRow >= FHeight) return false;
    std::memset(ARow, 255, size_t(FWidth));
    if (uint32_t(FRow) < FPage.Height()) {
      const uint8_t* src = FPage.Row(uint32_t(FRow));
      const int n = int(std::min<uint32_t>(FPage.Width(), uint32_t(FWidth)));
      for (int x = 0; x < n; ++x)
        if ((src[x >> 3] >> (7 - (x & 7))) & 1) ARow[x] = 0;
    }
    ++FRow;
    return true;
  }

private:
  TkwJBIG2Bitmap FPage;
  int FRow = 0;
};

class TJBIG2Codec : public IkwPDFImageCodec {
public:
  TkwPDFImageRowSourcePtr CreateSource(const TkwBytes& AData, TkwPDFCustomStreamFilter& AFilter,
                                       const TkwPDFDocumentImage& AImage, int, int) override {
    TkwBytes globals;
    if (auto* jbig2 = dynamic_cast<TkwPDFJBIG2DecodeFilter*>(&AFilter))
      if (TkwJBIG2GlobalSegments* g = jbig2->GlobalSegments()) globals = g->Data();
    TkwJBIG2Image image;
    image.DecodePage(AData, globals);
    TkwJBIG2Bitmap page = image.Page();
    return std::make_unique<TJBIG2Rows>(std::move(page), AImage.Width(), AImage.Height());
  }
};

}  // namespace

void kwRegisterJBIG2Codec() {
  static const bool registered = [] {
    TkwPDFImageCodecRegistry::Register("JBIG2Decode", std::make_shared<TJBIG2Codec>());
    return true;
  }();
  (void)registered;
}

}  // namespace kw
