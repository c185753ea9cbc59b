#pragma once
// Saving a document: the information dictionary, the catalog and the
// encryption dictionary first (objects 1, 2 and 3), a page tree rebuilt from
// the document's page list, and everything else the file had copied as it
// was read, renumbered.
#include <functional>

#include "engine/security/kwPDFEncryptionInfo.h"
#include "engine/write/kwPDFDocumentCustomWriter.h"

namespace kw {

class TkwPDFDocument;
class TkwPDFPage;

class TkwPDFDocumentWriter : public TkwPDFDocumentCustomWriter {
public:
  using TProgress = std::function<void(TkwPDFDocument& ASender, int APercent)>;
  // With the document's security options enabled, the save is encrypted
  // with a new handler made from them and the document's file identifier.
  TkwPDFDocumentWriter(TkwPDFDocument& ADocument, TProgress AOnProgress, TSink ASink);
  ~TkwPDFDocumentWriter() override;
  void Write(bool ADeleteEmbeddedSignatures = false);

  TkwPDFEncryptionInfo* EncryptionInfo() const { return FEncryptionInfo.get(); }

protected:
  bool SkipSource(int32_t ANumber, TkwPDFBase* AObject) override;
  // Fonts of the file are written by the document model's fonts.
  TkwPDFBaseRef ModelObject(int32_t ANumber, TkwPDFBase* AObject) override;

private:
  TkwPDFRef<TkwPDFWriterDictionary> BuildPage(TkwPDFPage& APage, TkwPDFWriterDictionary& AParent);
  void FillInformation(TkwPDFWriterDictionary& AInfo);
  void FillCatalog(TkwPDFWriterDictionary& ACatalog, TkwPDFWriterDictionary& APages);
  void ReportProgress(size_t ADone, size_t ACount);

  TkwPDFDocument& FDocument;
  TProgress FOnProgress;
  TkwPDFRef<TkwPDFEncryptionInfo> FEncryptionInfo;
  TkwPDFRef<TkwPDFWriterDictionary> FEncryption;
  TkwBytes FFirstID, FSecondID;
  int FCurrentProgress = 0;
};

}  // namespace kw
