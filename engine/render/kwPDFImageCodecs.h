#pragma once
// Image codecs that have their own decoders (JBIG2, JPEG 2000): each
// registers under its filter name, and the image decoder asks the registry
// for the last filter of an image's chain. A filter without a registered
// codec makes the image undrawable (a warning, nothing painted).
#include <memory>
#include <string>

#include "engine/base/kwPDFObjects.h"
#include "engine/render/kwPDFImageRowSource.h"

namespace kw {

class TkwPDFCustomStreamFilter;
class TkwPDFDocumentImage;

class IkwPDFImageCodec {
public:
  virtual ~IkwPDFImageCodec() = default;
  // Rows of the decoded image, one byte per component, top to bottom.
  // AData is the filter's input (the earlier filters of the chain applied)
  // and AFilter holds its parameters (e.g. JBIG2 globals). Channels() is the
  // image's colour-space component count, or the codec's own count when the
  // image has no colour space (1 gray, 3 RGB, 4 CMYK; HasAlpha() for an
  // alpha channel in the data). A codec may deliver a smaller image than the
  // dictionary's when AMinWidth x AMinHeight (0: full size) allows it.
  // Throws EkwPDFException or EkwPDFAbortException for broken data.
  virtual TkwPDFImageRowSourcePtr CreateSource(const TkwBytes& AData, TkwPDFCustomStreamFilter& AFilter,
                                               const TkwPDFDocumentImage& AImage, int AMinWidth,
                                               int AMinHeight) = 0;
};

class TkwPDFImageCodecRegistry {
public:
  // Registers (or with null removes) the codec of a filter ("JBIG2Decode", "JPXDecode").
  static void Register(const std::string& AFilterName, std::shared_ptr<IkwPDFImageCodec> ACodec);
  static std::shared_ptr<IkwPDFImageCodec> Find(const std::string& AFilterName);
};

}  // namespace kw
