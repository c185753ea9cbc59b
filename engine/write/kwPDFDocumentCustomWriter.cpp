#include "engine/write/kwPDFDocumentCustomWriter.h"

#include <cstdio>

#include "engine/filters/kwPDFFlateEncoder.h"

namespace kw {
namespace {

// The output buffer is handed to the sink once it holds this much.
constexpr int64_t kFlushSize = 1 << 20;
// Uncompressed streams shorter than this are not worth compressing.
constexpr size_t kMinCompressSize = 64;

}  // namespace

int32_t TkwPDFDocumentWritingContext::RegisterObject(TkwPDFBase* AObject) { return FWriter.RegisterObject(AObject); }

TkwPDFDocumentCustomWriter::TkwPDFDocumentCustomWriter(TkwPDFCustomRepository* ASource, TSink ASink)
    : TkwPDFWriter(FBuffer), FSink(std::move(ASink)), FSource(ASource) {
  FObjectsOffsets.reserve(1024);
  FContext = std::make_unique<TkwPDFDocumentWritingContext>(*this);
  FHelper = std::make_unique<TkwPDFWriterHelper>(FContext.get(), nullptr);
}

TkwPDFDocumentCustomWriter::~TkwPDFDocumentCustomWriter() = default;

void TkwPDFDocumentCustomWriter::SetEncryption(IkwPDFEncryptionInfo* AEncryptionInfo) {
  SetEncryptionInfo(AEncryptionInfo);
  FHelper->SetEncryptionInfo(AEncryptionInfo);
}

void TkwPDFDocumentCustomWriter::AddWarning(const std::string& AMessage, int32_t ANumber) {
  if (FSource) FSource->Warnings().Add(AMessage, ANumber);
}

int32_t TkwPDFDocumentCustomWriter::RegisterObject(TkwPDFBase* AObject) {
  if (!AObject) return -1;
  auto it = FCreated.find(AObject);
  if (it != FCreated.end()) return it->second;
  // A model object read from the loaded file stands for its source object:
  // both become one object of the output (the one met first is written).
  int32_t source = 0;
  if (const auto* writable = dynamic_cast<const IkwPDFWritableObject*>(AObject))
    if (const int32_t n = writable->SourceNumber(); n > 0 && FSource && FSource->References().Contains(n)) {
      if (auto known = FSourceNumbers.find(n); known != FSourceNumbers.end() && known->second > 0) {
        FCreated[AObject] = known->second;
        return known->second;
      }
      source = n;
    }
  FWriteObjectList.push_back({source, TkwPDFBaseRef(AObject)});
  const auto number = static_cast<int32_t>(FWriteObjectList.size());
  FCreated[AObject] = number;
  if (source) FSourceNumbers[source] = number;
  return number;
}

void TkwPDFDocumentCustomWriter::Redirect(int32_t ASourceNumber, TkwPDFBase* AObject) {
  FSourceNumbers[ASourceNumber] = RegisterObject(AObject);
}

int32_t TkwPDFDocumentCustomWriter::RegisterSource(int32_t ASourceNumber) {
  auto it = FSourceNumbers.find(ASourceNumber);
  if (it != FSourceNumbers.end()) return it->second;
  int32_t number = 0;
  if (FSource && ASourceNumber > 0 && FSource->References().Contains(ASourceNumber)) {
    TkwPDFBaseRef object;
    bool failed = false;
    try {
      object = FSource->GetObject(ASourceNumber);
    } catch (const EkwPDFError& e) {
      FSource->Warnings().Add("Object cannot be read and is saved as null", e);
      failed = true;
    }
    if (failed || (object && !SkipSource(ASourceNumber, object.get()))) {
      bool modelled = false;
      if (object)
        if (TkwPDFBaseRef model = ModelObject(ASourceNumber, object.get())) {
          object = model;
          modelled = true;
        }
      FWriteObjectList.push_back({ASourceNumber, object});
      number = static_cast<int32_t>(FWriteObjectList.size());
      if (modelled) FCreated[object.get()] = number;
    }
  }
  FSourceNumbers[ASourceNumber] = number;
  return number;
}

void TkwPDFDocumentCustomWriter::WriteHeader(const std::string& AVersion) {
  WriteString("%PDF-" + AVersion + "\r\n");
  WriteString("%\xE2\xE3\xCF\xD3\r\n");
}

void TkwPDFDocumentCustomWriter::WriteBody(const std::function<void(size_t, size_t)>& AProgress) {
  FObjectsOffsets.clear();
  for (size_t i = 0; i < FWriteObjectList.size(); ++i) {
    WriteObject(i);
    if (FBuffer.Size() >= kFlushSize) Flush(FSink);
    if (AProgress) AProgress(i + 1, FWriteObjectList.size());
  }
}

void TkwPDFDocumentCustomWriter::WriteObject(size_t AIndex) {
  const auto number = static_cast<int32_t>(AIndex + 1);
  // A copy: writing may register more objects and grow the list.
  const TEntry entry = FWriteObjectList[AIndex];
  FObjectsOffsets.push_back(Position());
  WriteInteger(number);
  WriteString(" 0 obj\r\n");
  BeginWriteObject(number);
  const TkwPDFBase* object = entry.Object.get();
  if (const auto* wrapper = dynamic_cast<const TkwPDFWriterDataObject*>(object)) object = wrapper->Data();
  TkwPDFBaseRef written;
  if (const auto* writable = dynamic_cast<const IkwPDFWritableObject*>(object)) {
    try {
      written = writable->Write(*FHelper);
    } catch (const EkwPDFError& e) {
      // The model cannot write it: the object of the loaded file is copied
      // as read, or null when there is none.
      if (FSource) {
        EkwPDFError placed(e);
        placed.AtPlace(entry.Source > 0 ? entry.Source : kwNoObjectNumber, -1);
        FSource->Warnings().Add("Object cannot be written from the document model and is copied as read", placed);
      }
      if (entry.Source > 0 && FSource) {
        try {
          written = TkwPDFBaseRef(FSource->GetObject(entry.Source));
        } catch (const EkwPDFError&) {
          written.reset();
        }
      }
    }
    object = written.get();
  }
  if (!object) {
    WriteString("null");
  } else if (const auto* stream = dynamic_cast<const TkwPDFStream*>(object)) {
    // A stream of the source: its data decrypted and still encoded, with
    // its own filters (data that cannot be decoded is copied all the same).
    // Uncompressed data is compressed, except metadata, which stays
    // readable to tools that look for it.
    const TkwPDFDictionary* dictionary = stream->Dictionary();
    const bool metadata = dictionary->GetName("Type") == "Metadata";
    WriteStreamObject(*dictionary, stream->DecryptedData(), !metadata,
                      !metadata || Helper().GetEncryptMetadata(), 1);
  } else if (const auto* dictionary = dynamic_cast<const TkwPDFWriterDictionary*>(object);
             dictionary && dictionary->HasStreamData()) {
    WriteStreamObject(*dictionary, dictionary->StreamData(), false, dictionary->StreamDataCanEncrypt(), 1);
  } else {
    WriteValue(object, 1);
  }
  EndWriteObject();
  WriteString("\r\nendobj\r\n\r\n");
}

void TkwPDFDocumentCustomWriter::WriteStreamObject(const TkwPDFDictionary& ADictionary, const TkwBytes& AData,
                                                   bool ACanCompress, bool ACanEncrypt, int ADepth) {
  const bool compress = ACanCompress && AData.size() >= kMinCompressSize && !ADictionary.Contains("Filter") &&
                        !ADictionary.Contains("DecodeParms");
  TkwBytes data = compress ? kwFlateEncode(AData) : AData;
  if (ACanEncrypt) data = Encrypt(data);
  WriteString("<<");
  for (const std::string& key : ADictionary.Keys()) {
    if (key == "Length") continue;
    WriteName(key);
    WriteString(" ");
    WriteValue(ADictionary.GetValue(key), ADepth + 1);
  }
  if (compress) WriteString("/Filter/FlateDecode");
  WriteString("/Length ");
  WriteInteger(static_cast<int64_t>(data.size()));
  WriteString(">>\r\nstream\r\n");
  WriteBytes(data);
  WriteString("\r\nendstream");
}

void TkwPDFDocumentCustomWriter::WriteText(const TkwBytes& AData, bool ACanEncrypt) {
  if (ACanEncrypt && Encrypting())
    WriteHexString(Encrypt(AData));
  else
    WriteLiteralString(AData);
}

void TkwPDFDocumentCustomWriter::WriteValue(const TkwPDFBase* AValue, int ADepth) {
  if (!AValue) {
    WriteString("null");
    return;
  }
  if (ADepth > kMaxDepth) {
    if (!FDepthWarned) AddWarning("Objects nested too deeply are saved as null", CurrentObjectNumber());
    FDepthWarned = true;
    WriteString("null");
    return;
  }
  if (const auto* created = dynamic_cast<const TkwPDFWriterReference*>(AValue)) {
    WriteInteger(created->Number());
    WriteString(" 0 R");
    return;
  }
  switch (AValue->ObjectType()) {
    case TkwPDFBaseType::otIndirectReference:
    case TkwPDFBaseType::otStreamElement: {
      const int32_t number = RegisterSource(AValue->Number());
      if (number > 0) {
        WriteInteger(number);
        WriteString(" 0 R");
      } else {
        WriteString("null");
      }
      return;
    }
    case TkwPDFBaseType::otArray: {
      const auto& elements = static_cast<const TkwPDFArray*>(AValue)->Elements();
      WriteString("[");
      for (size_t i = 0; i < elements.size(); ++i) {
        if (i) WriteString(" ");
        WriteValue(elements[i].get(), ADepth + 1);
      }
      WriteString("]");
      return;
    }
    case TkwPDFBaseType::otDictionary: {
      const auto* dictionary = static_cast<const TkwPDFDictionary*>(AValue);
      const auto* writerDictionary = dynamic_cast<const TkwPDFWriterDictionary*>(dictionary);
      if (writerDictionary && writerDictionary->HasStreamData()) {
        // A stream cannot stand inside another object: it becomes one of its own.
        WriteInteger(RegisterObject(const_cast<TkwPDFDictionary*>(dictionary)));
        WriteString(" 0 R");
        return;
      }
      WriteString("<<");
      for (const std::string& key : dictionary->Keys()) {
        WriteName(key);
        WriteString(" ");
        WriteValue(dictionary->GetValue(key), ADepth + 1);
      }
      WriteString(">>");
      return;
    }
    case TkwPDFBaseType::otStream:
      WriteInteger(RegisterObject(const_cast<TkwPDFBase*>(AValue)));
      WriteString(" 0 R");
      return;
    case TkwPDFBaseType::otName:
      WriteName(static_cast<const TkwPDFName*>(AValue)->Value());
      return;
    case TkwPDFBaseType::otString: {
      if (const auto* text = dynamic_cast<const TkwPDFString*>(AValue)) {
        WriteText(text->Bytes(), true);
      } else if (dynamic_cast<const TkwPDFPlaceHolder*>(AValue)) {
        AValue->Write(*this);
      } else if (const auto* bytes = dynamic_cast<const TkwPDFCustomBytes*>(AValue)) {
        // Special bytes ("O", "U", the file identifiers) are never encrypted.
        const bool special = dynamic_cast<const TkwPDFSpecialBytes*>(AValue) != nullptr;
        WriteHexString(special ? bytes->Data() : Encrypt(bytes->Data()));
      } else {
        WriteString("()");
      }
      return;
    }
    case TkwPDFBaseType::otBoolean:
    case TkwPDFBaseType::otInteger:
    case TkwPDFBaseType::otDouble:
    case TkwPDFBaseType::otNull:
      AValue->Write(*this);
      return;
    default:
      if (const auto* wrapper = dynamic_cast<const TkwPDFWriterDataObject*>(AValue)) {
        WriteInteger(RegisterObject(const_cast<TkwPDFBase*>(AValue)));
        (void)wrapper;
        WriteString(" 0 R");
        return;
      }
      WriteString("null");
      return;
  }
}

void TkwPDFDocumentCustomWriter::WriteTrailer(int32_t AInfo, int32_t ARoot, int32_t AEncrypt,
                                              const TkwBytes& AFirstID, const TkwBytes& ASecondID) {
  const int64_t xref = Position();
  const size_t size = FObjectsOffsets.size() + 1;
  WriteString("xref\r\n0 " + std::to_string(size) + "\r\n0000000000 65535 f\r\n");
  char line[32];
  for (int64_t offset : FObjectsOffsets) {
    std::snprintf(line, sizeof line, "%010lld 00000 n\r\n", static_cast<long long>(offset));
    WriteString(line);
    if (FBuffer.Size() >= kFlushSize) Flush(FSink);
  }
  WriteString("trailer\r\n<</Size " + std::to_string(size));
  if (AInfo > 0) WriteString("/Info " + std::to_string(AInfo) + " 0 R");
  WriteString("/Root " + std::to_string(ARoot) + " 0 R");
  if (AEncrypt > 0) WriteString("/Encrypt " + std::to_string(AEncrypt) + " 0 R");
  WriteString("/ID[");
  WriteHexString(AFirstID);
  WriteHexString(ASecondID);
  WriteString("]>>\r\nstartxref\r\n" + std::to_string(xref) + "\r\n%%EOF");
}

void TkwPDFDocumentCustomWriter::Finish() { Flush(FSink); }

}  // namespace kw
