#include "engine/content/kwPDFDeviceColorSpace.h"

#include <cstring>

namespace kw {
namespace {

// Decode ranges of another count than the components are not used.
bool IsDefaultDecode(const TkwPDFRanges* ADecode, int ACount) {
  if (!ADecode || ADecode->size() != static_cast<size_t>(ACount)) return true;
  for (const auto& r : *ADecode)
    if (r.FMin != 0 || r.FMax != 1) return false;
  return true;
}

}  // namespace

std::vector<double> TkwPDFCustomDeviceColorSpace::Transform(const std::vector<double>& AComponents) const {
  bool inside = true;
  for (double c : AComponents) inside &= c >= 0 && c <= 1;
  if (inside) return AComponents;
  std::vector<double> out(AComponents);
  for (double& c : out) c = c < 0 || !(c == c) ? 0 : (c > 1 ? 1 : c);
  return out;
}

TkwPDFBaseRef TkwPDFCustomDeviceColorSpace::WriteToObject(bool AInline) const {
  return TkwPDFBaseRef(new TkwPDFName(AInline ? GetShortTypeName() : GetTypeName()));
}

void TkwPDFGrayDeviceColorSpace::TransformScanline(const uint8_t* S, size_t AWidth, uint8_t* D,
                                                   const TkwPDFRanges* ADecode) const {
  if (!IsDefaultDecode(ADecode, ComponentCount())) return TkwPDFCustomColorSpace::TransformScanline(S, AWidth, D, ADecode);
  for (size_t i = 0; i < AWidth; ++i, D += 3) D[0] = D[1] = D[2] = S[i];
}

void TkwPDFRGBDeviceColorSpace::TransformScanline(const uint8_t* S, size_t AWidth, uint8_t* D,
                                                  const TkwPDFRanges* ADecode) const {
  if (!IsDefaultDecode(ADecode, ComponentCount())) return TkwPDFCustomColorSpace::TransformScanline(S, AWidth, D, ADecode);
  std::memcpy(D, S, AWidth * 3);
}

void TkwPDFCMYKDeviceColorSpace::TransformScanline(const uint8_t* S, size_t AWidth, uint8_t* D,
                                                   const TkwPDFRanges* ADecode) const {
  if (!IsDefaultDecode(ADecode, ComponentCount())) {
    // Decode first, then the byte form of the table.
    uint8_t pixel[4];
    for (size_t i = 0; i < AWidth; ++i, S += 4, D += 3) {
      for (int c = 0; c < 4; ++c) {
        const TkwPDFRange& r = (*ADecode)[static_cast<size_t>(c)];
        pixel[c] = kwUnitToByte(r.FMin + S[c] * (r.FMax - r.FMin) / 255.0);
      }
      TkwPDFARGBColor::ConvertToBytes(pixel[0], pixel[1], pixel[2], pixel[3], D);
    }
    return;
  }
  for (size_t i = 0; i < AWidth; ++i, S += 4, D += 3) TkwPDFARGBColor::ConvertToBytes(S[0], S[1], S[2], S[3], D);
}

}  // namespace kw
