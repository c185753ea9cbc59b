#pragma once
// The platform's graphics error: raised when a drawing, font or imaging call
// fails. The engine catches it per content command.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace kw::platform {

class GraphicsError : public std::runtime_error {
public:
  explicit GraphicsError(const std::string& AMessage) : std::runtime_error(AMessage) {}
};

// The largest number of pixels (width x height) of any bitmap, decoded image
// or scaler output; sizes above it are refused before anything is allocated.
inline constexpr int64_t kMaxImagePixels = int64_t(1) << 28;  // 268,435,456

// Throws GraphicsError when AWidth x AHeight is not a positive size within
// kMaxImagePixels. AWhat names the caller in the message.
void CheckImageSize(int64_t AWidth, int64_t AHeight, const char* AWhat);

}  // namespace kw::platform
