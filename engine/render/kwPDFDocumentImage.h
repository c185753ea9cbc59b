#pragma once
// Image XObjects and inline images: what their dictionary says about the
// samples (size, depth, colour space, Decode), their masks and where their
// data is. Immutable once read; the pixels are made by TkwPDFImageDecoder.
#include <mutex>
#include <string>
#include <vector>

#include "engine/base/kwPDFGeometry.h"
#include "engine/base/kwPDFObjects.h"
#include "engine/model/kwPDFObject.h"
#include "engine/content/kwPDFColorSpace.h"
#include "engine/content/kwPDFCommandInterpreterInterface.h"

namespace kw {

class TkwPDFPaintImageCommand;
class TkwPDFDocumentImage;
using TkwPDFDocumentImageRef = TkwPDFRef<TkwPDFDocumentImage>;

class TkwPDFDocumentImage : public TkwPDFObject, public IkwPDFDrawableObject {
public:
  explicit TkwPDFDocumentImage(TkwPDFObject* AParent = nullptr);
  ~TkwPDFDocumentImage() override;

  // An image from raw (unfiltered) sample bytes.
  TkwPDFDocumentImage(TkwBytes AImageData, int AWidth, int AHeight, int ABitsPerComponent);
  // The image of an inline image command (its dictionary with abbreviated
  // keys, its data and the colour space resolved while parsing).
  static TkwPDFDocumentImageRef CreateInline(const TkwPDFPaintImageCommand& ACommand,
                                             TkwPDFDocumentRepository* ARepository);

  std::string GetTypeName() const override { return "Image"; }
  // Do hands the image to the interpreter.
  void Draw(IkwPDFCommandInterpreter& AInterpreter) override { AInterpreter.DrawImage(this); }
  void ReleaseLinks() override;

  // ---- what the dictionary says ----
  const std::string& GUID() const { return FGUID; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  int BitsPerComponent() const { return FBitsPerComponent; }
  int ComponentCount() const { return FComponentCount; }
  TkwPDFCustomColorSpace* ColorSpace() const { return FColorSpace.get(); }
  // One range per component (one for masks and images without a colour space).
  const TkwPDFRanges& DecodeRanges() const { return FDecodeRanges; }
  // Ordered (min, max) raw sample values per component; empty without a colour key.
  const TkwPDFRanges& ColorKeyMask() const { return FColorKeyMask; }
  bool HasMask() const { return FHasMask; }  // ImageMask: a stencil
  TkwPDFDocumentImage* Mask() const { return FMask.get(); }
  TkwPDFDocumentImage* SoftMask() const { return FSoftMask.get(); }
  const std::vector<double>& Matte() const { return FMatte; }
  bool NeedInterpolate() const { return FNeedInterpolate; }
  int SMaskInData() const { return FSMaskInData; }
  const std::string& Intent() const { return FIntent; }
  // An explicit mask of one bit per sample (and one component at most).
  bool HasOneBitMask() const;

  // ---- the data ----
  // The dictionary that names the filters ("Filter"/"DecodeParms", or "F"/"DP").
  TkwPDFDictionary* StreamDictionary() const { return FDictionary.get(); }
  // The encoded bytes (decrypted); empty for an image without data.
  TkwBytes EncodedData() const;
  // The size of the stored (still encoded) data, without reading it.
  size_t EncodedSize() const { return FStream ? FStream->Data().size() : FInlineData.size(); }
  bool HasData() const { return FStream || FHasInlineData; }
  // An image XObject of the document (inline images and images made from
  // bytes have no identity there and are not cached).
  bool IsDocumentObject() const { return FStream && !FHasInlineData; }

  // Serialises decoding of this image for the shared cache: a second thread
  // asking for the same image waits for the first and then finds its result.
  std::mutex& DecodeLock() const { return FDecodeLock; }

  // Masks and soft masks are read this deep (a mask's own masks are ignored).
  static constexpr int kMaxMaskDepth = 1;

protected:
  void DoRead(TkwPDFDictionary* ADictionary) override;

private:
  void ReadDictionary(TkwPDFDictionary* ADictionary, bool AInline, int ADepth);
  TkwPDFDocumentImageRef CreateMaskImage(TkwPDFBase* AValue, int ADepth);

  std::string FGUID;
  int FWidth = 0, FHeight = 0;
  int FBitsPerComponent = kwInvalidValue;
  int FComponentCount = 0;
  TkwPDFColorSpaceRef FColorSpace;
  TkwPDFRanges FDecodeRanges;
  TkwPDFRanges FColorKeyMask;
  bool FHasMask = false;
  TkwPDFDocumentImageRef FMask, FSoftMask;
  std::vector<double> FMatte;
  bool FNeedInterpolate = false;
  int FSMaskInData = 0;
  int32_t FStructParent = kwInvalidValue;
  std::string FIntent;

  TkwPDFRef<TkwPDFStream> FStream;
  TkwPDFDictionaryRef FDictionary;
  TkwBytes FInlineData;
  bool FHasInlineData = false;
  int FDepth = 0;
  mutable std::mutex FDecodeLock;
};

// Registers image XObject creation ("Subtype /Image") with the model's
// object factory (once per process).
void kwRegisterImageClasses();

}  // namespace kw
