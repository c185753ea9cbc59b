#include "engine/content/kwPDFCommand.h"

#include <cmath>
#include <typeinfo>

#include "engine/base/kwPDFUtils.h"
#include "engine/model/kwPDFResources.h"
#include "engine/content/kwPDFCommandStreamParser.h"

namespace kw {

// ---- base ------------------------------------------------------------------

void TkwPDFCustomCommand::Write(TkwPDFWriter&, IkwPDFCommandWriterContext*, const TkwPDFResources*) const {
  throw EkwPDFException(std::string(typeid(*this).name()) + ".Write is not implemented");
}

bool TkwPDFCustomCommand::Equals(const TkwPDFCustomCommand& AOther) const {
  return typeid(*this) == typeid(AOther) && IsSameContent(AOther);
}

void TkwPDFCustomCommand::WriteKeyword(TkwPDFWriter& AWriter, std::string_view AKeyword) {
  AWriter.WriteString(" ");
  AWriter.WriteString(AKeyword);
}

void TkwPDFCustomCommand::WriteNumber(TkwPDFWriter& AWriter, double AValue) {
  if (!(AValue == AValue)) AValue = 0;
  if (AValue < -2147483648.0) AValue = -2147483648.0;
  if (AValue > 2147483647.0) AValue = 2147483647.0;
  AWriter.WriteString(" ");
  AWriter.WriteNumber(AValue);
}

void TkwPDFCustomCommand::WriteInteger(TkwPDFWriter& AWriter, int64_t AValue) {
  AWriter.WriteString(" ");
  AWriter.WriteInteger(AValue);
}

void TkwPDFCustomCommand::WriteName(TkwPDFWriter& AWriter, std::string_view AName) {
  AWriter.WriteString(" ");
  AWriter.WriteName(AName);
}

void TkwPDFCustomCommand::WriteHexString(TkwPDFWriter& AWriter, const TkwBytes& AValue) {
  AWriter.WriteString(" ");
  AWriter.WriteHexString(AValue);
}

void TkwPDFCustomCommand::WriteObject(TkwPDFWriter& AWriter, const TkwPDFBase* AObject) {
  AWriter.WriteString(" ");
  if (AObject)
    AObject->Write(AWriter);
  else
    AWriter.WriteString("null");
}

bool TkwPDFCustomCommand::SameNumber(double A, double B) {
  if (A == B) return true;
  // Numbers are written with six decimals and read back in single precision.
  double scale = std::max({1.0, std::fabs(A), std::fabs(B)});
  return std::fabs(A - B) <= 2e-6 * scale;
}

bool TkwPDFCustomCommand::SameObject(const TkwPDFBase* A, const TkwPDFBase* B, int ADepth) {
  if (!A || !B) return A == B;
  if (ADepth > 64) return false;
  auto* a = const_cast<TkwPDFBase*>(A);
  auto* b = const_cast<TkwPDFBase*>(B);
  if (auto* na = kwAsNumber(a)) {
    auto* nb = kwAsNumber(b);
    return nb && SameNumber(na->AsDouble(), nb->AsDouble());
  }
  if (A->ObjectType() != B->ObjectType()) return false;
  if (auto* sa = kwAsString(a)) return sa->Value() == kwAsString(b)->Value();
  if (auto* aa = kwAsArray(a)) {
    auto* ab = kwAsArray(b);
    if (aa->Count() != ab->Count()) return false;
    for (size_t i = 0; i < aa->Count(); ++i)
      if (!SameObject(aa->GetElement(i), ab->GetElement(i), ADepth + 1)) return false;
    return true;
  }
  if (auto* da = kwAsDictionary(a)) {
    auto* db = kwAsDictionary(b);
    if (da->Count() != db->Count()) return false;
    for (const std::string& key : da->Keys())
      if (!SameObject(da->GetValue(key), db->GetValue(key), ADepth + 1)) return false;
    return true;
  }
  return kwPDFToString(A) == kwPDFToString(B);
}

// ---- list ------------------------------------------------------------------

size_t TkwPDFCommandList::GetCommandCount() const {
  size_t count = 0;
  for (const auto& c : FItems) count += c->GetCommandCount();
  return count;
}

void IkwPDFCommandInterpreter::ExecuteCommand(const TkwPDFCommandList& ACommands) { ACommands.Execute(*this); }

void IkwPDFCommandInterpreter::ExecuteCommandsWith(IkwPDFCommandInterpreter& AInterpreter,
                                                   const TkwPDFCommandList& ACommands) {
  ACommands.Execute(AInterpreter);
}

void IkwPDFCommandInterpreter::ExecuteMarkedContent(const TkwPDFMarkedContentCommand& ACommand) {
  ExecuteCommand(ACommand.Commands());
}

void TkwPDFCommandList::Execute(IkwPDFCommandInterpreter& AInterpreter) const {
  for (const auto& c : FItems) c->Execute(AInterpreter);
}

void TkwPDFCommandList::Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext* AContext,
                              const TkwPDFResources* AResources) const {
  for (const auto& c : FItems) {
    int64_t before = AWriter.Position();
    c->Write(AWriter, AContext, AResources);
    if (AWriter.Position() != before) AWriter.WriteString("\n");
  }
}

TkwBytes TkwPDFCommandList::ToByteArray(IkwPDFCommandWriterContext* AContext, const TkwPDFResources* AResources) const {
  TkwPDFMemoryStream stream;
  TkwPDFWriter writer(stream);
  Write(writer, AContext, AResources);
  return stream.Data();
}

void TkwPDFCommandList::Parse(TkwPDFDocumentRepository* ARepository, const TkwBytes& AData,
                              const TkwPDFResources* AResources) {
  TkwPDFCommandStreamParser::Parse(ARepository, AData, *this, AResources);
}

bool TkwPDFCommandList::Equals(const TkwPDFCommandList& AOther) const {
  if (FItems.size() != AOther.FItems.size()) return false;
  for (size_t i = 0; i < FItems.size(); ++i)
    if (!FItems[i]->Equals(*AOther.FItems[i])) return false;
  return true;
}

// ---- named commands --------------------------------------------------------

bool TkwPDFCustomNamedCommand::IsSameContent(const TkwPDFCustomCommand& AOther) const {
  return FName == static_cast<const TkwPDFCustomNamedCommand&>(AOther).FName;
}

void TkwPDFCustomNamedCommand::WriteResourceName(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext* AContext,
                                                 const TkwPDFResources* AResources, const std::string& ACategory,
                                                 TkwPDFObject* AObject) const {
  WriteName(AWriter, AContext ? AContext->GetResourceName(ACategory, AObject, FName, AResources) : FName);
}

TkwPDFUnknownCommand::TkwPDFUnknownCommand(TkwPDFCommandOperandStack& AOperands, const TkwPDFResources*)
    : TkwPDFCustomNamedCommand(AOperands) {
  AOperands.Clear();
}

// ---- groups ----------------------------------------------------------------

void TkwPDFCommandGroup::Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext* AContext,
                               const TkwPDFResources* AResources) const {
  bool first = true;
  for (const auto& c : FCommands->Commands()) {
    if (dynamic_cast<const TkwPDFUnknownCommand*>(c.get())) continue;  // writes nothing
    if (!first) AWriter.WriteString("\n");
    c->Write(AWriter, AContext, AResources);
    first = false;
  }
}

bool TkwPDFCommandGroup::IsSameContent(const TkwPDFCustomCommand& AOther) const {
  return FCommands->Equals(*static_cast<const TkwPDFCommandGroup&>(AOther).FCommands);
}

TkwPDFMarkedContentCommand::TkwPDFMarkedContentCommand(std::string ATag, const TkwPDFResources* AResources,
                                                       std::string APropertiesName)
    : FTag(std::move(ATag)), FPropertiesName(std::move(APropertiesName)) {
  if (!AResources) return;
  FPropertiesObject = AResources->GetProperties(FPropertiesName);
  if (TkwPDFDictionary* resources = AResources->Dictionary())
    if (TkwPDFDictionary* properties = resources->GetDictionary("Properties"))
      FNamedProperties = properties->GetDictionary(FPropertiesName);
}

void TkwPDFMarkedContentCommand::Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext* AContext,
                                       const TkwPDFResources* AResources) const {
  if (!FTag.empty() || !HasProperties()) WriteName(AWriter, FTag);
  if (FProperties) {
    WriteObject(AWriter, FProperties.get());
  } else if (!FPropertiesName.empty()) {
    WriteName(AWriter, AContext ? AContext->GetResourceName("Properties", FPropertiesObject.get(), FPropertiesName,
                                                            AResources)
                                : FPropertiesName);
  }
  WriteKeyword(AWriter, HasProperties() ? "BDC" : "BMC");
  AWriter.WriteString("\n");
  int64_t before = AWriter.Position();
  TkwPDFCommandGroup::Write(AWriter, AContext, AResources);
  if (AWriter.Position() != before) AWriter.WriteString("\n");
  WriteKeyword(AWriter, FEndToken);
}

bool TkwPDFMarkedContentCommand::IsSameContent(const TkwPDFCustomCommand& AOther) const {
  auto& other = static_cast<const TkwPDFMarkedContentCommand&>(AOther);
  if (FTag != other.FTag || FPropertiesName != other.FPropertiesName || !FProperties != !other.FProperties) return false;
  if (FProperties && !SameObject(FProperties.get(), other.FProperties.get())) return false;
  return TkwPDFCommandGroup::IsSameContent(AOther);
}

}  // namespace kw
