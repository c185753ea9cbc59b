/*
 * Turns PDF action dictionaries into typed action objects and resolves their "Next" chains and
 * destinations. A name table maps the "S" entry to a constructor, and Create builds the object and
 * has it read the dictionary. Numbered objects go through a per-repository navigation cache, so
 * kwGetAction and kwGetDestination give one object per number, and a set of numbers in progress
 * ends self-references. Next builds the follow-up list on first use under the repository lock, and
 * ExecuteAll walks it depth first with a visited set and a budget of kMaxChain.
 */
#include "engine/model/kwPDFAction.h"

#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "engine/model/kwPDFCatalog.h"
#include "engine/model/kwPDFDocumentRepository.h"

namespace kw {
namespace {

// Scripts longer than this are cut: they are shown, never run.
constexpr size_t kMaxScriptLength = 1 << 20;

using TActionCreator = std::function<TkwPDFCustomAction*(TkwPDFCatalog*)>;

// The table is a function-local static, built once on first call; names are matched exactly, so an
// "S" of "goto" finds nothing and gives nullptr.
const TActionCreator* ActionCreator(const std::string& AName) {
  static const std::unordered_map<std::string, TActionCreator> kKinds = {
      {"GoTo", [](TkwPDFCatalog* C) { return new TkwPDFGoToAction(C); }},
      {"GoToR", [](TkwPDFCatalog* C) { return new TkwPDFRemoteGoToAction(C); }},
      {"GoToE", [](TkwPDFCatalog* C) { return new TkwPDFEmbeddedGoToAction(C); }},
      {"URI", [](TkwPDFCatalog* C) { return new TkwPDFURIAction(C); }},
      {"Named", [](TkwPDFCatalog* C) { return new TkwPDFNamedAction(C); }},
      {"GoTo3DView", [](TkwPDFCatalog* C) { return new TkwPDFGoTo3dViewAction(C); }},
      {"Hide", [](TkwPDFCatalog* C) { return new TkwPDFHideAction(C); }},
      {"ImportData", [](TkwPDFCatalog* C) { return new TkwPDFImportDataAction(C); }},
      {"JavaScript", [](TkwPDFCatalog* C) { return new TkwPDFJavaScriptAction(C); }},
      {"Launch", [](TkwPDFCatalog* C) { return new TkwPDFLaunchAction(C); }},
      {"Rendition", [](TkwPDFCatalog* C) { return new TkwPDFRenditionAction(C); }},
      {"ResetForm", [](TkwPDFCatalog* C) { return new TkwPDFResetFormAction(C); }},
      {"SetOCGState", [](TkwPDFCatalog* C) { return new TkwPDFSetOCGStateAction(C); }},
      {"Sound", [](TkwPDFCatalog* C) { return new TkwPDFSoundAction(C); }},
      {"SubmitForm", [](TkwPDFCatalog* C) { return new TkwPDFSubmitFormAction(C); }},
      {"Thread", [](TkwPDFCatalog* C) { return new TkwPDFThreadAction(C); }},
      {"Trans", [](TkwPDFCatalog* C) { return new TkwPDFTransitionAction(C); }},
  };
  auto it = kKinds.find(AName);
  return it == kKinds.end() ? nullptr : &it->second;
}

// A string's bytes as text: UTF-16 with its mark, else PDFDocEncoding.
std::string TextOf(TkwPDFBase* AValue) {
  // A value that is not a string, such as a name, a number or nullptr, gives empty text.
  auto* s = kwAsString(AValue);
  return s ? TkwPDFUtils::ToUTF8(s->Text()) : std::string();
}

// The name of a file specification: a string, or a dictionary's "UF" or "F".
std::string FileSpecificationName(TkwPDFDocumentRepository* ARepository, TkwPDFBase* AValue) {
  // Without a repository the value is tested as it stands.
  if (ARepository) AValue = ARepository->ResolveReference(AValue);
  if (auto* dict = kwAsDictionary(AValue)) {
    std::string name = TextOf(dict->GetObject("UF"));
    // "UF" wins only when it gives non-empty text: an empty "UF" falls back to "F".
    return name.empty() ? TextOf(dict->GetObject("F")) : name;
  }
  return TextOf(AValue);
}

// Actions and destinations made from numbered objects, one per number, so
// that links and outline items sharing an action share one object and a
// chain of actions that returns to itself ends.
class TkwPDFNavigationCache : public TkwPDFDocumentService {
public:
  // Clears each cached action's "Next" list, so actions that name one another in "Next" stop
  // holding references to each other when the cache goes.
  ~TkwPDFNavigationCache() override {
    for (auto& [number, action] : FActions)
      if (action) action->ReleaseLinks();
  }
  // A number whose object is no action is cached as nullptr, so it is read and warned about only
  // once.
  std::unordered_map<int32_t, TkwPDFActionRef> FActions;
  std::unordered_map<int32_t, TkwPDFDestinationRef> FDestinations;
  // Shared by both look-ups: actions are kept as the negated number and destinations as the number
  // itself, so kwGetDestination can ask kwGetAction for the same object without the request
  // looking like a self-reference.
  std::unordered_set<int32_t> FMaking;  // numbers being made (a self-reference ends there)
};

// The service under "navigation" is made by the factory on first call; the cast relies on that key
// holding only this type.
TkwPDFNavigationCache& CacheOf(TkwPDFDocumentRepository& ARepository) {
  return static_cast<TkwPDFNavigationCache&>(*ARepository.GetService(
      "navigation", [] { return std::make_unique<TkwPDFNavigationCache>(); }));
}

// Applies the same "Type" rule as Create, but answers false where Create would throw.
bool IsActionDictionary(TkwPDFDictionary* ADictionary) {
  if (!ADictionary || !ADictionary->Contains("S")) return false;
  std::string type = ADictionary->GetName("Type");
  return type.empty() || type == "Action" || type == "A";
}

}  // namespace

// ---- the base ----------------------------------------------------------------------------

TkwPDFCustomAction::TkwPDFCustomAction(TkwPDFCatalog* ACatalog) : TkwPDFObject(ACatalog), FCatalog(ACatalog) {}

TkwPDFActionRef TkwPDFCustomAction::Create(TkwPDFCatalog* ACatalog, TkwPDFDictionary* ADictionary) {
  if (!ADictionary) return nullptr;
  std::string type = ADictionary->GetName("Type");
  // A wrong "Type" is an error, while an unknown "S" on the next lines is not.
  if (!type.empty() && type != "Action" && type != "A") throw EkwPDFException();
  const TActionCreator* creator = ActionCreator(ADictionary->GetName("S"));
  if (!creator) return nullptr;
  TkwPDFActionRef action((*creator)(ACatalog));
  action->Read(ADictionary);
  return action;
}

// Only the raw "Next" value is kept here; it is turned into actions by Next, so reading an action
// never walks its chain.
void TkwPDFCustomAction::DoRead(TkwPDFDictionary* ADictionary) { FNextValue = ADictionary->GetValue("Next"); }

const TkwPDFActionList& TkwPDFCustomAction::Next() {
  if (FNextBuilt) return FNext;
  // Marked before building, so the list is built at most once, even when it ends empty or some
  // elements fail.
  FNextBuilt = true;
  TkwPDFDocumentRepository* repository = GetRepository();
  if (!repository || !FNextValue) return FNext;
  std::lock_guard lock(repository->Lock());
  // A reference goes through the cache, so an action shared by several chains is one object; a
  // direct dictionary becomes a new action. A failing element is warned about and skipped, and a
  // non-action one is skipped silently.
  auto add = [&](TkwPDFBase* AElement) {
    try {
      if (auto* reference = kwAsReference(AElement)) {
        if (TkwPDFCustomAction* action = kwGetAction(*repository, reference->Number())) FNext.emplace_back(action);
      } else if (TkwPDFActionRef action = Create(FCatalog, kwAsDictionary(AElement))) {
        FNext.push_back(action);
      }
    } catch (const EkwPDFError& e) {
      repository->Warnings().Add("Next action unreadable", e);
    }
  };
  TkwPDFBase* value = FNextValue.get();
  TkwPDFArray* array = kwAsArray(value);
  // "Next" may be an array, a reference to an array, or one action given directly or by reference;
  // a reference that resolves to no array is handed to add as a reference.
  if (!array && kwAsReference(value)) array = kwAsArray(repository->ResolveReference(value));
  if (array) {
    // At most kMaxChain elements are read: an array of 1000 gives at most 256 actions.
    for (size_t i = 0; i < array->Count() && static_cast<int>(i) < kMaxChain; ++i) add(array->GetElement(i));
  } else {
    add(value);
  }
  return FNext;
}

void TkwPDFCustomAction::ExecuteAll(IkwPDFInteractivityController& AController) {
  std::unordered_set<const TkwPDFCustomAction*> seen;
  int budget = kMaxChain;
  std::function<void(TkwPDFCustomAction*)> run = [&](TkwPDFCustomAction* AAction) {
    // The budget drops on every non-null visit, repeats included, before the seen check: with Next
    // [B, A], A runs (256 to 255), B runs (to 254), and A's second visit spends one more unit and
    // returns.
    if (!AAction || budget-- <= 0 || !seen.insert(AAction).second) return;
    AAction->Execute(AController);
    // The recursion depth is bounded by the budget.
    for (const TkwPDFActionRef& next : AAction->Next()) run(next.get());
  };
  run(this);
}

void TkwPDFCustomAction::ReleaseLinks() {
  FNext.clear();
  // Kept as built, so a later Next does not rebuild the list and form the links again.
  FNextBuilt = true;
}

// ---- the kinds ---------------------------------------------------------------------------

void TkwPDFJumpAction::DoRead(TkwPDFDictionary* ADictionary) {
  // The base read comes first, so every kind keeps its "Next".
  TkwPDFCustomAction::DoRead(ADictionary);
  if (TkwPDFDocumentRepository* repository = GetRepository())
    FDestinationInfo = kwGetDestinationInfo(*repository, ADictionary, "D");
}

TkwPDFCustomDestination* TkwPDFJumpAction::Destination(bool AInternal) {
  return FDestinationInfo ? FDestinationInfo->GetDestination(FCatalog, AInternal) : nullptr;
}

// A missing destination or an invalid target does nothing.
void TkwPDFGoToAction::Execute(IkwPDFInteractivityController& AController) {
  if (TkwPDFCustomDestination* destination = Destination(true)) {
    TkwPDFTarget target = destination->Target();
    if (target.IsValid()) AController.ShowTarget(target);
  }
}

void TkwPDFRemoteGoToAction::DoRead(TkwPDFDictionary* ADictionary) {
  // A remote "D" names a page of the other file by index or by name; it is
  // read as it stands, never resolved against this document.
  TkwPDFCustomAction::DoRead(ADictionary);
  TkwPDFDocumentRepository* repository = GetRepository();
  // A reference is resolved once; without a repository no destination is read, though the file
  // name still is.
  TkwPDFBase* d = repository ? repository->ResolveReference(ADictionary->GetValue("D")) : nullptr;
  if (auto* array = kwAsArray(d)) {
    if (TkwPDFDestinationRef destination = TkwPDFCustomDestination::Create(FCatalog, array))
      FDestinationInfo = TkwPDFDestinationInfo::Create(destination.get());
  } else if (auto* name = kwAsName(d)) {
    FDestinationInfo = TkwPDFDestinationInfo::Create(name->Value());
  } else if (kwAsString(d)) {
    // A string is decoded to UTF-8 text, while a name is taken as it is; any other "D" leaves no
    // destination info.
    FDestinationInfo = TkwPDFDestinationInfo::Create(TextOf(d));
  }
  FFileName = FileSpecificationName(repository, ADictionary->GetValue("F"));
  FNewWindow = ADictionary->GetBoolean("NewWindow", false);
}

void TkwPDFURIAction::DoRead(TkwPDFDictionary* ADictionary) {
  TkwPDFCustomAction::DoRead(ADictionary);
  TkwBytes bytes = ADictionary->GetBytes("URI");
  // The bytes are copied unchanged; a missing "URI" leaves the string empty.
  FURI.assign(bytes.begin(), bytes.end());
}

void TkwPDFURIAction::Execute(IkwPDFInteractivityController& AController) {
  if (!FURI.empty()) AController.OpenURI(FURI);
}

void TkwPDFRemoteGoToAction::Execute(IkwPDFInteractivityController& AController) {
  // Only the file name goes to the controller, with ALaunch false; the destination inside that
  // file is not passed.
  if (!FFileName.empty()) AController.OpenFile(FFileName, false);
}

void TkwPDFLaunchAction::Execute(IkwPDFInteractivityController& AController) {
  if (!FFileName.empty()) AController.OpenFile(FFileName, true);
}

void TkwPDFNamedAction::DoRead(TkwPDFDictionary* ADictionary) {
  TkwPDFCustomAction::DoRead(ADictionary);
  FActionName = ADictionary->GetName("N");
}

void TkwPDFNamedAction::Execute(IkwPDFInteractivityController& AController) {
  // The names are compared exactly.
  if (FActionName == "NextPage")
    AController.GoToNextPage();
  else if (FActionName == "PrevPage")
    AController.GoToPreviousPage();
  else if (FActionName == "FirstPage")
    AController.GoToFirstPage();
  else if (FActionName == "LastPage")
    AController.GoToLastPage();
}

void TkwPDFLaunchAction::DoRead(TkwPDFDictionary* ADictionary) {
  TkwPDFCustomAction::DoRead(ADictionary);
  TkwPDFDocumentRepository* repository = GetRepository();
  FFileName = FileSpecificationName(repository, ADictionary->GetValue("F"));
  // The "Win" dictionary is consulted only when the top-level "F" gives no name.
  if (FFileName.empty())
    if (TkwPDFDictionary* win = ADictionary->GetDictionary("Win"))
      FFileName = FileSpecificationName(repository, win->GetValue("F"));
}

void TkwPDFJavaScriptAction::DoRead(TkwPDFDictionary* ADictionary) {
  TkwPDFCustomAction::DoRead(ADictionary);
  TkwPDFBase* js = ADictionary->GetObject("JS");
  if (auto* stream = kwAsStream(js)) {
    TkwBytes data;
    try {
      // A decoding failure leaves data empty, which gives an empty script.
      data = stream->UncompressData(true);
    } catch (const EkwPDFError&) {
      // An undecodable script is shown as nothing.
    }
    // The cut is 1 << 20 = 1048576 bytes of raw data, made before the text is converted.
    if (data.size() > kMaxScriptLength) data.resize(kMaxScriptLength);
    // The bytes are wrapped in a PDF string, so the same text rule as TextOf applies to the
    // stream's contents.
    TkwPDFString text(std::string(data.begin(), data.end()));
    FScript = TkwPDFUtils::ToUTF8(text.Text());
  } else {
    FScript = TextOf(js);
    // A string script is cut after conversion, counting UTF-8 bytes.
    if (FScript.size() > kMaxScriptLength) FScript.resize(kMaxScriptLength);
  }
}

void TkwPDFInteractiveOperation::Execute(IkwPDFInteractivityController& AController) const {
  // A destination takes precedence; when its target is invalid nothing happens, and the action is
  // not run instead.
  if (FDestination) {
    TkwPDFTarget target = FDestination->Target();
    if (target.IsValid()) AController.ShowTarget(target);
  } else if (FAction) {
    FAction->ExecuteAll(AController);
  }
}

TkwPDFInteractiveOperation kwMakeInteractiveOperation(TkwPDFCatalog* ACatalog, TkwPDFCustomAction* AAction,
                                                      TkwPDFDestinationInfo* AInfo) {
  TkwPDFInteractiveOperation operation;
  operation.FAction = AAction;
  // Destination info given by the caller wins over a go-to action's own "D"; other kinds give no
  // destination, so the operation carries out the action.
  if (AInfo)
    operation.FDestination = AInfo->GetDestination(ACatalog, true);
  else if (auto* goTo = dynamic_cast<TkwPDFGoToAction*>(AAction))
    operation.FDestination = goTo->Destination(true);
  return operation;
}

void kwReadActionAndDestination(TkwPDFDocumentRepository& ARepository, TkwPDFDictionary* ADictionary,
                                const std::string& AWhat, TkwPDFActionRef& AAction,
                                TkwPDFDestinationInfoRef& ADestinationInfo) {
  // Action and destination are read in separate try blocks, so a damaged action does not lose the
  // destination, and the other way round; with AWhat "Outline item" a warning reads "Outline item
  // action unreadable".
  try {
    AAction = kwGetActionEntry(ARepository, ADictionary, "A");
  } catch (const EkwPDFError& e) {
    ARepository.Warnings().Add(AWhat + " action unreadable", e);
  }
  try {
    ADestinationInfo = kwGetDestinationInfo(ARepository, ADictionary, "Dest");
  } catch (const EkwPDFError& e) {
    ARepository.Warnings().Add(AWhat + " destination unreadable", e);
  }
}

// ---- look-ups through the cache ----------------------------------------------------------

TkwPDFCustomAction* kwGetAction(TkwPDFDocumentRepository& ARepository, int32_t ANumber) {
  // Object numbers below 1 are refused without touching the cache.
  if (!TkwPDFUtils::IsIntegerValid(ANumber) || ANumber <= 0) return nullptr;
  std::lock_guard lock(ARepository.Lock());
  TkwPDFNavigationCache& cache = CacheOf(ARepository);
  if (auto it = cache.FActions.find(ANumber); it != cache.FActions.end()) return it->second.get();
  // The action's key is the negated number; a number already being made gives nullptr, which is
  // not cached, and that is how a self-referencing object ends.
  if (!cache.FMaking.insert(-ANumber).second) return nullptr;
  TkwPDFActionRef action;
  try {
    // An object that is no dictionary, or one with an unknown "S", gives nullptr.
    action = TkwPDFCustomAction::Create(ARepository.Catalog(), kwAsDictionary(ARepository.GetObject(ANumber)));
  } catch (const EkwPDFError& e) {
    ARepository.Warnings().Add("Action unreadable", e);
  }
  cache.FMaking.erase(-ANumber);
  // The in-progress mark is removed first, and nullptr is cached as well as a real action.
  cache.FActions[ANumber] = action;
  return action.get();
}

TkwPDFCustomDestination* kwGetDestination(TkwPDFDocumentRepository& ARepository, int32_t ANumber) {
  if (!TkwPDFUtils::IsIntegerValid(ANumber) || ANumber <= 0) return nullptr;
  std::lock_guard lock(ARepository.Lock());
  TkwPDFNavigationCache& cache = CacheOf(ARepository);
  if (auto it = cache.FDestinations.find(ANumber); it != cache.FDestinations.end()) return it->second.get();
  if (!cache.FMaking.insert(ANumber).second) return nullptr;
  TkwPDFDestinationRef destination;
  try {
    TkwPDFBase* object = ARepository.GetObject(ANumber);
    // An action dictionary's number gives the destination of its jump action, and only when its
    // "D" is not a name; other actions give nothing.
    if (auto* dict = kwAsDictionary(object); IsActionDictionary(dict)) {
      // Only an explicit destination: a named one would be looked up under
      // the repository lock, above which the name trees' lock lies.
      if (auto* jump = dynamic_cast<TkwPDFJumpAction*>(kwGetAction(ARepository, ANumber)))
        if (TkwPDFDestinationInfo* info = jump->DestinationInfo(); info && info->Name().empty())
          destination = info->GetDestination(nullptr, false);
    } else {
      // Any other object is read as a destination directly.
      destination = TkwPDFCustomDestination::CreateFromObject(ARepository.Catalog(), object);
    }
  } catch (const EkwPDFError&) {
    // Not a destination: nothing is cached but the absence.
  }
  cache.FMaking.erase(ANumber);
  cache.FDestinations[ANumber] = destination;
  return destination.get();
}

TkwPDFActionRef kwGetActionEntry(TkwPDFDocumentRepository& ARepository, TkwPDFDictionary* ADictionary,
                                 std::string_view AKey) {
  if (!ADictionary) return nullptr;
  TkwPDFBase* value = ADictionary->GetValue(AKey);
  // A referenced action is shared with the cache, and its errors become warnings there; a direct
  // dictionary makes a new, uncached action each call, and its errors reach the caller.
  if (auto* reference = kwAsReference(value)) return TkwPDFActionRef(kwGetAction(ARepository, reference->Number()));
  return TkwPDFCustomAction::Create(ARepository.Catalog(), kwAsDictionary(value));
}

}  // namespace kw
