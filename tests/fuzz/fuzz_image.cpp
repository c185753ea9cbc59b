// Image XObjects: the dictionary (object syntax, up to the first "stream"
// keyword and its line end) and the data after it. Width, height, depth,
// colour spaces (Indexed, ICCBased, Separation, DeviceN, Lab), Decode
// arrays, colour keys, masks and soft masks given inline, filters (DCT,
// JPX, JBIG2, CCITT and the byte filters); decoded at its own size when
// small, else at 64 × 64, and its colour and mask rows read.
#include "engine/base/kwPDFObjectParser.h"
#include "engine/document/kwPDFModelRegistration.h"
#include "engine/render/kwPDFDocumentImage.h"
#include "engine/render/kwPDFImageDecoder.h"
#include "kwFuzzSupport.h"

using namespace kw;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kwRegisterModelClasses();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (kwfuzz::TooLarge(ASize, 64 * 1024)) return 0;
  kwfuzz::TInput in(AData, ASize);
  const TkwBytes dictionaryText = in.Until("stream\n");
  const TkwBytes data = in.Rest();
  kwfuzz::Tolerate([&] {
    TkwPDFStructureParser parser(nullptr, dictionaryText);
    TkwPDFBaseRef object = parser.ReadObject();
    TkwPDFDictionary* dictionary = kwAsDictionary(object.get());
    if (!dictionary) return;
    TkwPDFRef<TkwPDFStream> stream(new TkwPDFStream(data, dictionary));
    TkwPDFDocumentImageRef image(new TkwPDFDocumentImage());
    image->Read(stream->Dictionary());
    if (image->Width() <= 0 || image->Height() <= 0) return;
    TkwImageSize size{std::min(image->Width(), 64), std::min(image->Height(), 64)};
    std::string error;
    TkwPDFImageDecoder::Decode(*image, size, error);
    TkwPDFImageDecoder::EstimateMemory(*image, size);
  });
  return 0;
}
