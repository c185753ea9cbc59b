#include "engine/model/kwPDFPage.h"

#include <atomic>
#include <cmath>

#include "engine/model/kwPDFDocumentRepository.h"
#include "engine/base/kwScopeGuard.h"

namespace kw {

// ---- stream-backed objects and contents ----------------------------------------

void TkwPDFStreamObject::DoRead(TkwPDFDictionary* ADictionary) {
  if (FStream || !ADictionary) return;
  if (TkwPDFStream* s = ADictionary->StreamRef()) {
    FStream = s;
  } else if (TkwPDFDocumentRepository* repository = GetRepository()) {
    FStream = repository->GetStream(ADictionary->Number());
  }
}

void TkwPDFStreamObject::SetData(TkwBytes AData) {
  // New data is held decoded: the stream's filters no longer apply.
  TkwPDFRef<TkwPDFDictionary> dict(new TkwPDFDictionary());
  FStream = new TkwPDFStream(std::move(AData), dict.get());
  PropertyChanged();
}

void TkwPDFPageContents::AddStream(TkwPDFStream* AStream) {
  TkwPDFRef<TkwPDFStreamObject> item(new TkwPDFStreamObject(this));
  item->SetStream(AStream);
  item->SetNumber(AStream->Number());
  FContentList.push_back(item);
}

void TkwPDFPageContents::ReadContents(TkwPDFBase* AValue) {
  FContentList.clear();
  TkwPDFDocumentRepository* repository = GetRepository();
  if (!AValue || !repository) return;
  TkwPDFBase* resolved = repository->ResolveReference(AValue);
  if (auto* stream = kwAsStream(resolved)) {
    AddStream(stream);
    return;
  }
  if (auto* dict = kwAsDictionary(resolved); dict && dict->StreamRef()) {
    AddStream(dict->StreamRef());
    return;
  }
  if (auto* array = kwAsArray(resolved)) {
    for (const TkwPDFBaseRef& element : array->Elements()) {
      TkwPDFStream* stream = nullptr;
      if (auto* ref = kwAsReference(element.get())) stream = repository->GetStream(ref->Number());
      else stream = kwAsStream(element.get());
      if (stream) AddStream(stream);
    }
  }
}

TkwBytes TkwPDFPageContents::CommandsData() const {
  TkwBytes out;
  for (auto& item : FContentList) {
    TkwBytes data;
    try {
      data = item->DecodedData();
    } catch (const EkwPDFException&) {
      // An undecodable content stream contributes nothing; the others still draw.
    }
    out.insert(out.end(), data.begin(), data.end());
    out.push_back(' ');
  }
  return out;
}

void TkwPDFPageContents::ReplaceData(TkwBytes AData) {
  FContentList.clear();
  TkwPDFRef<TkwPDFStreamObject> item(new TkwPDFStreamObject(this));
  item->SetData(std::move(AData));
  FContentList.push_back(item);
  PropertyChanged();
}

namespace {
std::atomic<TkwPDFPageData::TContentParser> GContentParser{nullptr};
std::atomic<TkwPDFPageData::TGroupReader> GGroupReader{nullptr};
}

void TkwPDFPageData::SetGroupReader(TGroupReader AReader) { GGroupReader.store(AReader, std::memory_order_release); }

TkwPDFObject* TkwPDFPageData::Group() {
  std::lock_guard lock(FCommandsLock);
  if (!FGroupRead) {
    FGroupRead = true;
    TGroupReader read = GGroupReader.load(std::memory_order_acquire);
    TkwPDFBase* group = FDictionary ? FDictionary->GetObject("Group") : nullptr;
    if (read && group && group->ObjectType() == TkwPDFBaseType::otDictionary) FGroup = read(*this, group);
  }
  return FGroup.get();
}

void TkwPDFPageData::SetContentParser(TContentParser AParser) {
  GContentParser.store(AParser, std::memory_order_release);
}

TkwPDFCommandList* TkwPDFPageData::Commands() {
  std::lock_guard lock(FCommandsLock);
  if (!FCommands.List) {
    TContentParser parse = GContentParser.load(std::memory_order_acquire);
    if (!parse) throw EkwPDFException("no content parser is registered");
    FCommands = parse(*this);
  }
  return FCommands.List;
}

void TkwPDFPageData::ClearCommands() {
  std::lock_guard lock(FCommandsLock);
  FCommands = {};
}

void TkwPDFPageData::ReplaceCommands(TkwBytes AData) {
  ClearCommands();
  FContents->ReplaceData(std::move(AData));
}

std::vector<TkwPDFObjectRef> TkwPDFPageData::Annotations() {
  std::lock_guard lock(FAnnotationsLock);
  if (FAnnotationsLoaded) return FAnnotations;
  FAnnotationsLoaded = true;
  TkwPDFDocumentRepository* repository = GetRepository();
  TkwPDFArray* annots = FDictionary && repository ? FDictionary->GetArray("Annots") : nullptr;
  if (!annots) return FAnnotations;
  std::lock_guard creating(repository->Lock());
  for (const TkwPDFBaseRef& element : annots->Elements()) {
    try {
      TkwPDFDictionary* dict = kwAsDictionary(repository->ResolveReference(element.get()));
      if (!dict) continue;
      std::string subtype = dict->GetName("Subtype");
      if (subtype.empty()) subtype = dict->GetName("Type");
      const TkwPDFObjectCreator* creator =
          subtype.empty() ? nullptr : TkwPDFObjectFactory::GetObjectClass(kAnnotationKeyPrefix + subtype);
      if (!creator) continue;
      int32_t number = kwAsReference(element.get()) ? element->Number() : kwInvalidValue;
      if (TkwPDFObjectRef annotation = (*creator)(*repository, this, {"Annot", subtype, number, element}, dict))
        FAnnotations.push_back(annotation);
    } catch (const EkwPDFError& e) {
      repository->Warnings().Add("Annotation unreadable", e);
    }
  }
  return FAnnotations;
}

void TkwPDFPageData::DoRead(TkwPDFDictionary* ADictionary) {
  FDictionary = ADictionary;
  if (ADictionary) FContents->ReadContents(ADictionary->GetValue("Contents"));
}

// ---- page -------------------------------------------------------------------------

TkwPDFPage::TkwPDFPage(TkwPDFObject* AParent, TkwPDFDeferredObjectInfo AInfo)
    : TkwPDFPageTreeObject(AParent), FInfo(std::move(AInfo)) {}

TkwPDFPage::TkwPDFPage(TkwPDFObject* AParent, const TkwPDFRectangle& AMediaBox, const TkwPDFRectangle& ACropBox,
                       int32_t ARotationAngle)
    : TkwPDFPageTreeObject(AParent) {
  FMediaBox = AMediaBox;
  FCropBox = ACropBox;
  SetRotationAngle(ARotationAngle);
  FData = new TkwPDFPageData(this);
}

TkwPDFPage::~TkwPDFPage() = default;

void TkwPDFPage::DoRead(TkwPDFDictionary* D) {
  // The page tree decides what is read as a page (a kid whose type is missing
  // or damaged is one too).
  ReadAttributes(D);
  FLastModified = D->GetDate("LastModified");
  FDisplayDuration = D->GetDouble("Dur", -1);
  FStructParents = D->GetInteger("StructParents", kwInvalidValue);
  FPreferredZoomFactor = D->GetInteger("PZ", kwInvalidValue);
  FID = D->GetBytes("ID");
}

TkwPDFPageData* TkwPDFPage::Data() {
  std::lock_guard lock(FDataLock);
  if (!FData) {
    TkwPDFRef<TkwPDFPageData> data(new TkwPDFPageData(this));
    TkwPDFDocumentRepository* repository = GetRepository();
    TkwPDFBase* raw = repository ? repository->ResolveReference(FInfo.RawObject.get()) : FInfo.RawObject.get();
    if (auto* dict = kwAsDictionary(raw)) data->Read(dict);
    FData = data;
  }
  return FData.get();
}

TkwPDFRectangle TkwPDFPage::Bounds() const {
  TkwPDFRectangle crop = CropBox();
  return crop.IsNull() ? MediaBox() : crop;
}

TkwPointF TkwPDFPage::Size() const {
  TkwPDFRectangle b = Bounds();
  float w = std::fabs(b.FRight - b.FLeft), h = std::fabs(b.FTop - b.FBottom);
  int r = NormalizedRotation();
  return r == 90 || r == 270 ? TkwPointF{h, w} : TkwPointF{w, h};
}

int TkwPDFPage::CalculateRotationAngle(TkwPDFRotationAngle AAngle) const {
  return TkwPDFUtils::NormalizeRotate(RotationAngle() - kwRotationAngleToDegrees(AAngle));
}

TkwPointF TkwPDFPage::GetTopLeft(TkwPDFRotationAngle AAngle) const {
  TkwPDFRectangle c = CropBox();
  switch (CalculateRotationAngle(AAngle)) {
    case 90: return {c.FLeft, c.FBottom};
    case 180: return {c.FRight, c.FBottom};
    case 270: return {c.FRight, c.FTop};
    default: return {c.FLeft, c.FTop};
  }
}

TkwPointF TkwPDFPage::PageFactor(TkwPointF ADPI) const {
  float unit = static_cast<float>(UserUnit());
  return {unit * ADPI.X / 72.0f, unit * ADPI.Y / 72.0f};
}

TkwPointF TkwPDFPage::FromUserSpace(TkwPointF P, TkwPointF ADPI, TkwPointF S, const TkwRectF& B,
                                    TkwPDFRotationAngle AAngle) const {
  TkwPointF q{(P.X - B.Left) / S.X, (P.Y - B.Top) / S.Y};
  TkwPointF f = PageFactor(ADPI);
  TkwPDFRectangle bounds = Bounds();
  float W = std::fabs(bounds.FRight - bounds.FLeft), H = std::fabs(bounds.FTop - bounds.FBottom);
  switch (CalculateRotationAngle(AAngle)) {
    case 90: return {q.Y / f.Y, q.X / f.X};
    case 180: return {W - q.X / f.X, q.Y / f.Y};
    case 270: return {W - q.Y / f.Y, H - q.X / f.X};
    default: return {q.X / f.X, H - q.Y / f.Y};
  }
}

TkwPDFRectangle TkwPDFPage::FromUserSpace(const TkwRectF& R, TkwPointF ADPI, TkwPointF S, const TkwRectF& B,
                                          TkwPDFRotationAngle AAngle) const {
  TkwPointF a = FromUserSpace(TkwPointF{R.Left, R.Top}, ADPI, S, B, AAngle);
  TkwPointF b = FromUserSpace(TkwPointF{R.Right, R.Bottom}, ADPI, S, B, AAngle);
  return TkwPDFRectangle::FromPoints(a, b);
}

TkwPointF TkwPDFPage::ToUserSpace(TkwPointF P, TkwPointF ADPI, TkwPointF S, const TkwRectF& B,
                                  TkwPDFRotationAngle AAngle) const {
  TkwPointF f = PageFactor(ADPI);
  TkwPointF g{f.X * S.X, f.Y * S.Y};
  TkwPDFRectangle bounds = Bounds();
  float W = std::fabs(bounds.FRight - bounds.FLeft), H = std::fabs(bounds.FTop - bounds.FBottom);
  TkwPointF r;
  switch (CalculateRotationAngle(AAngle)) {
    case 90: r = {P.Y * g.X, P.X * g.Y}; break;
    case 180: r = {(W - P.X) * g.X, P.Y * g.Y}; break;
    case 270: r = {(H - P.Y) * g.X, (W - P.X) * g.Y}; break;
    default: r = {P.X * g.X, (H - P.Y) * g.Y}; break;
  }
  return {r.X + B.Left, r.Y + B.Top};
}

TkwRectF TkwPDFPage::ToUserSpace(const TkwPDFRectangle& R, TkwPointF ADPI, TkwPointF S, const TkwRectF& B,
                                 TkwPDFRotationAngle AAngle) const {
  TkwPointF a = ToUserSpace(TkwPointF{R.FLeft, R.FTop}, ADPI, S, B, AAngle);
  TkwPointF b = ToUserSpace(TkwPointF{R.FRight, R.FBottom}, ADPI, S, B, AAngle);
  return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
}

TkwPDFRectangle TkwPDFPage::FromUserSpace(const TkwRectF& R) const {
  // The view's top (smaller y) is the page's top (larger y).
  float h = Size().Y;
  return TkwPDFRectangle::FromPoints(TkwPointF{R.Left, h - R.Top}, TkwPointF{R.Right, h - R.Bottom});
}

void TkwPDFPage::RotateBy(TkwPDFRotationAngle AAngle) {
  int degrees = kwRotationAngleToDegrees(AAngle);
  if (degrees == 0) {
    FUseParentRotationAngle = true;
    return;
  }
  FRotationAngle = (degrees + RotationAngle()) % 360;
  FUseParentRotationAngle = false;
  LayoutChanged();
}

void TkwPDFPage::Move(int ANewIndex) {
  TkwPDFObject* node = Parent();
  while (node && !dynamic_cast<TkwPDFPageList*>(node)) node = node->Parent();
  if (auto* list = static_cast<TkwPDFPageList*>(node)) list->Move(list->IndexOf(this), ANewIndex);
}

bool TkwPDFPage::RunLocked(const std::function<void()>& AProc, bool ATryOnly) {
  std::unique_lock lock(FLock, std::defer_lock);
  if (ATryOnly) {
    if (!lock.try_lock()) return false;
  } else {
    lock.lock();
  }
  ++FLockDepth;
  TkwScopeGuard depth([&] { --FLockDepth; });
  AProc();
  return true;
}

void TkwPDFPage::Pack() {
  RunLocked([this] {
    TkwPDFRef<TkwPDFPageData> dropped;
    {
      std::lock_guard lock(FDataLock);
      dropped = std::move(FData);
      FData.reset();
    }
    TkwPDFRef<TkwPDFReferencedObject> recognized = std::move(FRecognizedContent);
    FRecognizedContent.reset();
    if (TkwPDFResources* resources = Resources()) resources->Pack();
    if (OnPack) OnPack(this);
  });
}

void TkwPDFPage::PackRecognizedContent() {
  RunLocked([this] {
    TkwPDFRef<TkwPDFReferencedObject> recognized = std::move(FRecognizedContent);
    FRecognizedContent.reset();
  });
}

}  // namespace kw
