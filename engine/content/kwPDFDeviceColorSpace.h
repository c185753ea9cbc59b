#pragma once
// DeviceGray, DeviceRGB and DeviceCMYK.
#include "engine/content/kwPDFColorSpace.h"

namespace kw {

class TkwPDFCustomDeviceColorSpace : public TkwPDFCustomColorSpace {
public:
  using TkwPDFCustomColorSpace::TkwPDFCustomColorSpace;
  // Every component clamped into [0, 1].
  std::vector<double> Transform(const std::vector<double>& AComponents) const override;
  TkwPDFBaseRef WriteToObject(bool AInline) const override;
};

class TkwPDFGrayDeviceColorSpace : public TkwPDFCustomDeviceColorSpace {
public:
  TkwPDFGrayDeviceColorSpace() : TkwPDFCustomDeviceColorSpace(1) {}
  std::string GetTypeName() const override { return "DeviceGray"; }
  std::string GetShortTypeName() const override { return "G"; }
  void TransformScanline(const uint8_t* ASource, size_t AWidth, uint8_t* ARGB,
                         const TkwPDFRanges* ADecode = nullptr) const override;
};

class TkwPDFRGBDeviceColorSpace : public TkwPDFCustomDeviceColorSpace {
public:
  TkwPDFRGBDeviceColorSpace() : TkwPDFCustomDeviceColorSpace(3) {}
  std::string GetTypeName() const override { return "DeviceRGB"; }
  std::string GetShortTypeName() const override { return "RGB"; }
  // The colour unchanged.
  TkwPDFColor AlternateTransform(const TkwPDFColor& AColor) const override { return AColor; }
  void TransformScanline(const uint8_t* ASource, size_t AWidth, uint8_t* ARGB,
                         const TkwPDFRanges* ADecode = nullptr) const override;
};

class TkwPDFCMYKDeviceColorSpace : public TkwPDFCustomDeviceColorSpace {
public:
  TkwPDFCMYKDeviceColorSpace() : TkwPDFCustomDeviceColorSpace(4) {}
  std::string GetTypeName() const override { return "DeviceCMYK"; }
  std::string GetShortTypeName() const override { return "CMYK"; }
  // Pixels go through the byte form of the CMYK table.
  void TransformScanline(const uint8_t* ASource, size_t AWidth, uint8_t* ARGB,
                         const TkwPDFRanges* ADecode = nullptr) const override;
};

}  // namespace kw
