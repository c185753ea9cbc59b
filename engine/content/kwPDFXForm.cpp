#include "engine/content/kwPDFXForm.h"

#include <mutex>

#include "engine/base/kwPDFReaderDictionary.h"
#include "engine/model/kwPDFDocumentRepository.h"
#include "engine/model/kwPDFObjectFactory.h"
#include "engine/content/kwPDFCommandStreamParser.h"

namespace kw {
namespace {

// Building a form's command list happens once, for all render threads.
std::mutex& FormLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

void TkwPDFTransparencyGroup::DoRead(TkwPDFDictionary* D) {
  if (!D) return;
  FIsolated = D->GetBoolean("I", false);
  FKnockout = D->GetBoolean("K", false);
  if (TkwPDFBase* cs = D->GetValue("CS"); cs && GetRepository()) {
    try {
      FColorSpace = TkwPDFColorSpaceFactory::CreateColorSpace(GetRepository(), cs, nullptr);
    } catch (const EkwPDFException&) {
    } catch (const EkwPDFAbortException&) {
    }
  }
}

void TkwPDFXForm::DoRead(TkwPDFDictionary* D) {
  if (!D) return;
  FStream = D->StreamRef();
  FBBox = D->GetRectangle("BBox");
  FMatrix = D->GetMatrix("Matrix");
  FOptionalContent = D->GetObject("OC");
  if (TkwPDFDocumentRepository* repository = GetRepository())
    if (TkwPDFBase* resources = D->GetValue("Resources")) FResources = repository->CreateResources(resources);
}

TkwPDFCommandList* TkwPDFXForm::Commands() {
  std::lock_guard lock(FormLock());
  if (!FCommandsBuilt) {
    FCommandsBuilt = true;
    TkwPDFCommandListRef commands(new TkwPDFCommandList());
    if (FStream) {
      try {
        TkwBytes data = FStream->UncompressData(true);
        TkwPDFCommandStreamParser::Parse(GetRepository(), data, *commands, Resources());
      } catch (const EkwPDFException&) {
        // An unreadable stream draws what was parsed before the fault.
      } catch (const EkwPDFAbortException&) {
      }
    }
    FCommands = commands;
  }
  return FCommands.get();
}

void TkwPDFXForm::ReplaceCommands(const TkwBytes& AData) {
  {
    std::lock_guard lock(FormLock());
    // A new stream with the form's entries but without the filters (and
    // their parameters and length) of the old data; it is not encrypted.
    TkwPDFDictionaryRef dictionary(new TkwPDFReaderDictionary(GetRepository()));
    if (TkwPDFDictionary* old = FStream ? FStream->Dictionary() : nullptr)
      for (const std::string& key : old->Keys())
        if (key != "Filter" && key != "DecodeParms" && key != "F" && key != "DP" && key != "Length")
          dictionary->Add(key, old->GetValue(key));
    FStream = new TkwPDFStream(AData, dictionary.get());
    FCommands.reset();
    FCommandsBuilt = false;
  }
  Changed({TkwPDFDocumentChange::dcModified, TkwPDFDocumentChange::dcData});
}

TkwPDFTransformationMatrix TkwPDFXForm::GetTransformationMatrix(const TkwPDFRectangle& R) const {
  // The box under the form's matrix, then scaled and moved onto the target.
  TkwRectF box = FMatrix.TransformBoundingBox({FBBox.FLeft, FBBox.FBottom, FBBox.FRight, FBBox.FTop});
  float w = box.Right - box.Left, h = box.Bottom - box.Top;
  float sx = w != 0 ? R.Width() / w : 1, sy = h != 0 ? R.Height() / h : 1;
  return {sx, 0, 0, sy, R.FLeft - box.Left * sx, R.FBottom - box.Top * sy};
}

void TkwPDFXForm::Draw(IkwPDFCommandInterpreter& AInterpreter) { AInterpreter.DrawForm(this); }

void TkwPDFXForm::ReleaseLinks() {
  std::lock_guard lock(FormLock());
  FCommands.reset();
  FCommandsBuilt = false;
  // Resources may hold this form again (a form that names itself).
  FResources.reset();
  FParentResources.reset();
}

void TkwPDFXFormGroup::DoRead(TkwPDFDictionary* D) {
  TkwPDFXForm::DoRead(D);
  if (auto* group = D ? D->GetDictionary("Group") : nullptr) {
    FGroup = new TkwPDFTransparencyGroup(this);
    FGroup->Read(group);
  }
}

void TkwPDFXFormGroup::Draw(IkwPDFCommandInterpreter& AInterpreter) { AInterpreter.DrawTransparencyGroup(this); }

// ---- soft masks ---------------------------------------------------------------------

TkwPDFRef<TkwPDFCustomSoftMask> TkwPDFCustomSoftMask::Create(TkwPDFDocumentRepository& ARepository,
                                                            TkwPDFObject* AParent, TkwPDFBase* AValue) {
  TkwPDFBase* value = ARepository.ResolveReference(AValue);
  if (kwAsName(value)) return TkwPDFRef<TkwPDFCustomSoftMask>(new TkwPDFEmptySoftMask(AParent));
  auto* dict = kwAsDictionary(value);
  if (!dict) return nullptr;
  std::string kind = dict->GetName("S");
  TkwPDFRef<TkwPDFCustomSoftMask> mask;
  if (kind == "Luminosity")
    mask = new TkwPDFLuminositySoftMask(AParent);
  else if (kind == "Alpha")
    mask = new TkwPDFAlphaSoftMask(AParent);
  else
    return nullptr;
  mask->Read(dict);
  return mask;
}

void TkwPDFCustomSoftMask::DoRead(TkwPDFDictionary* D) {
  TkwPDFDocumentRepository* repository = GetRepository();
  if (!D || !repository) return;
  if (TkwPDFStream* g = D->GetStream("G")) {
    FTransparencyGroup = new TkwPDFXFormGroup(this);
    FTransparencyGroup->Read(g);
  }
  if (TkwPDFBase* tr = D->GetValue("TR")) {
    try {
      FTransparencyFunction = TkwPDFCustomFunction::Parse(repository, tr);
    } catch (const EkwPDFException&) {
    } catch (const EkwPDFAbortException&) {
    }
  }
}

void TkwPDFLuminositySoftMask::DoRead(TkwPDFDictionary* D) {
  TkwPDFCustomSoftMask::DoRead(D);
  std::vector<double> bc = D ? D->GetDoubleArray("BC") : std::vector<double>{};
  TkwPDFCustomColorSpace* space =
      FTransparencyGroup && FTransparencyGroup->Group() ? FTransparencyGroup->Group()->ColorSpace() : nullptr;
  if (space && bc.size() == static_cast<size_t>(space->ComponentCount()))
    FBackdropColor = TkwPDFColor(bc);
  else
    FBackdropColor = TkwPDFColor(std::vector<double>(space ? space->ComponentCount() : 1, 0.0));
}

void kwRegisterFormClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    TkwPDFObjectFactory::RegisterClass(
        "Form", [](TkwPDFDocumentRepository&, TkwPDFObject* AParent, const TkwPDFDeferredObjectInfo&,
                   TkwPDFDictionary* ADictionary) -> TkwPDFObjectRef {
          if (!ADictionary || !ADictionary->StreamRef()) return nullptr;
          TkwPDFRef<TkwPDFXForm> form(ADictionary->Contains("Group") ? new TkwPDFXFormGroup(AParent)
                                                                     : new TkwPDFXForm(AParent));
          form->Read(ADictionary);
          // A form without resources of its own uses those it was found in.
          if (auto* resources = dynamic_cast<TkwPDFResources*>(AParent ? AParent->Parent() : nullptr))
            form->SetParentResources(resources);
          return TkwPDFObjectRef(form.get());
        });
  });
}

}  // namespace kw
