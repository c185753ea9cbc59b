/*
 * Reader-side objects. A dictionary swaps an indirect reference found by a look-up for the object
 * the repository holds under that number. An object stream parses each element lazily from its
 * decoded data and counts the unread ones. The data is dropped once that count reaches zero, and
 * decoded again from the stream if ReleaseData ran while elements were still unread.
 */
#include "engine/base/kwPDFReaderDictionary.h"

#include "engine/base/kwPDFObjectParser.h"

namespace kw {

TkwPDFBase* TkwPDFReaderDictionary::GetObject(std::string_view AKey) const {
  TkwPDFBase* value = TkwPDFDictionary::GetObject(AKey);
  // Without a repository, a reference resolves to nullptr rather than to the reference itself.
  if (auto* ref = kwAsReference(value)) return FRepository ? FRepository->GetObject(ref->Number()) : nullptr;
  return value;
}

bool TkwPDFReaderDictionary::TryGetArray(std::string_view AKey, TkwPDFArray*& AValue) const {
  AValue = kwAsArray(GetObject(AKey));
  return AValue != nullptr;
}

TkwPDFBase* TkwPDFReaderDictionary::ResolveElement(TkwPDFBase* AElement) const {
  auto* ref = kwAsReference(AElement);
  if (!ref) return AElement;
  return FRepository ? FRepository->GetObject(ref->Number()) : nullptr;
}

int32_t TkwPDFReaderDictionary::GetObjectNumber(std::string_view AKey) const {
  TkwPDFBase* value = nullptr;
  if (!TryGetObject(AKey, value) || !value || value->Number() == 0) return kwInvalidValue;
  return value->Number();
}

TkwPDFBase* TkwPDFReaderObjectStream::Element(size_t AIndex, TkwPDFCustomRepository* ARepository) {
  if (AIndex >= FEntries.size()) return nullptr;
  // The element is marked parsed before parsing, so one that fails is never tried again and stays
  // nullptr.
  if (!FParsed[AIndex]) {
    FParsed[AIndex] = true;
    --FUnparsed;
    if (FDataReleased) {
      FData = FStream->UncompressData(true);
      FDataReleased = false;
    }
    int64_t at = FEntries[AIndex].Offset;
    if (at >= 0 && at < static_cast<int64_t>(FData.size())) {
      try {
        TkwPDFStructureParser parser(ARepository, FData, at);
        FObjects[AIndex] = parser.ReadObject();
      } catch (const EkwPDFAbortException&) {
        FObjects[AIndex] = nullptr;
      }
      if (FObjects[AIndex]) {
        // Elements take their number from the entry table and generation 0, whatever the parser
        // read.
        FObjects[AIndex]->SetNumber(FEntries[AIndex].Number);
        FObjects[AIndex]->SetGeneration(0);
      }
    }
  }
  if (FUnparsed == 0) ReleaseData();
  return FObjects[AIndex].get();
}

void TkwPDFReaderObjectStream::ReleaseData() {
  if (FData.empty()) return;
  // Swapping with an empty buffer frees the capacity, which clear would keep.
  TkwBytes().swap(FData);
  FDataReleased = FUnparsed > 0;
}

}  // namespace kw
