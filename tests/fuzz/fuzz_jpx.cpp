// JPEG 2000 (JP2 boxes or a bare codestream): markers, tiles and tile parts,
// packets, code-blocks, the wavelet, colour transforms and palettes, decoded
// at the smallest resolution still 256 pixels wide and high, as a page drawn
// small asks for (an image still above a million pixels is left).
#include "engine/codecs/kwJPXRowDecoder.h"
#include "kwFuzzSupport.h"

using namespace kw;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (kwfuzz::TooLarge(ASize, 128 * 1024)) return 0;
  kwfuzz::Tolerate([&] {
    std::shared_ptr<const TkwJPXImage> image = TkwJPXImage::DecodeImage(std::vector<uint8_t>(AData, AData + ASize));
    TkwJPXDecodeOptions options;
    options.FParallel = false;
    options.FReduce = TkwJPXRowDecoder::ReduceFor(*image, 256, 256);
    TkwJPXRowDecoder decoder(image, options);
    if (int64_t(decoder.Width()) * decoder.Height() > 1 << 20) return;
    std::vector<uint8_t> row(size_t(decoder.Width()) * size_t(std::max(decoder.Channels(), 1)) + 1);
    while (decoder.ReadRow(row.data())) {
    }
  });
  return 0;
}
