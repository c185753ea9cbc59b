#include "engine/base/kwPDFObjects.h"

#include <atomic>
#include <cmath>

#include "engine/base/kwPDFCustomRepository.h"
#include "engine/base/kwPDFReaderDictionary.h"
#include "engine/base/kwPDFUtils.h"

namespace kw {

// ---- typed views -----------------------------------------------------------

TkwPDFArray* kwAsArray(TkwPDFBase* O) {
  return O && O->ObjectType() == TkwPDFBaseType::otArray ? static_cast<TkwPDFArray*>(O) : nullptr;
}
TkwPDFDictionary* kwAsDictionary(TkwPDFBase* O) {
  return O && O->ObjectType() == TkwPDFBaseType::otDictionary ? static_cast<TkwPDFDictionary*>(O) : nullptr;
}
TkwPDFStream* kwAsStream(TkwPDFBase* O) {
  return O && O->ObjectType() == TkwPDFBaseType::otStream ? static_cast<TkwPDFStream*>(O) : nullptr;
}
TkwPDFString* kwAsString(TkwPDFBase* O) {
  if (!O) return nullptr;
  auto t = O->ObjectType();
  return t == TkwPDFBaseType::otString || t == TkwPDFBaseType::otName ? dynamic_cast<TkwPDFString*>(O) : nullptr;
}
TkwPDFName* kwAsName(TkwPDFBase* O) {
  return O && O->ObjectType() == TkwPDFBaseType::otName ? static_cast<TkwPDFName*>(O) : nullptr;
}
TkwPDFNumericObject* kwAsNumber(TkwPDFBase* O) {
  if (!O) return nullptr;
  auto t = O->ObjectType();
  return t == TkwPDFBaseType::otInteger || t == TkwPDFBaseType::otDouble ? dynamic_cast<TkwPDFNumericObject*>(O)
                                                                          : nullptr;
}
TkwPDFInteger* kwAsInteger(TkwPDFBase* O) {
  return O && O->ObjectType() == TkwPDFBaseType::otInteger ? static_cast<TkwPDFInteger*>(O) : nullptr;
}
TkwPDFBoolean* kwAsBoolean(TkwPDFBase* O) {
  return O && O->ObjectType() == TkwPDFBaseType::otBoolean ? static_cast<TkwPDFBoolean*>(O) : nullptr;
}
TkwPDFReference* kwAsReference(TkwPDFBase* O) {
  return O && O->ObjectType() == TkwPDFBaseType::otIndirectReference ? static_cast<TkwPDFReference*>(O) : nullptr;
}
TkwPDFDictionary* kwAsDictionaryOrStreamDictionary(TkwPDFBase* O) {
  if (auto* s = kwAsStream(O)) return s->Dictionary();
  return kwAsDictionary(O);
}

std::string kwPDFToString(const TkwPDFBase* AObject) {
  TkwPDFMemoryStream stream;
  TkwPDFWriter writer(stream);
  if (AObject)
    AObject->Write(writer);
  else
    writer.WriteString("null");
  const TkwBytes& b = stream.Bytes();
  return std::string(b.begin(), b.end());
}

// ---- scalar objects ---------------------------------------------------------

void TkwPDFBase::Write(TkwPDFWriter&) const {}
void TkwPDFBoolean::Write(TkwPDFWriter& W) const { W.WriteString(FValue ? "true" : "false"); }
void TkwPDFNull::Write(TkwPDFWriter& W) const { W.WriteString("null"); }
void TkwPDFNumericObject::Write(TkwPDFWriter& W) const { W.WriteNumber(FValue); }
void TkwPDFInteger::Write(TkwPDFWriter& W) const { W.WriteInteger(Value()); }
void TkwPDFName::Write(TkwPDFWriter& W) const { W.WriteName(FValue); }
void TkwPDFComment::Write(TkwPDFWriter& W) const { W.WriteString("%" + FValue); }

TkwPDFRef<TkwPDFString> TkwPDFString::FromText(const std::u16string& AText) {
  if (TkwPDFUtils::IsUnicodeString(AText))
    return kwMake<TkwPDFString>("\xFE\xFF" + TkwPDFUtils::EncodeUTF16BE(AText));
  return kwMake<TkwPDFString>(TkwPDFUtils::EncodeWindows1252(AText));
}

std::u16string TkwPDFString::Text() const { return TkwPDFUtils::ConvertToText(FValue); }

void TkwPDFString::Write(TkwPDFWriter& W) const {
  TkwBytes data = W.Encrypt(Bytes());
  bool binary = false;
  for (char c : FValue)
    if (uint8_t(c) > 126) binary = true;
  if (binary)
    W.WriteHexString(data);
  else
    W.WriteLiteralString(data);
}

void TkwPDFCustomBytes::Write(TkwPDFWriter& W) const { W.WriteHexString(FData); }
void TkwPDFBytes::Write(TkwPDFWriter& W) const { W.WriteHexString(W.Encrypt(FData)); }
void TkwPDFPlaceHolder::Write(TkwPDFWriter& W) const {
  FOffset = W.Position();
  W.WriteBytes(FData);
}

void TkwPDFReference::Write(TkwPDFWriter& W) const {
  W.WriteString(std::to_string(FNumber) + " " + std::to_string(FGeneration) + " R");
}

// ---- array ------------------------------------------------------------------

void TkwPDFArray::Write(TkwPDFWriter& W) const {
  W.WriteString("[");
  for (size_t i = 0; i < FElementList.size(); ++i) {
    if (i) W.WriteString(" ");
    if (FElementList[i])
      FElementList[i]->Write(W);
    else
      W.WriteString("null");
  }
  W.WriteString("]");
}

void TkwPDFArray::Add(TkwPDFBase* AValue) {
  if (!AValue) AValue = new TkwPDFNull();
  FElementList.emplace_back(AValue);
}
void TkwPDFArray::AddInteger(int32_t V) { Add(new TkwPDFInteger(V)); }
void TkwPDFArray::AddDouble(double V) { Add(new TkwPDFDouble(V)); }
void TkwPDFArray::AddString(std::string V) { Add(new TkwPDFString(std::move(V))); }
void TkwPDFArray::AddBoolean(bool V) { Add(new TkwPDFBoolean(V)); }
void TkwPDFArray::AddPoint(TkwPointF V) {
  AddDouble(V.X);
  AddDouble(V.Y);
}
void TkwPDFArray::AddRange(const TkwPDFRange& V) {
  AddDouble(V.FMin);
  AddDouble(V.FMax);
}
void TkwPDFArray::AddBytes(TkwBytes V) { Add(new TkwPDFBytes(std::move(V))); }
void TkwPDFArray::AddName(std::string V) { Add(new TkwPDFName(std::move(V))); }
void TkwPDFArray::AddNull() { Add(new TkwPDFNull()); }
void TkwPDFArray::AddReference(int32_t N, int32_t G) { Add(new TkwPDFReference(N, G)); }

bool TkwPDFArray::TryGetArray(size_t I, TkwPDFArray*& V) const {
  V = I < Count() ? kwAsArray(FElementList[I].get()) : nullptr;
  return V != nullptr;
}
bool TkwPDFArray::TryGetDictionary(size_t I, TkwPDFDictionary*& V) const {
  V = I < Count() ? kwAsDictionary(FElementList[I].get()) : nullptr;
  return V != nullptr;
}
bool TkwPDFArray::TryGetString(size_t I, std::string& V) const {
  auto* s = I < Count() ? kwAsString(FElementList[I].get()) : nullptr;
  if (s) V = s->Value();
  return s != nullptr;
}
bool TkwPDFArray::TryGetSingle(size_t I, float& V) const {
  auto* n = I < Count() ? kwAsNumber(FElementList[I].get()) : nullptr;
  if (n) V = static_cast<float>(n->AsDouble());
  return n != nullptr;
}
float TkwPDFArray::GetSingle(size_t I) const {
  float v = static_cast<float>(kwInvalidValue);
  TryGetSingle(I, v);
  return v;
}

// ---- dictionary ---------------------------------------------------------------

namespace {
constexpr size_t kIndexThreshold = 16;
}

const TkwPDFDictionary::TEntry* TkwPDFDictionary::Find(std::string_view AKey) const {
  if (FIndex.empty()) {
    for (auto& e : FEntries)
      if (e.Key == AKey) return &e;
    return nullptr;
  }
  auto it = FIndex.find(std::string(AKey));
  return it == FIndex.end() ? nullptr : &FEntries[it->second];
}

void TkwPDFDictionary::RebuildIndex() {
  FIndex.clear();
  if (FEntries.size() <= kIndexThreshold) return;
  for (size_t i = 0; i < FEntries.size(); ++i) FIndex.emplace(FEntries[i].Key, i);
}

void TkwPDFDictionary::Add(std::string_view AKey, TkwPDFBase* AValue) {
  TkwPDFBaseRef value(AValue ? AValue : new TkwPDFNull());
  if (auto* e = const_cast<TEntry*>(Find(AKey))) {
    e->Value = value;
    return;
  }
  FEntries.push_back({std::string(AKey), value});
  if (!FIndex.empty())
    FIndex.emplace(FEntries.back().Key, FEntries.size() - 1);
  else if (FEntries.size() > kIndexThreshold)
    RebuildIndex();
}

void TkwPDFDictionary::Remove(std::string_view AKey) {
  for (size_t i = 0; i < FEntries.size(); ++i) {
    if (FEntries[i].Key == AKey) {
      FEntries.erase(FEntries.begin() + static_cast<std::ptrdiff_t>(i));
      RebuildIndex();
      return;
    }
  }
}

void TkwPDFDictionary::Clear() {
  FEntries.clear();
  FIndex.clear();
}

void TkwPDFDictionary::Write(TkwPDFWriter& W) const {
  W.WriteString("<<");
  for (size_t i = 0; i < FEntries.size(); ++i) {
    if (i) W.WriteString(" ");
    W.WriteName(FEntries[i].Key);
    W.WriteString(" ");
    FEntries[i].Value->Write(W);
  }
  W.WriteString(">> ");
  WriteStreamData(W);
}

void TkwPDFDictionary::WriteStreamData(TkwPDFWriter& W) const {
  if (!FStreamRef || FStreamRef->Data().empty()) return;
  W.WriteString("\r\nstream\r\n");
  W.WriteBytes(W.Encrypt(FStreamRef->Data()));
  W.WriteString("\r\nendstream");
}

TkwPDFRef<TkwPDFArray> TkwPDFDictionary::PrepareArray(TkwPDFArray* AArray) const {
  if (!AArray) return nullptr;
  TkwPDFRef<TkwPDFArray> out;
  for (size_t i = 0; i < AArray->Count(); ++i) {
    TkwPDFBase* element = AArray->GetElement(i);
    TkwPDFBase* resolved = kwAsReference(element) ? ResolveElement(element) : element;
    if (resolved == element && !out) continue;
    if (!out) {
      out = kwMake<TkwPDFArray>();
      for (size_t k = 0; k < i; ++k) out->Add(AArray->GetElement(k));
    }
    // An unresolvable reference reads as null.
    out->Add(resolved ? resolved : kwMake<TkwPDFNull>().get());
  }
  return out ? out : TkwPDFRef<TkwPDFArray>(AArray);
}

TkwPDFBase* TkwPDFDictionary::GetObject(std::string_view AKey) const {
  auto* e = Find(AKey);
  return e ? e->Value.get() : nullptr;
}

void TkwPDFDictionary::AddReference(std::string_view, const TkwBytes&) {
  throw EkwPDFException("AddReference(TBytes) is not supported");
}

bool TkwPDFDictionary::TryGetArray(std::string_view AKey, TkwPDFArray*& AValue) const {
  AValue = kwAsArray(GetObject(AKey));
  return AValue != nullptr;
}

bool TkwPDFDictionary::TryGetObject(std::string_view AKey, TkwPDFBase*& AValue) const {
  auto* e = Find(AKey);
  AValue = e ? e->Value.get() : nullptr;
  return e != nullptr;
}

TkwPDFBase* TkwPDFDictionary::GetValue(std::string_view AKey) const {
  TkwPDFBase* v = nullptr;
  TryGetObject(AKey, v);
  return v;
}

TkwPDFArray* TkwPDFDictionary::GetArray(std::string_view AKey) const {
  TkwPDFArray* a = nullptr;
  TryGetArray(AKey, a);
  return a;
}

TkwPDFArray* TkwPDFDictionary::GetArray(std::string_view AKey, std::string_view AAlt) const {
  TkwPDFArray* a = GetArray(AKey);
  return a ? a : GetArray(AAlt);
}

TkwPDFDictionary* TkwPDFDictionary::GetDictionary(std::string_view AKey) const {
  return kwAsDictionary(GetObject(AKey));
}

TkwPDFStream* TkwPDFDictionary::GetStream(std::string_view AKey) const { return kwAsStream(GetObject(AKey)); }

bool TkwPDFDictionary::TryGetStream(std::string_view AKey, TkwPDFStream*& AValue) const {
  TkwPDFBase* o = GetObject(AKey);
  AValue = kwAsStream(o);
  if (!AValue)
    if (auto* d = kwAsDictionary(o)) AValue = d->StreamRef();
  return AValue != nullptr;
}

bool TkwPDFDictionary::GetBoolean(std::string_view AKey, bool ADefault) const {
  return TkwPDFUtils::ConvertToBoolean(GetObject(AKey), ADefault);
}

int32_t TkwPDFDictionary::GetInteger(std::string_view AKey, int32_t ADefault) const {
  auto* n = kwAsNumber(GetObject(AKey));
  if (!n) return ADefault;
  double v = std::round(n->AsDouble());
  if (!std::isfinite(v) || v > 2147483647.0 || v < -2147483648.0) return ADefault;
  return static_cast<int32_t>(v);
}

int32_t TkwPDFDictionary::GetInteger(std::string_view AKey, std::string_view AAlt) const {
  int32_t v = GetInteger(AKey, kwInvalidValue);
  return TkwPDFUtils::IsIntegerValid(v) ? v : GetInteger(AAlt, kwInvalidValue);
}

int16_t TkwPDFDictionary::GetSmallInt(std::string_view AKey, int16_t ADefault) const {
  auto* n = kwAsNumber(GetObject(AKey));
  if (!n) return ADefault;
  double v = std::trunc(n->AsDouble());
  if (!(v >= -32768 && v <= 32767)) return ADefault;
  return static_cast<int16_t>(v);
}

double TkwPDFDictionary::GetDouble(std::string_view AKey, double ADefault) const {
  auto* n = kwAsNumber(GetObject(AKey));
  return n ? n->AsDouble() : ADefault;
}

std::vector<double> TkwPDFDictionary::GetDoubleArray(std::string_view AKey) const {
  auto a = PrepareArray(GetArray(AKey));
  return TkwPDFUtils::ArrayToDoubleArray(a.get());
}

TkwBytes TkwPDFDictionary::GetBytes(std::string_view AKey) const {
  auto* s = kwAsString(GetObject(AKey));
  return s && s->ObjectType() == TkwPDFBaseType::otString ? s->Bytes() : TkwBytes{};
}

std::string TkwPDFDictionary::GetName(std::string_view AKey) const {
  auto* n = kwAsName(GetObject(AKey));
  return n ? n->Value() : std::string();
}

std::u16string TkwPDFDictionary::GetString(std::string_view AKey, const std::u16string& ADefault) const {
  auto* s = kwAsString(GetObject(AKey));
  return s ? TkwPDFUtils::ConvertToStr(s->Value()) : ADefault;
}

std::u16string TkwPDFDictionary::GetTextString(std::string_view AKey, const std::u16string& ADefault) const {
  std::u16string v;
  return TryGetTextString(AKey, v) ? v : ADefault;
}

bool TkwPDFDictionary::TryGetTextString(std::string_view AKey, std::u16string& AValue) const {
  auto* s = kwAsString(GetObject(AKey));
  if (s) AValue = TkwPDFUtils::ConvertToText(s->Value());
  return s != nullptr;
}

bool TkwPDFDictionary::TryGetString(std::string_view AKey, std::string& AValue) const {
  auto* s = kwAsString(GetObject(AKey));
  if (s) AValue = s->Value();
  return s != nullptr;
}

bool TkwPDFDictionary::TryGetBoolean(std::string_view AKey, bool& AValue) const {
  auto* b = kwAsBoolean(GetObject(AKey));
  if (b) AValue = b->Value();
  return b != nullptr;
}

bool TkwPDFDictionary::TryGetDictionary(std::string_view AKey, TkwPDFDictionary*& AValue) const {
  AValue = GetDictionary(AKey);
  return AValue != nullptr;
}

bool TkwPDFDictionary::TryGetReference(std::string_view AKey, int32_t& ANumber) const {
  auto* e = Find(AKey);
  if (!e || !e->Value) return false;
  ANumber = e->Value->Number();
  return true;
}

TkwDateTime TkwPDFDictionary::GetDate(std::string_view AKey) const {
  auto* s = kwAsString(GetObject(AKey));
  if (!s) return kwInvalidDate;
  std::string v = s->Value();
  if (TkwPDFUtils::IsUnicode(v)) v = TkwPDFUtils::ToUTF8(TkwPDFUtils::ConvertToText(v));
  return TkwPDFUtils::ParseDate(v);
}

TkwPDFRectangle TkwPDFDictionary::GetRectangle(std::string_view AKey, const TkwPDFRectangle& ADefault) const {
  TkwPDFArray* raw = GetArray(AKey);
  if (!raw || raw->Count() != 4) return ADefault;
  auto a = PrepareArray(raw);
  float v[4];
  for (size_t i = 0; i < 4; ++i)
    if (!a->TryGetSingle(i, v[i]) || !std::isfinite(v[i])) return ADefault;
  TkwPDFRectangle r(v[0], v[1], v[2], v[3]);
  if (r.FBottom > r.FTop) std::swap(r.FBottom, r.FTop);
  return r;
}

TkwPDFRectangle TkwPDFDictionary::GetRectangleEx(std::string_view AKey) const {
  auto a = PrepareArray(GetArray(AKey));
  return TkwPDFUtils::ArrayToRectangle(a.get());
}

TkwPDFTransformationMatrix TkwPDFDictionary::GetMatrix(std::string_view AKey) const {
  auto a = PrepareArray(GetArray(AKey));
  return TkwPDFUtils::ArrayToMatrix(a.get());
}

std::vector<TkwPointF> TkwPDFDictionary::GetPoints(std::string_view AKey) const {
  auto a = PrepareArray(GetArray(AKey));
  return TkwPDFUtils::ArrayToPoints(a.get());
}

std::vector<std::vector<TkwPointF>> TkwPDFDictionary::GetQuadrilateralArray() const {
  std::vector<std::vector<TkwPointF>> out;
  TkwPDFArray* raw = GetArray("QuadPoints");
  if (!raw || raw->Count() % 8 != 0) return out;
  auto a = PrepareArray(raw);
  for (size_t i = 0; i < a->Count(); i += 8) {
    std::vector<TkwPointF> q;
    for (size_t k = 0; k < 8; k += 2) q.push_back({a->GetSingle(i + k), a->GetSingle(i + k + 1)});
    out.push_back(std::move(q));
  }
  return out;
}

TkwPDFRenderingIntent TkwPDFDictionary::GetRenderingIntent(std::string_view AKey) const {
  std::string n = GetName(AKey);
  if (n == "RelativeColorimetric") return TkwPDFRenderingIntent::Relative;
  if (n == "Saturation") return TkwPDFRenderingIntent::Saturation;
  if (n == "Perceptual") return TkwPDFRenderingIntent::Perceptual;
  return TkwPDFRenderingIntent::Absolute;
}

TkwPDFSignatureFlags TkwPDFDictionary::GetSignatureFlags(std::string_view AKey) const {
  int v = GetInteger(AKey, 0);
  TkwPDFSignatureFlags f;
  f.SignaturesExist = v == 1 || v > 2;
  f.AppendOnly = v == 2 || v > 2;
  return f;
}

namespace {
TkwPDFLineEndingStyle ParseLineEnding(const std::string& N) {
  static const std::pair<const char*, TkwPDFLineEndingStyle> kStyles[] = {
      {"Square", TkwPDFLineEndingStyle::Square},       {"Circle", TkwPDFLineEndingStyle::Circle},
      {"Diamond", TkwPDFLineEndingStyle::Diamond},     {"OpenArrow", TkwPDFLineEndingStyle::OpenArrow},
      {"ClosedArrow", TkwPDFLineEndingStyle::ClosedArrow}, {"Butt", TkwPDFLineEndingStyle::Butt},
      {"ROpenArrow", TkwPDFLineEndingStyle::ROpenArrow}, {"RClosedArrow", TkwPDFLineEndingStyle::RClosedArrow},
      {"Slash", TkwPDFLineEndingStyle::Slash}};
  for (auto& [name, style] : kStyles)
    if (N == name) return style;
  return TkwPDFLineEndingStyle::None;
}
}  // namespace

bool TkwPDFDictionary::TryGetLineEndingStyle(TkwPDFLineEndingStyle& AStart, TkwPDFLineEndingStyle& AFinish) const {
  TkwPDFBase* le = GetObject("LE");
  if (auto* a = kwAsArray(le); a && a->Count() == 2) {
    auto* s = kwAsName(a->GetElement(0));
    auto* f = kwAsName(a->GetElement(1));
    AStart = s ? ParseLineEnding(s->Value()) : TkwPDFLineEndingStyle::None;
    AFinish = f ? ParseLineEnding(f->Value()) : TkwPDFLineEndingStyle::None;
    return true;
  }
  if (auto* n = kwAsName(le)) {
    AStart = TkwPDFLineEndingStyle::None;
    AFinish = ParseLineEnding(n->Value());
    return true;
  }
  return false;
}

void TkwPDFDictionary::EnumKeys(const std::function<void(const std::string&)>& AProc) const {
  for (auto& e : FEntries) AProc(e.Key);
}

std::vector<std::string> TkwPDFDictionary::Keys() const {
  std::vector<std::string> out;
  for (auto& e : FEntries) out.push_back(e.Key);
  return out;
}

void TkwPDFDictionary::AddInteger(std::string_view K, int32_t V) {
  if (TkwPDFUtils::IsIntegerValid(V)) Add(K, new TkwPDFInteger(V));
}
void TkwPDFDictionary::AddDouble(std::string_view K, double V) {
  if (TkwPDFUtils::IsDoubleValid(V)) Add(K, new TkwPDFNumericObject(V));
}
void TkwPDFDictionary::AddBoolean(std::string_view K, bool V) { Add(K, new TkwPDFBoolean(V)); }
void TkwPDFDictionary::AddString(std::string_view K, std::string V) {
  if (!V.empty()) Add(K, new TkwPDFString(std::move(V)));
}
void TkwPDFDictionary::AddText(std::string_view K, const std::u16string& V) {
  if (!V.empty()) Add(K, TkwPDFString::FromText(V).get());
}
void TkwPDFDictionary::AddBytes(std::string_view K, TkwBytes V) {
  if (!V.empty()) Add(K, new TkwPDFBytes(std::move(V)));
}
void TkwPDFDictionary::AddName(std::string_view K, std::string V, bool ASkipIfNull) {
  if (ASkipIfNull && V.empty()) return;
  Add(K, new TkwPDFName(std::move(V)));
}
void TkwPDFDictionary::AddReference(std::string_view K, int32_t N, int32_t G) { Add(K, new TkwPDFReference(N, G)); }
void TkwPDFDictionary::AddDate(std::string_view K, TkwDateTime V) {
  if (V != kwInvalidDate) AddString(K, TkwPDFUtils::ConvertDateToStr(V));
}
void TkwPDFDictionary::AddRectangle(std::string_view K, const TkwPDFRectangle& R, bool ASkipIfNull) {
  if (ASkipIfNull && R.IsNull()) return;
  auto* a = new TkwPDFArray();
  Add(K, a);
  a->AddDouble(R.FLeft);
  a->AddDouble(R.FBottom);
  a->AddDouble(R.FRight);
  a->AddDouble(R.FTop);
}
void TkwPDFDictionary::AddMatrix(std::string_view K, const TkwPDFTransformationMatrix& M, bool ASkip) {
  if (ASkip && (M.IsNull() || M.IsIdentity())) return;
  auto* a = new TkwPDFArray();
  Add(K, a);
  for (int i = 0; i < 6; ++i) a->AddDouble(M[i]);
}
void TkwPDFDictionary::AddDoubleArray(std::string_view K, const std::vector<double>& V, bool ASkipIfNull) {
  if (ASkipIfNull && V.empty()) return;
  auto* a = new TkwPDFArray();
  Add(K, a);
  for (double d : V) a->AddDouble(d);
}

// ---- stream -------------------------------------------------------------------

TkwPDFStream::TkwPDFStream(TkwBytes AData, TkwPDFDictionary* ADictionary, IkwPDFEncryptionInfo* AEncryptionInfo)
    : TkwPDFBaseStream(std::move(AData)),
      FDictionary(ADictionary ? ADictionary : new TkwPDFDictionary()),
      FEncryptionInfo(AEncryptionInfo) {
  FDictionary->SetStreamRef(this);
}

TkwPDFStream::~TkwPDFStream() {
  if (FDictionary && FDictionary->StreamRef() == this) FDictionary->SetStreamRef(nullptr);
}

void TkwPDFStream::Write(TkwPDFWriter& W) const { FDictionary->Write(W); }

TkwBytes TkwPDFStream::DecryptedData() const {
  if (FEncryptionInfo && !FData.empty())
    return FEncryptionInfo->DecryptStream(FData, FNumber, FGeneration == kwInvalidValue ? 0 : FGeneration,
                                          *FDictionary);
  return FData;
}

namespace {
std::atomic<TkwPDFStream::TDecoder> GStreamDecoder{nullptr};
}

void TkwPDFStream::SetDecoder(TDecoder ADecoder) { GStreamDecoder.store(ADecoder, std::memory_order_release); }

TkwBytes TkwPDFStream::UncompressData(bool ADecryptData, bool AStopAtImageFilters) const {
  TDecoder decode = GStreamDecoder.load(std::memory_order_acquire);
  if (!decode) throw EkwPDFException("stream filters are not registered");
  std::vector<std::string> damage;
  TkwBytes data = decode(*FDictionary, ADecryptData ? DecryptedData() : FData, AStopAtImageFilters, &damage);
  if (!damage.empty())
    if (auto* reader = dynamic_cast<const TkwPDFReaderDictionary*>(FDictionary.get()))
      if (TkwPDFCustomRepository* store = reader->Repository())
        for (const std::string& line : damage) store->Warnings().Add(line, FNumber, -1);
  return data;
}

}  // namespace kw
