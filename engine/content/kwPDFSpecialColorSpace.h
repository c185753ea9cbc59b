#pragma once
// Separation, DeviceN and NChannel: colorants converted by a tint transform
// into an alternate space.
#include "engine/content/kwPDFColorSpace.h"
#include "engine/content/kwPDFFunction.h"

namespace kw {

class TkwPDFSpecialColorSpace : public TkwPDFCustomColorSpace {
public:
  using TkwPDFCustomColorSpace::TkwPDFCustomColorSpace;
  void ReadFromArray(TkwPDFCustomRepository* ARepository, TkwPDFArray* AArray, int ADepth) override;
  // The tint transform's outputs in the alternate, as RGB.
  std::vector<double> Transform(const std::vector<double>& AComponents) const override;
  TkwPDFCustomFunction* TintTransform() const { return FTintTransform.get(); }

protected:
  // Reads element 1 (the colorant names).
  virtual void ReadNames(TkwPDFCustomRepository* ARepository, TkwPDFBase* ANames) = 0;
  virtual void CheckAlternate() const {}
  TkwPDFFunctionRef FTintTransform;
};

class TkwPDFSeparationColorSpace : public TkwPDFSpecialColorSpace {
public:
  TkwPDFSeparationColorSpace() : TkwPDFSpecialColorSpace(1) {}
  std::string GetTypeName() const override { return "Separation"; }
  bool IsArraySizeValid(size_t ACount) const override { return ACount == 4; }
  void ReadFromArray(TkwPDFCustomRepository* ARepository, TkwPDFArray* AArray, int ADepth) override;
  const std::string& ColorantName() const { return FColorantName; }

protected:
  void ReadNames(TkwPDFCustomRepository* ARepository, TkwPDFBase* ANames) override;

private:
  std::string FColorantName;
};

class TkwPDFDeviceNColorSpace : public TkwPDFSpecialColorSpace {
public:
  TkwPDFDeviceNColorSpace() : TkwPDFSpecialColorSpace(0) {}
  std::string GetTypeName() const override { return "DeviceN"; }
  bool IsArraySizeValid(size_t ACount) const override { return ACount == 4 || ACount == 5; }
  int GetComponentCount() const override { return static_cast<int>(FNames.size()); }
  const std::vector<std::string>& Names() const { return FNames; }

protected:
  void ReadNames(TkwPDFCustomRepository* ARepository, TkwPDFBase* ANames) override;
  void CheckAlternate() const override;
  std::vector<std::string> FNames;
};

class TkwPDFNChannelColorSpace : public TkwPDFDeviceNColorSpace {
public:
  std::string GetTypeName() const override { return "NChannel"; }
  bool IsArraySizeValid(size_t ACount) const override { return ACount == 5; }
  void ReadFromArray(TkwPDFCustomRepository* ARepository, TkwPDFArray* AArray, int ADepth) override;
  TkwPDFBaseRef WriteToObject(bool AInline) const override;
  const std::vector<TkwPDFColorSpaceRef>& Colorants() const { return FColorants; }
  const std::vector<std::string>& ProcessComponents() const { return FComponents; }

private:
  std::vector<TkwPDFColorSpaceRef> FColorants;
  std::vector<std::string> FComponents;
};

}  // namespace kw
