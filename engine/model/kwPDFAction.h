#pragma once
// Actions: what a link, an outline item or the document's opening does.
// They are data here: the engine carries out only the navigation ones, and
// only through an interactivity controller that the viewer implements. A URI
// or a launch is handed to the controller or kept as data; JavaScript is
// kept as text and never run.
#include <vector>

#include "engine/model/kwPDFDestination.h"

namespace kw {

class TkwPDFCustomAction;
using TkwPDFActionRef = TkwPDFRef<TkwPDFCustomAction>;
using TkwPDFActionList = std::vector<TkwPDFActionRef>;

// Carries out what actions ask for; the viewer implements it. OpenURI must
// ask the user before anything is opened.
class IkwPDFInteractivityController {
public:
  virtual ~IkwPDFInteractivityController() = default;
  virtual void GoToFirstPage() = 0;
  virtual void GoToLastPage() = 0;
  virtual void GoToNextPage() = 0;
  virtual void GoToPreviousPage() = 0;
  virtual void OpenURI(const std::string& AURI) = 0;
  virtual void ShowTarget(const TkwPDFTarget& ATarget) = 0;
  // A link to another file: a place in another PDF file, or a file to launch.
  // Nothing is opened here; a viewer asks its user (the default ignores it).
  virtual void OpenFile(const std::string& /*AFileName*/, bool /*ALaunch*/) {}
};

class TkwPDFCustomAction : public TkwPDFObject {
public:
  explicit TkwPDFCustomAction(TkwPDFCatalog* ACatalog);
  // The "S" name of the kind.
  std::string GetTypeName() const override = 0;
  // The following actions ("Next"), made on first use.
  const TkwPDFActionList& Next();
  // Carries out this action (not the following ones).
  virtual void Execute(IkwPDFInteractivityController& /*AController*/) {}
  // Carries out this action and then the following ones, depth first; a
  // chain that returns to an action or grows beyond kMaxChain stops.
  void ExecuteAll(IkwPDFInteractivityController& AController);
  void ReleaseLinks() override;

  // Reads an action dictionary. A "Type" other than "Action" or "A" is an
  // invalid-format error; an unknown "S" gives nullptr.
  static TkwPDFActionRef Create(TkwPDFCatalog* ACatalog, TkwPDFDictionary* ADictionary);

  static constexpr int kMaxChain = 256;

protected:
  void DoRead(TkwPDFDictionary* ADictionary) override;
  TkwPDFCatalog* FCatalog;
  TkwPDFBaseRef FNextValue;
  TkwPDFActionList FNext;
  bool FNextBuilt = false;
};

// Actions that lead to a destination ("D").
class TkwPDFJumpAction : public TkwPDFCustomAction {
public:
  using TkwPDFCustomAction::TkwPDFCustomAction;
  TkwPDFDestinationInfo* DestinationInfo() const { return FDestinationInfo.get(); }
  // The destination, resolved on first use; nullptr when there is none.
  TkwPDFCustomDestination* Destination(bool AInternal = true);

protected:
  void DoRead(TkwPDFDictionary* ADictionary) override;
  TkwPDFDestinationInfoRef FDestinationInfo;
};

class TkwPDFGoToAction : public TkwPDFJumpAction {
public:
  using TkwPDFJumpAction::TkwPDFJumpAction;
  std::string GetTypeName() const override { return "GoTo"; }
  void Execute(IkwPDFInteractivityController& AController) override;
};

// A destination in another file: kept, never followed by the engine.
class TkwPDFRemoteGoToAction : public TkwPDFJumpAction {
public:
  using TkwPDFJumpAction::TkwPDFJumpAction;
  std::string GetTypeName() const override { return "GoToR"; }
  // The file specification's name, as UTF-8.
  const std::string& FileName() const { return FFileName; }
  // Whether "NewWindow" asks for a new window.
  bool NewWindow() const { return FNewWindow; }
  // Hands the file name to the controller, which asks the user first.
  void Execute(IkwPDFInteractivityController& AController) override;

protected:
  void DoRead(TkwPDFDictionary* ADictionary) override;
  std::string FFileName;
  bool FNewWindow = false;
};

class TkwPDFURIAction : public TkwPDFCustomAction {
public:
  using TkwPDFCustomAction::TkwPDFCustomAction;
  std::string GetTypeName() const override { return "URI"; }
  const std::string& URI() const { return FURI; }
  // Hands the URI to the controller, which asks the user first.
  void Execute(IkwPDFInteractivityController& AController) override;

protected:
  void DoRead(TkwPDFDictionary* ADictionary) override;
  std::string FURI;  // the "URI" bytes read as UTF-8
};

class TkwPDFNamedAction : public TkwPDFCustomAction {
public:
  using TkwPDFCustomAction::TkwPDFCustomAction;
  std::string GetTypeName() const override { return "Named"; }
  const std::string& ActionName() const { return FActionName; }
  // NextPage, PrevPage, FirstPage and LastPage; other names do nothing.
  void Execute(IkwPDFInteractivityController& AController) override;

protected:
  void DoRead(TkwPDFDictionary* ADictionary) override;
  std::string FActionName;
};

// A program to launch: kept as data, never run.
class TkwPDFLaunchAction : public TkwPDFCustomAction {
public:
  using TkwPDFCustomAction::TkwPDFCustomAction;
  std::string GetTypeName() const override { return "Launch"; }
  const std::string& FileName() const { return FFileName; }
  // Hands the file name to the controller, which asks the user first.
  void Execute(IkwPDFInteractivityController& AController) override;

protected:
  void DoRead(TkwPDFDictionary* ADictionary) override;
  std::string FFileName;
};

// A script: kept as text, never run.
class TkwPDFJavaScriptAction : public TkwPDFCustomAction {
public:
  using TkwPDFCustomAction::TkwPDFCustomAction;
  std::string GetTypeName() const override { return "JavaScript"; }
  const std::string& Script() const { return FScript; }

protected:
  void DoRead(TkwPDFDictionary* ADictionary) override;
  std::string FScript;  // UTF-8, bounded
};

// The kinds that keep nothing of their own and do nothing here.
#define KW_PDF_PLAIN_ACTION(AClass, AName)                          \
  class AClass : public TkwPDFCustomAction {                        \
  public:                                                           \
    using TkwPDFCustomAction::TkwPDFCustomAction;                   \
    std::string GetTypeName() const override { return AName; }      \
  };
KW_PDF_PLAIN_ACTION(TkwPDFEmbeddedGoToAction, "GoToE")
KW_PDF_PLAIN_ACTION(TkwPDFGoTo3dViewAction, "GoTo3DView")
KW_PDF_PLAIN_ACTION(TkwPDFHideAction, "Hide")
KW_PDF_PLAIN_ACTION(TkwPDFImportDataAction, "ImportData")
KW_PDF_PLAIN_ACTION(TkwPDFRenditionAction, "Rendition")
KW_PDF_PLAIN_ACTION(TkwPDFResetFormAction, "ResetForm")
KW_PDF_PLAIN_ACTION(TkwPDFSetOCGStateAction, "SetOCGState")
KW_PDF_PLAIN_ACTION(TkwPDFSoundAction, "Sound")
KW_PDF_PLAIN_ACTION(TkwPDFSubmitFormAction, "SubmitForm")
KW_PDF_PLAIN_ACTION(TkwPDFThreadAction, "Thread")
KW_PDF_PLAIN_ACTION(TkwPDFTransitionAction, "Trans")
#undef KW_PDF_PLAIN_ACTION

// An action with its destination, ready to carry out.
struct TkwPDFInteractiveOperation {
  TkwPDFActionRef FAction;
  TkwPDFDestinationRef FDestination;
  bool IsValid() const { return FAction || FDestination; }
  // The destination when there is one, else the action (and those after it).
  void Execute(IkwPDFInteractivityController& AController) const;
};

// The operation for an action and a destination info: the destination (or
// the go-to action's), resolved inside this document.
TkwPDFInteractiveOperation kwMakeInteractiveOperation(TkwPDFCatalog* ACatalog, TkwPDFCustomAction* AAction,
                                                      TkwPDFDestinationInfo* AInfo);
// Reads "A" and "Dest" of an outline item or annotation; a damaged one is
// left out with a warning naming AWhat.
void kwReadActionAndDestination(TkwPDFDocumentRepository& ARepository, TkwPDFDictionary* ADictionary,
                                const std::string& AWhat, TkwPDFActionRef& AAction,
                                TkwPDFDestinationInfoRef& ADestinationInfo);

// The action of an object number, cached per number; nullptr when the
// object is no action.
TkwPDFCustomAction* kwGetAction(TkwPDFDocumentRepository& ARepository, int32_t ANumber);
// An "A" (or "OpenAction", …) entry: a reference through the cache, a direct
// dictionary read in place. nullptr when absent or not an action; a damaged
// action dictionary is an engine error.
TkwPDFActionRef kwGetActionEntry(TkwPDFDocumentRepository& ARepository, TkwPDFDictionary* ADictionary,
                                 std::string_view AKey);

}  // namespace kw
