#pragma once
// The document information dictionary ("Info") and facts about the loaded file.
#include "engine/base/kwPDFUtils.h"
#include "engine/model/kwPDFObject.h"

namespace kw {

class TkwPDFDocumentInformation : public TkwPDFObject {
public:
  using TkwPDFObject::TkwPDFObject;
  std::string GetTypeName() const override { return "Info"; }

  const std::u16string& Application() const { return FApplication; }
  const std::u16string& Author() const { return FAuthor; }
  const std::u16string& Keywords() const { return FKeywords; }
  const std::u16string& Producer() const { return FProducer; }
  const std::u16string& Subject() const { return FSubject; }
  const std::u16string& Title() const { return FTitle; }
  TkwDateTime CreationDate() const { return FCreationDate; }
  TkwDateTime ModificationDate() const { return FModificationDate; }
  void SetApplication(const std::u16string& AValue) { Set(FApplication, AValue); }
  void SetAuthor(const std::u16string& AValue) { Set(FAuthor, AValue); }
  void SetKeywords(const std::u16string& AValue) { Set(FKeywords, AValue); }
  void SetProducer(const std::u16string& AValue) { Set(FProducer, AValue); }
  void SetSubject(const std::u16string& AValue) { Set(FSubject, AValue); }
  void SetTitle(const std::u16string& AValue) { Set(FTitle, AValue); }

  // Not stored in the file.
  std::string FileName;
  int64_t FileSize = 0;
  TkwPDFVersion Version = TkwPDFVersion::v1_7;

protected:
  void DoRead(TkwPDFDictionary* ADictionary) override;

private:
  void Set(std::u16string& AField, const std::u16string& AValue) {
    if (AField == AValue) return;
    AField = AValue;
    PropertyChanged();
  }
  std::u16string FApplication, FAuthor, FKeywords, FProducer, FSubject, FTitle;
  TkwDateTime FCreationDate = kwInvalidDate, FModificationDate = kwInvalidDate;
};

}  // namespace kw
