// Saving the document through the document writer.
#include "engine/document/kwPDFDocument.h"
#include "engine/document/kwPDFDocumentWriter.h"
#include "platform/files/kwReplacingFile.h"

namespace kw {

void TkwPDFDocument::SaveToSink(const std::function<void(const uint8_t*, size_t)>& ASink,
                                bool AAllowSignatureRemoval, bool AResetModified) {
  if (IsEmpty()) return;
  if (FSignatureOptions.IsDocumentSigned() && !AAllowSignatureRemoval)
    throw EkwPDFException(
        "The document has a digital signature and cannot be saved. To remove the signature and save the document, "
        "call the method again and pass True for the AAllowSignatureRemoval parameter.");
  TkwPDFDocumentWriter writer(*this, OnSaveProgress, ASink);
  writer.Write(AAllowSignatureRemoval);
  if (AResetModified) FModified = false;
}

void TkwPDFDocument::SaveToStream(TkwBytes& AStream, bool AAllowSignatureRemoval, bool AResetModified) {
  SaveToSink([&](const uint8_t* AData, size_t ASize) { AStream.insert(AStream.end(), AData, AData + ASize); },
             AAllowSignatureRemoval, AResetModified);
}

void TkwPDFDocument::SaveToFile(const std::string& AFileName, bool AAllowSignatureRemoval, bool AResetModified) {
  if (IsEmpty()) return;
  try {
    platform::TkwReplacingFile file(AFileName);
    SaveToSink([&](const uint8_t* AData, size_t ASize) { file.Write(AData, ASize); }, AAllowSignatureRemoval,
               AResetModified);
    file.Commit();
  } catch (const platform::TkwFileError& e) {
    throw EkwPDFFileException(e.what());
  }
}

}  // namespace kw
