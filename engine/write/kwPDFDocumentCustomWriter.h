#pragma once
// The file writer: numbers every object reachable from the roots it is given
// (objects made for this save and objects of the source file, the latter
// renumbered), writes each once as an indirect object, and closes the file
// with a classic cross-reference table and trailer.
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/base/kwPDFCustomRepository.h"
#include "engine/base/kwPDFWriter.h"
#include "engine/write/kwPDFWriterHelper.h"

namespace kw {

class TkwPDFDocumentCustomWriter;

// Numbering into the writer's own list: used for saving.
class TkwPDFDocumentWritingContext : public IkwPDFWritingContext {
public:
  explicit TkwPDFDocumentWritingContext(TkwPDFDocumentCustomWriter& AWriter) : FWriter(AWriter) {}
  int32_t RegisterObject(TkwPDFBase* AObject) override;

private:
  TkwPDFDocumentCustomWriter& FWriter;
};

class TkwPDFDocumentCustomWriter : public TkwPDFWriter {
public:
  // Receives the output in pieces, in order.
  using TSink = std::function<void(const uint8_t* AData, size_t ASize)>;
  // ASource: the store that references read from the file resolve in (may be nil).
  TkwPDFDocumentCustomWriter(TkwPDFCustomRepository* ASource, TSink ASink);
  ~TkwPDFDocumentCustomWriter() override;

  TkwPDFWriterHelper& Helper() { return *FHelper; }
  // The number of an object made for this save, given on first sight.
  int32_t RegisterObject(TkwPDFBase* AObject);
  // The number of a source object; 0 when there is nothing to refer to (no
  // such object, or one that is left out), and references to it become null.
  int32_t RegisterSource(int32_t ASourceNumber);
  // References to the source object ASourceNumber go to AObject instead.
  void Redirect(int32_t ASourceNumber, TkwPDFBase* AObject);
  // Objects numbered so far.
  size_t ObjectCount() const { return FWriteObjectList.size(); }
  // The byte offsets of the written objects, in numbering order.
  const std::vector<int64_t>& ObjectsOffsets() const { return FObjectsOffsets; }

  // Nesting of arrays and dictionaries deeper than this is written as null.
  static constexpr int kMaxDepth = 256;

protected:
  void SetEncryption(IkwPDFEncryptionInfo* AEncryptionInfo);
  // "%PDF-" AVersion and the binary comment line.
  void WriteHeader(const std::string& AVersion);
  // Writes the numbered objects in order while the list grows; AProgress
  // after each with the count written and the list's size.
  void WriteBody(const std::function<void(size_t ADone, size_t ACount)>& AProgress);
  // The cross-reference table, the trailer (AEncrypt 0: none) and the end.
  void WriteTrailer(int32_t AInfo, int32_t ARoot, int32_t AEncrypt, const TkwBytes& AFirstID,
                    const TkwBytes& ASecondID);
  // Hands the rest of the output to the sink.
  void Finish();
  // True for source objects that are not written (references to them
  // become null).
  virtual bool SkipSource(int32_t /*ANumber*/, TkwPDFBase* /*AObject*/) { return false; }
  // The model object that writes the source object ANumber in place of its
  // raw copy (a font read from it), or nil to copy it as read.
  virtual TkwPDFBaseRef ModelObject(int32_t /*ANumber*/, TkwPDFBase* /*AObject*/) { return nullptr; }
  void AddWarning(const std::string& AMessage, int32_t ANumber);
  TkwPDFCustomRepository* Source() const { return FSource; }

private:
  struct TEntry {
    int32_t Source = 0;      // the source number, 0 for objects made for the save
    TkwPDFBaseRef Object;    // nil when the source object could not be read
  };
  void WriteObject(size_t AIndex);
  void WriteValue(const TkwPDFBase* AValue, int ADepth);
  void WriteStreamObject(const TkwPDFDictionary& ADictionary, const TkwBytes& AData, bool ACanCompress,
                         bool ACanEncrypt, int ADepth);
  void WriteText(const TkwBytes& AData, bool ACanEncrypt);

  TkwPDFMemoryStream FBuffer;
  TSink FSink;
  TkwPDFCustomRepository* FSource;
  std::vector<int64_t> FObjectsOffsets;
  std::vector<TEntry> FWriteObjectList;
  std::unordered_map<const TkwPDFBase*, int32_t> FCreated;
  std::unordered_map<int32_t, int32_t> FSourceNumbers;
  std::unique_ptr<TkwPDFDocumentWritingContext> FContext;
  std::unique_ptr<TkwPDFWriterHelper> FHelper;
  bool FDepthWarned = false;
};

}  // namespace kw
