#pragma once
// The JPXDecode images of the image pipeline: JPEG 2000 data decoded by the
// codecs area, read at the smallest resolution level that still covers the
// size asked for.
namespace kw {

// Registers the codec under "JPXDecode" (once).
void kwRegisterJPXCodec();

}  // namespace kw
