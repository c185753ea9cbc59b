/*
 * Checks image sizes before anything is allocated.
 */
#include "platform/graphics/kwGraphicsError.h"

#include <cstdint>

namespace kw::platform {

void CheckImageSize(int64_t AWidth, int64_t AHeight, const char* AWhat) {
  if (AWidth <= 0 || AHeight <= 0)
    throw GraphicsError(std::string(AWhat) + ": empty image size");
  // The sides are checked before the product, so each is at most 2^28 and the product cannot
  // overflow int64.
  if (AWidth > kMaxImagePixels || AHeight > kMaxImagePixels || AWidth * AHeight > kMaxImagePixels)
    throw GraphicsError(std::string(AWhat) + ": image size " + std::to_string(AWidth) + " x " +
                        std::to_string(AHeight) + " exceeds the pixel limit");
}

}  // namespace kw::platform
