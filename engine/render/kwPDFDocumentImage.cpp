/*
 * Reads what an image XObject or inline image dictionary says about its samples into fields the
 * decoder reads later. Document streams come through Read and DoRead, and inline commands through
 * CreateInline. Both end in ReadDictionary, which accepts the abbreviated inline keys only when
 * AInline is set. It settles the colour space, the Decode ranges and the component count, then
 * reads SMask and Mask, either as nested images through CreateMaskImage or as colour-key ranges.
 * kwRegisterImageClasses routes "Image" creation through Read and yields no object when reading
 * throws.
 */
#include "engine/render/kwPDFDocumentImage.h"

#include <algorithm>
#include <cmath>

#include "engine/model/kwPDFDocumentRepository.h"
#include "engine/base/kwPDFUtils.h"
#include "engine/model/kwPDFObjectFactory.h"
#include "engine/content/kwPDFCommandPaint.h"

namespace kw {
namespace {

using U = TkwPDFUtils;

// The value under the full key, else under the inline abbreviation.
TkwPDFBase* Entry(TkwPDFDictionary* D, std::string_view AFull, std::string_view AShort, bool AInline) {
  // The full key wins when both are present; the abbreviation is tried only for inline
  // dictionaries and only when one is given (Intent passes an empty one).
  if (TkwPDFBase* v = D->GetObject(AFull)) return v;
  return AInline && !AShort.empty() ? D->GetObject(AShort) : nullptr;
}

// An integer or a whole real number; ADefault otherwise.
int IntOf(TkwPDFBase* AValue, int ADefault) {
  auto* n = kwAsNumber(AValue);
  if (!n) return ADefault;
  double v = n->AsDouble();
  // Fractional, non-finite or out-of-range numbers fall back: 8.0 gives 8, 8.5 gives ADefault.
  if (!std::isfinite(v) || v != std::floor(v) || std::fabs(v) > 2147483647.0) return ADefault;
  return static_cast<int>(v);
}

}  // namespace

TkwPDFDocumentImage::TkwPDFDocumentImage(TkwPDFObject* AParent)
    : TkwPDFObject(AParent), FGUID(U::GenerateGUID()) {}

TkwPDFDocumentImage::~TkwPDFDocumentImage() = default;

TkwPDFDocumentImage::TkwPDFDocumentImage(TkwBytes AImageData, int AWidth, int AHeight, int ABitsPerComponent)
    : TkwPDFDocumentImage(nullptr) {
  // No dictionary keys are read here, so the colour space stays null and the Decode ranges stay
  // empty.
  FInlineData = std::move(AImageData);
  FHasInlineData = true;
  FWidth = AWidth;
  FHeight = AHeight;
  FBitsPerComponent = ABitsPerComponent;
  FDictionary = new TkwPDFDictionary();
}

TkwPDFDocumentImageRef TkwPDFDocumentImage::CreateInline(const TkwPDFPaintImageCommand& ACommand,
                                                         TkwPDFDocumentRepository* ARepository) {
  TkwPDFDocumentImageRef image(new TkwPDFDocumentImage(ARepository ? ARepository->Parent() : nullptr));
  image->FInlineData = ACommand.Data();
  image->FHasInlineData = true;
  // An empty dictionary stands in when the command has none, so ReadDictionary always gets one.
  image->FDictionary = ACommand.Dictionary() ? ACommand.Dictionary() : new TkwPDFDictionary();
  // Set before ReadDictionary because its inline branch never reads ColorSpace. An image mask
  // still replaces it unless it has exactly one component.
  image->FColorSpace = ACommand.ColorSpace();
  image->ReadDictionary(image->FDictionary.get(), true, 0);
  return image;
}

void TkwPDFDocumentImage::ReleaseLinks() {
  FMask.reset();
  FSoftMask.reset();
}

void TkwPDFDocumentImage::DoRead(TkwPDFDictionary* ADictionary) {
  if (!ADictionary) return;
  // FDepth was set by CreateMaskImage before Read for nested masks, so they stop at kMaxMaskDepth.
  FStream = ADictionary->StreamRef();
  FDictionary = ADictionary;
  ReadDictionary(ADictionary, false, FDepth);
}

bool TkwPDFDocumentImage::HasOneBitMask() const {
  // A missing colour space counts as a single component.
  return FMask && FMask->FBitsPerComponent == 1 && (!FMask->FColorSpace || FMask->FColorSpace->ComponentCount() == 1);
}

TkwBytes TkwPDFDocumentImage::EncodedData() const {
  if (FStream) return FStream->DecryptedData();
  return FInlineData;
}

TkwPDFDocumentImageRef TkwPDFDocumentImage::CreateMaskImage(TkwPDFBase* AValue, int ADepth) {
  TkwPDFStream* stream = kwAsStream(AValue);
  // Mask and SMask values may be indirect references, so they are resolved through the repository
  // when there is one.
  if (!stream && GetRepository()) stream = kwAsStream(GetRepository()->ResolveReference(AValue));
  if (!stream || !stream->Dictionary()) return nullptr;
  TkwPDFDocumentImageRef image(new TkwPDFDocumentImage(Parent() ? Parent() : this));
  image->FDepth = ADepth;
  image->Read(stream->Dictionary());
  // Falls back to the stream found here when the dictionary carries no stream reference.
  if (!image->FStream) image->FStream = stream;
  return image;
}

void TkwPDFDocumentImage::ReadDictionary(TkwPDFDictionary* D, bool AInline, int ADepth) {
  TkwPDFDocumentRepository* repository = GetRepository();
  FBitsPerComponent = IntOf(Entry(D, "BitsPerComponent", "BPC", AInline), kwInvalidValue);
  FWidth = IntOf(Entry(D, "Width", "W", AInline), 0);
  FHeight = IntOf(Entry(D, "Height", "H", AInline), 0);
  if (auto* b = kwAsBoolean(Entry(D, "ImageMask", "IM", AInline))) FHasMask = b->Value();
  if (auto* b = kwAsBoolean(Entry(D, "Interpolate", "I", AInline))) FNeedInterpolate = b->Value();
  if (auto* n = kwAsName(Entry(D, "Intent", "", AInline))) FIntent = n->Value();
  FStructParent = U::ConvertToInt(D->GetObject("StructParent"), kwInvalidValue);
  FSMaskInData = U::ConvertToInt(D->GetObject("SMaskInData"), 0);

  // Colour space: an image mask is DeviceGray whatever it says.
  if (FHasMask) {
    // A stencil without a valid BitsPerComponent is read as 1 bit per sample.
    if (!U::IsIntegerValid(FBitsPerComponent)) FBitsPerComponent = 1;
    if (!FColorSpace || FColorSpace->ComponentCount() != 1)
      FColorSpace = TkwPDFColorSpaceFactory::CreateColorSpace("DeviceGray");
  } else if (!AInline) {
    if (TkwPDFBase* cs = D->GetObject("ColorSpace")) {
      try {
        FColorSpace = TkwPDFColorSpaceFactory::CreateColorSpace(repository, cs, nullptr);
      } catch (const EkwPDFAbortException&) {
        FColorSpace.reset();
      } catch (const EkwPDFException&) {
        FColorSpace.reset();
      }
    }
  }

  // Decode: one pair per component; too short an array cannot be read.
  const int decodeCount = FColorSpace && !FHasMask ? std::max(FColorSpace->ComponentCount(), 1) : 1;
  FDecodeRanges.clear();
  if (auto* decode = kwAsArray(Entry(D, "Decode", "D", AInline))) {
    if (decode->Count() < static_cast<size_t>(2 * decodeCount)) throw EkwPDFAbortException();
    for (int i = 0; i < decodeCount; ++i)
      FDecodeRanges.push_back({U::ConvertToDouble(decode->GetElement(size_t(2 * i))),
                               U::ConvertToDouble(decode->GetElement(size_t(2 * i + 1)))});
  } else if (FColorSpace && !FHasMask) {
    // Without a valid depth, the defaults are built as if for 8 bits.
    FDecodeRanges = FColorSpace->CreateDefaultDecodeArray(U::IsIntegerValid(FBitsPerComponent) ? FBitsPerComponent : 8);
  } else {
    FDecodeRanges = {{0, 1}};
  }

  if (!FHasMask) FMatte = D->GetDoubleArray("Matte");

  if (FHasMask)
    FComponentCount = 1;
  else if (FColorSpace && U::IsIntegerValid(FBitsPerComponent))
    FComponentCount = FColorSpace->ComponentCount();
  else
    FComponentCount = 0;

  // Inline images never get masks. A top-level image reads its masks at depth 1, where they stop,
  // so a mask's own masks are ignored.
  if (ADepth >= kMaxMaskDepth || AInline) return;
  if (TkwPDFBase* smask = D->GetObject("SMask")) FSoftMask = CreateMaskImage(smask, ADepth + 1);
  // A stencil mask may carry an SMask, read above, but never a Mask.
  if (FHasMask) return;
  TkwPDFBase* mask = D->GetObject("Mask");
  if (auto* range = kwAsArray(mask)) {
    // The highest raw sample value, 2^bpc - 1, is used to clamp each pair; 255 applies when the
    // depth is unusable.
    const double maxValue = U::IsIntegerValid(FBitsPerComponent) && FBitsPerComponent > 0 && FBitsPerComponent <= 16
                                ? std::ldexp(1.0, FBitsPerComponent) - 1
                                : 255;
    // A trailing odd element is ignored. At 8 bits, [5 400] gives (5, 255), and [300 10] gives
    // (10, 300).
    for (size_t i = 0; i + 1 < range->Count(); i += 2) {
      double a = std::max(U::ConvertToDouble(range->GetElement(i)), 0.0);
      double b = std::min(U::ConvertToDouble(range->GetElement(i + 1)), maxValue);
      // One unusable pair drops the whole colour key, including pairs already read.
      if (!U::IsDoubleValid(a) || !U::IsDoubleValid(b)) {
        FColorKeyMask.clear();
        break;
      }
      FColorKeyMask.push_back({std::min(a, b), std::max(a, b)});
    }
  } else if (mask) {
    FMask = CreateMaskImage(mask, ADepth + 1);
  }
}

void kwRegisterImageClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    TkwPDFObjectFactory::RegisterClass(
        "Image", [](TkwPDFDocumentRepository&, TkwPDFObject* AParent, const TkwPDFDeferredObjectInfo&,
                    TkwPDFDictionary* ADictionary) -> TkwPDFObjectRef {
          // Only dictionaries that carry a stream become images.
          if (!ADictionary || !ADictionary->StreamRef()) return nullptr;
          TkwPDFDocumentImageRef image(new TkwPDFDocumentImage(AParent));
          try {
            image->Read(ADictionary);
          } catch (const EkwPDFAbortException&) {
            return nullptr;
          } catch (const EkwPDFException&) {
            return nullptr;
          }
          return TkwPDFObjectRef(image.get());
        });
  });
}

}  // namespace kw
