#include "engine/document/kwPDFDocumentWriter.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "engine/document/kwPDFDocument.h"
#include "engine/fonts/kwPDFType1Font.h"
#include "platform/crypto/kwCrypto.h"

namespace kw {
namespace {

// Page attributes that a page may take from the nodes above it.
const char* const kInheritable[] = {"Resources", "MediaBox", "CropBox", "Rotate"};

// The value of an inheritable attribute: the page's own, else the nearest
// node's above it (the chain of "Parent" links is followed a bounded number
// of steps, so a cycle ends).
TkwPDFBase* InheritedValue(TkwPDFDictionary* APage, const std::string& AKey) {
  TkwPDFDictionary* node = APage;
  for (int depth = 0; node && depth < 64; ++depth) {
    if (TkwPDFBase* value = node->GetValue(AKey)) return value;
    node = node->GetDictionary("Parent");
  }
  return nullptr;
}

std::string DateNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "D:%Y%m%d%H%M%SZ", &utc);
  return text;
}

TkwBytes ToBytes(const std::string& AValue) { return TkwBytes(AValue.begin(), AValue.end()); }

}  // namespace

TkwPDFDocumentWriter::TkwPDFDocumentWriter(TkwPDFDocument& ADocument, TProgress AOnProgress, TSink ASink)
    : TkwPDFDocumentCustomWriter(&ADocument.Repository(), std::move(ASink)),
      FDocument(ADocument),
      FOnProgress(std::move(AOnProgress)) {
  // The file identifier: the document's, or a new random one.
  FFirstID = ToBytes(ADocument.FirstDocumentID());
  FSecondID = ToBytes(ADocument.SecondDocumentID());
  if (FFirstID.empty()) FFirstID = platform::TkwRandom::Generate(16);
  if (FSecondID.empty()) FSecondID = FFirstID;
  const TkwPDFSecurityOptions& security = ADocument.SecurityOptions();
  if (security.Enabled) {
    // Without an owner password the owner's rights would be open to anyone
    // who can read the file: a random one keeps the permissions binding.
    std::u16string owner = security.OwnerPassword;
    if (owner.empty() && security.Permissions != kwAllPermissions) {
      for (uint8_t b : platform::TkwRandom::Generate(24)) owner += char16_t(u'a' + b % 26);
    }
    FEncryptionInfo = kwMake<TkwPDFEncryptionInfo>(std::string(FFirstID.begin(), FFirstID.end()), security.Algorithm,
                                                   security.UserPassword, owner, security.Permissions);
    FEncryption = Helper().CreateDictionary();
    FEncryptionInfo->WriteDictionary(*FEncryption);
    SetEncryption(FEncryptionInfo.get());
  }
}

TkwPDFDocumentWriter::~TkwPDFDocumentWriter() = default;

bool TkwPDFDocumentWriter::SkipSource(int32_t ANumber, TkwPDFBase* AObject) {
  TkwPDFDictionary* dictionary = kwAsDictionaryOrStreamDictionary(AObject);
  if (!dictionary) return false;
  // Pages that are no longer in the document and the old page tree's nodes
  // are not written; the cross-reference streams, object streams and the
  // encryption dictionary of the source neither.
  const std::string type = dictionary->GetName("Type");
  if (type == "Page" || type == "Pages" || type == "XRef" || type == "ObjStm") return true;
  TkwPDFDictionary* trailer = FDocument.Repository().Trailer();
  int32_t encrypt = 0;
  return trailer && trailer->TryGetReference("Encrypt", encrypt) && encrypt == ANumber;
}

TkwPDFBaseRef TkwPDFDocumentWriter::ModelObject(int32_t ANumber, TkwPDFBase* AObject) {
  TkwPDFDictionary* dictionary = kwAsDictionary(AObject);
  if (!dictionary || dictionary->GetName("Type") != "Font") return nullptr;
  const std::string subtype = dictionary->GetName("Subtype");
  if (subtype != "Type1" && subtype != "MMType1" && subtype != "TrueType" && subtype != "Type3" && subtype != "Type0")
    return nullptr;
  // The font the pages use, or one read now for the save.
  TkwPDFDocumentRepository& repository = FDocument.Repository();
  TkwPDFCustomFontRef font;
  try {
    std::lock_guard lock(repository.Lock());
    font = dynamic_cast<TkwPDFCustomFont*>(repository.TryGetResolvedObject(ANumber));
    if (!font) {
      font = kwCreateFont(repository.Parent(), dictionary);
      if (font) font->SetNumber(ANumber);
    }
  } catch (const EkwPDFError&) {
    // A font the model cannot read is copied as read.
    return nullptr;
  }
  // Fonts of kinds the model does not know are copied as read.
  if (!font || dynamic_cast<TkwPDFUnknownFont*>(font.get()) || font->GetSubTypeName() != subtype) return nullptr;
  return TkwPDFBaseRef(font.get());
}

void TkwPDFDocumentWriter::ReportProgress(size_t ADone, size_t ACount) {
  if (!FOnProgress) return;
  const double total = double(std::max(FDocument.Repository().ObjectCount(), ACount));
  const int percent = std::clamp(int(std::lround(double(ADone) * 100.0 / std::max(total, 1.0))), 0, 100);
  if (percent <= FCurrentProgress) return;
  FCurrentProgress = percent;
  FOnProgress(FDocument, percent);
}

void TkwPDFDocumentWriter::FillInformation(TkwPDFWriterDictionary& AInfo) {
  TkwPDFDocumentRepository& repository = FDocument.Repository();
  if (TkwPDFUtils::IsIntegerValid(repository.InfoNumber())) {
    TkwPDFDictionary* source = nullptr;
    try {
      source = kwAsDictionary(repository.GetObject(repository.InfoNumber()));
    } catch (const EkwPDFError& e) {
      repository.Warnings().Add("The information dictionary cannot be read", e);
    }
    if (source)
      for (const std::string& key : source->Keys()) AInfo.Add(key, source->GetValue(key));
  }
  const TkwPDFDocumentInformation& info = FDocument.Information();
  const std::pair<const char*, const std::u16string*> texts[] = {
      {"Title", &info.Title()},       {"Author", &info.Author()},     {"Subject", &info.Subject()},
      {"Keywords", &info.Keywords()}, {"Creator", &info.Application()}, {"Producer", &info.Producer()}};
  for (const auto& [key, value] : texts) {
    // The model's text replaces the file's only when it differs, so strings
    // the model cannot represent exactly stay as they were.
    if (value->empty()) {
      if (AInfo.Contains(key) && !AInfo.GetTextString(key).empty()) AInfo.Remove(key);
      continue;
    }
    if (AInfo.GetTextString(key) != *value) AInfo.AddText(key, *value);
  }
  AInfo.Add("ModDate", kwMake<TkwPDFString>(DateNow()).get());
  if (!AInfo.Contains("CreationDate")) AInfo.Add("CreationDate", kwMake<TkwPDFString>(DateNow()).get());
}

TkwPDFRef<TkwPDFWriterDictionary> TkwPDFDocumentWriter::BuildPage(TkwPDFPage& APage, TkwPDFWriterDictionary& AParent) {
  TkwPDFRef<TkwPDFWriterDictionary> page = Helper().CreateDictionary();
  TkwPDFPageData* data = APage.Data();
  TkwPDFDictionary* source = data ? data->Dictionary() : nullptr;
  page->AddName("Type", "Page");
  page->AddReference("Parent", &AParent);
  if (source) {
    for (const std::string& key : source->Keys()) {
      if (key == "Type" || key == "Parent") continue;
      page->Add(key, source->GetValue(key));
    }
    // The old page tree is not written: what the page took from its nodes
    // becomes its own.
    for (const char* key : kInheritable)
      if (!page->Contains(key))
        if (TkwPDFBase* value = InheritedValue(source, key)) page->Add(key, value);
  }
  // Boxes and rotation as the document has them now.
  // The file's numbers stay when the model's box is theirs (the model keeps
  // single precision: 595.276 would come back as 595.276001).
  auto box = [&](const char* AKey, const TkwPDFRectangle& AValue) {
    const TkwPDFRectangle written = page->GetRectangle(AKey);
    if (!page->Contains(AKey) || !(written == AValue)) page->AddRectangle(AKey, AValue);
  };
  box("MediaBox", APage.MediaBox());
  if (page->Contains("CropBox")) box("CropBox", APage.CropBox());
  if (APage.RotationAngle() != 0 || page->Contains("Rotate")) page->AddInteger("Rotate", APage.RotationAngle());
  if (!page->Contains("Resources"))
    if (TkwPDFResources* resources = APage.Resources(); resources && resources->Dictionary())
      page->Add("Resources", resources->Dictionary());
  // Content that was replaced in the document is written from its data; the
  // streams read from the file are kept as they are.
  if (data) {
    const auto& contents = data->Contents().ContentList();
    bool replaced = false;
    for (const auto& item : contents) {
      TkwPDFStream* stream = item->Stream();
      if (!stream || !TkwPDFUtils::IsIntegerValid(stream->Number())) {
        replaced = true;
        continue;
      }
      try {
        replaced = replaced || FDocument.Repository().GetObject(stream->Number()) != stream;
      } catch (const EkwPDFError&) {
        replaced = true;
      }
    }
    if (replaced) {
      TkwPDFRef<TkwPDFWriterArray> array = Helper().CreateArray();
      for (const auto& item : contents) array->AddReference(Helper().CreateStream(item->DecodedData()));
      page->Add("Contents", array.get());
    }
  }
  return page;
}

void TkwPDFDocumentWriter::FillCatalog(TkwPDFWriterDictionary& ACatalog, TkwPDFWriterDictionary& APages) {
  TkwPDFDictionary* source = FDocument.Catalog().Dictionary();
  ACatalog.AddName("Type", "Catalog");
  if (source)
    for (const std::string& key : source->Keys())
      if (key != "Pages" && key != "Type") ACatalog.Add(key, source->GetValue(key));
  ACatalog.AddReference("Pages", &APages);
}

void TkwPDFDocumentWriter::Write(bool /*ADeleteEmbeddedSignatures*/) {
  // Embedded signatures and signing: none exist in the model yet, so there
  // is nothing to remove or add.
  TkwPDFDocumentRepository& repository = FDocument.Repository();
  std::string version = TkwPDFUtils::ConvertToStr(FDocument.Information().Version);
  if (FEncryptionInfo) {
    // AES needs 1.6 (128-bit) or 1.7 (256-bit) readers.
    const TkwPDFEncryptionAlgorithmType type = FDocument.SecurityOptions().Algorithm;
    const std::string least = type == TkwPDFEncryptionAlgorithmType::eatAES      ? "1.6"
                              : type == TkwPDFEncryptionAlgorithmType::eatAES256 ? "1.7"
                                                                                 : "1.4";
    version = std::max(version, least);
  }
  WriteHeader(version);

  // The roots first, so that they get the numbers 1, 2 and 3.
  TkwPDFRef<TkwPDFWriterDictionary> info = Helper().CreateDictionary();
  TkwPDFRef<TkwPDFWriterDictionary> catalog = Helper().CreateDictionary();
  const int32_t infoNumber = RegisterObject(info.get());
  const int32_t rootNumber = RegisterObject(catalog.get());
  const int32_t encryptNumber = FEncryption ? RegisterObject(FEncryption.get()) : 0;
  if (TkwPDFUtils::IsIntegerValid(repository.InfoNumber())) Redirect(repository.InfoNumber(), info.get());
  if (TkwPDFUtils::IsIntegerValid(repository.RootNumber())) Redirect(repository.RootNumber(), catalog.get());
  FillInformation(*info);

  // The page tree: one node over every page in document order.
  TkwPDFRef<TkwPDFWriterDictionary> pages = Helper().CreateDictionary();
  FillCatalog(*catalog, *pages);
  pages->AddName("Type", "Pages");
  TkwPDFRef<TkwPDFWriterArray> kids = Helper().CreateArray();
  const int count = FDocument.WalkedPageCount();
  for (int i = 0; i < count; ++i) {
    TkwPDFPage* page = FDocument.PageInfo(i);
    TkwPDFRef<TkwPDFWriterDictionary> written = BuildPage(*page, *pages);
    kids->AddReference(written.get());
    if (TkwPDFUtils::IsIntegerValid(page->Number()) && page->Number() > 0) Redirect(page->Number(), written.get());
  }
  pages->Add("Kids", kids.get());
  pages->AddInteger("Count", count);

  WriteBody([this](size_t ADone, size_t ACount) { ReportProgress(ADone, ACount); });
  // Objects of the file that are not written (the old page tree, object
  // streams) keep the count short of 100: the end of the body is 100.
  if (FOnProgress && FCurrentProgress < 100) {
    FCurrentProgress = 100;
    FOnProgress(FDocument, 100);
  }
  WriteTrailer(infoNumber, rootNumber, encryptNumber, FFirstID, FSecondID);
  Finish();
}

}  // namespace kw
