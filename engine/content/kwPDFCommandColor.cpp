/*
 * Implements the colour operators. CS/cs turn their name operand into a colour space once, when
 * built. SC/sc/SCN/scn and the device operators turn the pending operands into a TkwPDFColor.
 * Write emits operands in stream order, then the keyword, and asks the writer context for resource
 * names. IsSameContent compares the state Write depends on. The three device spaces are single
 * process-wide objects.
 */
#include "engine/content/kwPDFCommandColor.h"

#include "engine/model/kwPDFResources.h"
#include "engine/content/kwPDFDeviceColorSpace.h"

namespace kw {

// ---- CS cs -----------------------------------------------------------------

TkwPDFCustomSetColorSpaceCommand::TkwPDFCustomSetColorSpaceCommand(std::string AName,
                                                                   TkwPDFCustomColorSpace* AColorSpace)
    : TkwPDFCustomNamedCommand(std::move(AName)), FColorSpace(AColorSpace) {}

TkwPDFCustomSetColorSpaceCommand::TkwPDFCustomSetColorSpaceCommand(TkwPDFCommandOperandStack& AOperands,
                                                                   const TkwPDFResources* AResources)
    : TkwPDFCustomNamedCommand(AOperands) {
  // A malformed space leaves the command without one: the target's colour
  // space becomes none when it runs.
  try {
    FColorSpace = TkwPDFColorSpaceFactory::CreateColorSpace(FName, AResources);
  } catch (const EkwPDFAbortException&) {
  } catch (const EkwPDFException&) {
  }
}

// A space whose name CreateFamily accepts is written by that name. Otherwise, including when the
// space is null, the context's resource name for it under ColorSpace is written.
void TkwPDFCustomSetColorSpaceCommand::Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext* AContext,
                                             const TkwPDFResources* AResources) const {
  bool family = FColorSpace && TkwPDFColorSpaceFactory::CreateFamily(FName);
  if (family)
    WriteName(AWriter, FName);
  else
    WriteResourceName(AWriter, AContext, AResources, "ColorSpace", FColorSpace.get());
  WriteKeyword(AWriter, GetName());
}

// Equal when the names match, both or neither hold a space, and held spaces report the same type
// name. The static_cast does no check, so AOther must be of this class.
bool TkwPDFCustomSetColorSpaceCommand::IsSameContent(const TkwPDFCustomCommand& AOther) const {
  auto& o = static_cast<const TkwPDFCustomSetColorSpaceCommand&>(AOther);
  if (FName != o.FName || !FColorSpace != !o.FColorSpace) return false;
  return !FColorSpace || FColorSpace->GetTypeName() == o.FColorSpace->GetTypeName();
}

// ---- colours ---------------------------------------------------------------

std::vector<double> kwPopAllColorComponents(TkwPDFCommandOperandStack& AOperands) {
  std::vector<double> components(AOperands.Count());
  // Filled from the back because each pop returns the latest operand: pending 0.1 0.2 0.3 fill
  // [2]=0.3, [1]=0.2, [0]=0.1, so the components keep stream order. A count of zero fails the loop
  // test at once and gives an empty vector.
  for (size_t i = components.size(); i-- > 0;) components[i] = AOperands.PopAsSingle();
  return components;
}

std::vector<double> kwPopGrayComponent(TkwPDFCommandOperandStack& AOperands) {
  double gray = AOperands.PopAsSingle();
  // Only the top operand is taken; any others stay pending. The !(gray > 0) test sends NaN as well
  // as negatives to 0: -0.5 gives 0, 1.7 gives 1, 0.4 stays 0.4.
  return {!(gray > 0) ? 0.0 : (gray > 1 ? 1.0 : gray)};
}

std::vector<double> TkwPDFCustomColorCommand::PopAllComponents(TkwPDFCommandOperandStack& AOperands) {
  return kwPopAllColorComponents(AOperands);
}

void TkwPDFCustomColorCommand::WriteOperands(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext*,
                                             const TkwPDFResources*) const {
  for (double c : FColor.Components()) WriteNumber(AWriter, c);
}

void TkwPDFCustomColorCommand::Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext* AContext,
                                     const TkwPDFResources* AResources) const {
  // WriteOperands is virtual, so SCN/scn insert their pattern name between the components and the
  // keyword.
  WriteOperands(AWriter, AContext, AResources);
  WriteKeyword(AWriter, GetName());
}

bool TkwPDFCustomColorCommand::IsSameContent(const TkwPDFCustomCommand& AOther) const {
  auto& o = static_cast<const TkwPDFCustomColorCommand&>(AOther);
  const auto& a = FColor.Components();
  const auto& b = o.FColor.Components();
  if (a.size() != b.size() || FColor.Pattern() != o.FColor.Pattern()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!SameNumber(a[i], b[i])) return false;
  return true;
}

TkwPDFCustomSetColorAdvancedCommand::TkwPDFCustomSetColorAdvancedCommand(TkwPDFCommandOperandStack& AOperands,
                                                                         const TkwPDFResources* AResources) {
  TkwPDFObject* pattern = nullptr;
  // The pattern name is the last operand in the stream, so it is on top and must be popped before
  // the components: 0.2 0.4 /P1 scn gives name P1 and components [0.2, 0.4].
  if (AOperands.IsNameOnTop()) {
    FPatternName = AOperands.PopAsString();
    if (AResources) pattern = AResources->GetPattern(FPatternName);
  }
  FColor = TkwPDFColor(pattern, PopAllComponents(AOperands));
}

void TkwPDFCustomSetColorAdvancedCommand::WriteOperands(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext* AContext,
                                                        const TkwPDFResources* AResources) const {
  TkwPDFCustomColorCommand::WriteOperands(AWriter, AContext, AResources);
  // The name follows the components, as in the stream. With a context it is whatever
  // GetResourceName returns for this pattern under Pattern; without one the stored name is written
  // unchanged.
  if (!FPatternName.empty())
    WriteName(AWriter, AContext ? AContext->GetResourceName("Pattern", FColor.Pattern(), FPatternName, AResources)
                                : FPatternName);
}

bool TkwPDFCustomSetColorAdvancedCommand::IsSameContent(const TkwPDFCustomCommand& AOther) const {
  return FPatternName == static_cast<const TkwPDFCustomSetColorAdvancedCommand&>(AOther).FPatternName &&
         TkwPDFCustomColorCommand::IsSameContent(AOther);
}

// ---- device spaces ---------------------------------------------------------

namespace {
template <class T>
TkwPDFCustomColorSpace* Shared() {
  // Referenced once and never released: the object lives for the process.
  static TkwPDFCustomColorSpace* space = [] {
    // Each T has its own function-local static, so each device space gets one object. C++ runs
    // this initialiser only once, even when first calls race.
    auto* s = new T();
    s->Reference();
    return s;
  }();
  return space;
}
}  // namespace

TkwPDFCustomColorSpace* TkwPDFCustomSetDeviceColorCommand::DeviceGray() { return Shared<TkwPDFGrayDeviceColorSpace>(); }
TkwPDFCustomColorSpace* TkwPDFCustomSetDeviceColorCommand::DeviceRGB() { return Shared<TkwPDFRGBDeviceColorSpace>(); }
TkwPDFCustomColorSpace* TkwPDFCustomSetDeviceColorCommand::DeviceCMYK() { return Shared<TkwPDFCMYKDeviceColorSpace>(); }

}  // namespace kw
