#pragma once
// JBIG2Decode images: the image pipeline's codec for JBIG2 streams (with
// their JBIG2Globals), giving one-bit gray rows.
namespace kw {

// Registers the codec with the image codec registry. Idempotent.
void kwRegisterJBIG2Codec();

}  // namespace kw
