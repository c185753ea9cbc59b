#pragma once
// Destinations: a page of the document and the way to show it (XYZ, Fit,
// FitH, FitV, FitR, FitB, FitBH, FitBV), the target the viewer receives, and
// named destinations looked up in the catalog's "Dests".
#include <mutex>

#include "engine/model/kwPDFObject.h"

namespace kw {

class TkwPDFCatalog;
class TkwPDFPage;
class TkwPDFDocumentRepository;

// A coordinate or zoom that the destination does not give (written as null).
inline constexpr float kwNotGiven = -2147483648.0f;
// The page index of a target that points to no known page.
inline constexpr int32_t kwUnknownPageIndex = -2147483647;

enum class TkwPDFTargetMode {
  tmXYZ,
  tmFit,
  tmFitHorizontally,
  tmFitVertically,
  tmFitRectangle,
  tmFitBBox,
  tmFitBBoxHorizontally,
  tmFitBBoxVertically
};

// What the viewer needs to show a destination: the page and the view.
// Coordinates are in page space (points from the lower-left corner).
struct TkwPDFTarget {
  TkwPDFTargetMode FMode = TkwPDFTargetMode::tmXYZ;
  int32_t FPageIndex = kwUnknownPageIndex;
  double FHeight = 0, FWidth = 0;
  float FX = kwNotGiven, FY = kwNotGiven, FZoom = kwNotGiven;
  bool IsValid() const { return FPageIndex >= 0; }
};

// A destination array read into a page reference and the view parameters.
class TkwPDFCustomDestination : public TkwPDFObject {
public:
  explicit TkwPDFCustomDestination(TkwPDFCatalog* ACatalog);
  // The kind's name ("XYZ", "Fit", …).
  std::string GetTypeName() const override = 0;

  // Makes the destination a destination array describes. An empty array is
  // an invalid-format error; a kind that is not known gives nullptr.
  static TkwPDFRef<TkwPDFCustomDestination> Create(TkwPDFCatalog* ACatalog, TkwPDFArray* AArray);
  // From a raw value: an array, a dictionary's "D", a reference to either.
  // nullptr for anything else.
  static TkwPDFRef<TkwPDFCustomDestination> CreateFromObject(TkwPDFCatalog* ACatalog, TkwPDFBase* AObject);

  // The page (the first element resolved on first use), or nullptr.
  TkwPDFPage* Page();
  // The index of the page in the catalog's page list; the integer the array
  // gave when it names no page object; -1 when neither.
  int32_t PageIndex();
  // For destinations inside this document (links, outlines, go-to actions):
  // a page given as an index becomes that page.
  void ResolveInternal();
  TkwPDFTarget Target();
  // The destination as an array: page reference, kind, parameters (null
  // where not given).
  TkwPDFRef<TkwPDFArray> ToArray();
  TkwPDFCatalog* Catalog() const { return FCatalog; }

protected:
  // Reads the elements after the kind name.
  virtual void ReadParameters(TkwPDFArray& /*AArray*/) {}
  virtual void FillTarget(TkwPDFTarget& /*ATarget*/) {}
  virtual void WriteParameters(TkwPDFArray& /*AArray*/) const {}
  // The top limited to the page's height, when both are known.
  float LimitTop(float ATop);

  TkwPDFCatalog* FCatalog;
  TkwPDFBaseRef FPageObject;
  TkwPDFRef<TkwPDFPage> FPage;
  int32_t FPageIndex = -1;
  bool FPageResolved = false;
  std::recursive_mutex FLock;
};

using TkwPDFDestinationRef = TkwPDFRef<TkwPDFCustomDestination>;

class TkwPDFXYZDestination : public TkwPDFCustomDestination {
public:
  using TkwPDFCustomDestination::TkwPDFCustomDestination;
  std::string GetTypeName() const override { return "XYZ"; }
  float FLeft = kwNotGiven, FTop = kwNotGiven, FZoom = kwNotGiven;

protected:
  void ReadParameters(TkwPDFArray& AArray) override;
  void FillTarget(TkwPDFTarget& ATarget) override;
  void WriteParameters(TkwPDFArray& AArray) const override;
};

class TkwPDFFitDestination : public TkwPDFCustomDestination {
public:
  using TkwPDFCustomDestination::TkwPDFCustomDestination;
  std::string GetTypeName() const override { return "Fit"; }

protected:
  void FillTarget(TkwPDFTarget& ATarget) override { ATarget.FMode = TkwPDFTargetMode::tmFit; }
};

// The kinds with one parameter (FitH, FitV, FitBH, FitBV).
class TkwPDFOneParameterDestination : public TkwPDFCustomDestination {
public:
  using TkwPDFCustomDestination::TkwPDFCustomDestination;
  float FValue = kwNotGiven;

protected:
  void ReadParameters(TkwPDFArray& AArray) override;
  void WriteParameters(TkwPDFArray& AArray) const override;
};

class TkwPDFFitHorizontallyDestination : public TkwPDFOneParameterDestination {
public:
  using TkwPDFOneParameterDestination::TkwPDFOneParameterDestination;
  std::string GetTypeName() const override { return "FitH"; }
  float Top() const { return FValue; }

protected:
  void FillTarget(TkwPDFTarget& ATarget) override;
};

class TkwPDFFitVerticallyDestination : public TkwPDFOneParameterDestination {
public:
  using TkwPDFOneParameterDestination::TkwPDFOneParameterDestination;
  std::string GetTypeName() const override { return "FitV"; }
  float Left() const { return FValue; }

protected:
  void FillTarget(TkwPDFTarget& ATarget) override;
};

class TkwPDFFitRectangleDestination : public TkwPDFCustomDestination {
public:
  using TkwPDFCustomDestination::TkwPDFCustomDestination;
  std::string GetTypeName() const override { return "FitR"; }
  TkwPDFRectangle FRectangle{kwNotGiven, kwNotGiven, kwNotGiven, kwNotGiven};

protected:
  void ReadParameters(TkwPDFArray& AArray) override;
  void FillTarget(TkwPDFTarget& ATarget) override;
  void WriteParameters(TkwPDFArray& AArray) const override;
};

class TkwPDFFitBBoxDestination : public TkwPDFCustomDestination {
public:
  using TkwPDFCustomDestination::TkwPDFCustomDestination;
  std::string GetTypeName() const override { return "FitB"; }

protected:
  void FillTarget(TkwPDFTarget& ATarget) override { ATarget.FMode = TkwPDFTargetMode::tmFitBBox; }
};

class TkwPDFFitBBoxHorizontallyDestination : public TkwPDFOneParameterDestination {
public:
  using TkwPDFOneParameterDestination::TkwPDFOneParameterDestination;
  std::string GetTypeName() const override { return "FitBH"; }
  float Top() const { return FValue; }

protected:
  void FillTarget(TkwPDFTarget& ATarget) override;
};

class TkwPDFFitBBoxVerticallyDestination : public TkwPDFOneParameterDestination {
public:
  using TkwPDFOneParameterDestination::TkwPDFOneParameterDestination;
  std::string GetTypeName() const override { return "FitBV"; }
  float Left() const { return FValue; }

protected:
  void FillTarget(TkwPDFTarget& ATarget) override;
};

// An explicit destination, or the name of one to be looked up in the
// catalog's "Dests" on first use.
class TkwPDFDestinationInfo : public TkwPDFReferencedObject {
public:
  static TkwPDFRef<TkwPDFDestinationInfo> Create(TkwPDFCustomDestination* ADestination);
  static TkwPDFRef<TkwPDFDestinationInfo> Create(const std::string& AName);
  // The destination (the name looked up on first use); with AInternal a page
  // given by index becomes that page. nullptr when there is none.
  TkwPDFCustomDestination* GetDestination(TkwPDFCatalog* ACatalog, bool AInternal);
  const std::string& Name() const { return FName; }
  // The destination as an array, or the name as a string.
  TkwPDFBaseRef Write() const;

private:
  TkwPDFDestinationRef FDestination;
  std::string FName;  // UTF-8
  bool FLookedUp = false;
  std::mutex FLock;
};

using TkwPDFDestinationInfoRef = TkwPDFRef<TkwPDFDestinationInfo>;

// A named destination: the document's "Dests" name tree first, then the
// catalog's "Dests" dictionary of older files. nullptr when unknown.
TkwPDFDestinationRef kwFindNamedDestination(TkwPDFCatalog* ACatalog, const std::string& AName);

// The destination an object number stands for, cached per number: a
// destination array or dictionary, or the destination of a go-to action.
TkwPDFCustomDestination* kwGetDestination(TkwPDFDocumentRepository& ARepository, int32_t ANumber);

// A "Dest" or "D" entry: an array is a destination, a reference the
// destination of that object (or the string stored there as a name), a
// string or name a named destination. nullptr when the key is absent.
TkwPDFDestinationInfoRef kwGetDestinationInfo(TkwPDFDocumentRepository& ARepository, TkwPDFDictionary* ADictionary,
                                              std::string_view AKey);

// Registers "CustomDestination" (the name tree's values) with the model.
void kwRegisterDestinationClasses();

}  // namespace kw
