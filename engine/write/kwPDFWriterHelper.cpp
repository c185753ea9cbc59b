#include "engine/write/kwPDFWriterHelper.h"

#include "engine/filters/kwPDFFlateEncoder.h"

namespace kw {

// ---- dictionary -------------------------------------------------------------

void TkwPDFWriterDictionary::AddReference(std::string_view AKey, TkwPDFBase* AObject) {
  if (!AObject) return;
  Add(AKey, kwMake<TkwPDFWriterReference>(FHelper.RegisterIndirectObject(AObject)).get());
}

void TkwPDFWriterDictionary::AddReference(std::string_view AKey, const TkwBytes& AData, bool ASkipIfNull) {
  if (ASkipIfNull && AData.empty()) return;
  AddReference(AKey, FHelper.CreateStream(AData));
}

void TkwPDFWriterDictionary::AddInline(std::string_view AKey, TkwPDFBase* AObject) {
  if (AObject) Add(AKey, AObject);
}

void TkwPDFWriterDictionary::Add(std::string_view AKey, const std::vector<std::u16string>& AStrings) {
  if (AStrings.empty()) return;
  TkwPDFRef<TkwPDFArray> array(new TkwPDFArray());
  for (const std::u16string& s : AStrings) array->Add(TkwPDFString::FromText(s).get());
  Add(AKey, array.get());
}

void TkwPDFWriterDictionary::AddNameOrReference(std::string_view AKey, TkwPDFBase* AObject) {
  if (AObject) Add(AKey, FHelper.GetNameOrReference(AObject).get());
}

void TkwPDFWriterDictionary::SetStreamData(TkwBytes AData, bool ACanCompress, bool ACanEncrypt) {
  if (StreamRef()) throw EkwPDFException("StreamRef <> nil");
  if (!Contains("Filter") && ACanCompress) {
    TkwBytes packed = kwFlateEncode(AData);
    if (!packed.empty()) AddName("Filter", "FlateDecode");
    AData = std::move(packed);
  }
  AddInteger("Length", static_cast<int32_t>(AData.size()));
  FStreamData = std::move(AData);
  FHasStreamData = true;
  FStreamDataCanEncrypt = ACanEncrypt;
}

// ---- array ------------------------------------------------------------------

void TkwPDFWriterArray::AddReference(TkwPDFBase* AObject) {
  if (!AObject) return;
  Add(kwMake<TkwPDFWriterReference>(FHelper.RegisterIndirectObject(AObject)).get());
}

// ---- helper -----------------------------------------------------------------

TkwPDFWriterHelper::TkwPDFWriterHelper(IkwPDFWritingContext* AContext, IkwPDFEncryptionInfo* AEncryptionInfo)
    : FContext(AContext), FEncryptionInfo(AEncryptionInfo) {
  if (!FContext) throw EkwPDFArgumentException("The writing context must not be nil");
}

TkwPDFRef<TkwPDFWriterDictionary> TkwPDFWriterHelper::CreateDictionary() {
  return TkwPDFRef<TkwPDFWriterDictionary>(new TkwPDFWriterDictionary(*this));
}

TkwPDFRef<TkwPDFWriterArray> TkwPDFWriterHelper::CreateArray() {
  return TkwPDFRef<TkwPDFWriterArray>(new TkwPDFWriterArray(*this));
}

TkwPDFWriterDataObject* TkwPDFWriterHelper::CreateIndirectObject(TkwPDFBase* AData) {
  TkwPDFRef<TkwPDFWriterDataObject> wrapper(new TkwPDFWriterDataObject(AData));
  FTemporaryObjects.emplace_back(wrapper.get());
  return wrapper.get();
}

TkwPDFWriterDictionary* TkwPDFWriterHelper::CreateStream(const TkwBytes& AData) {
  return CreateStream(nullptr, AData);
}

TkwPDFWriterDictionary* TkwPDFWriterHelper::CreateStream(TkwPDFWriterDictionary* ADictionary, const TkwBytes& AData) {
  TkwPDFRef<TkwPDFWriterDictionary> dictionary(ADictionary ? ADictionary : new TkwPDFWriterDictionary(*this));
  dictionary->SetStreamData(AData);
  FTemporaryObjects.emplace_back(dictionary.get());
  return dictionary.get();
}

int32_t TkwPDFWriterHelper::RegisterIndirectObject(TkwPDFBase* AObject) {
  return AObject ? FContext->RegisterObject(AObject) : -1;
}

TkwPDFBaseRef TkwPDFWriterHelper::GetNameOrReference(TkwPDFBase* AObject) {
  if (!AObject) return TkwPDFBaseRef(new TkwPDFNull());
  if (AObject->ObjectType() == TkwPDFBaseType::otName) return TkwPDFBaseRef(AObject);
  return TkwPDFBaseRef(new TkwPDFWriterReference(RegisterIndirectObject(CreateIndirectObject(AObject))));
}

}  // namespace kw
