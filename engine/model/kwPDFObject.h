#pragma once
// The base of every document-model object: read from its dictionary on
// demand, reporting changes up its parent chain to the document.
#include <functional>
#include <string>

#include "engine/base/kwPDFObjects.h"
#include "engine/model/kwPDFDocumentChanges.h"

namespace kw {

class TkwPDFDocumentRepository;

class TkwPDFObject : public TkwPDFBase {
public:
  explicit TkwPDFObject(TkwPDFObject* AParent = nullptr) : FParent(AParent) {}

  // The repository, reached through the parent chain.
  virtual TkwPDFDocumentRepository* GetRepository() const;
  // Reads the object from a raw object (a dictionary, or a stream's
  // dictionary) without reporting changes; stamps the object's number.
  void Read(TkwPDFBase* AObject);
  virtual std::string GetTypeName() const { return {}; }

  void BeginUpdate() { ++FLockCount; }
  void EndUpdate();
  // Ends an update without reporting anything.
  void CancelUpdate() { --FLockCount; }
  virtual void Changed(TkwPDFDocumentChanges AChanges);
  void Changed() { Changed(kwInteractiveLayerChanged); }
  virtual void LayoutChanged() { Changed(kwLayoutChanged); }
  // Runs AProc inside an update; EndUpdate runs even when AProc throws.
  void BatchOperation(const std::function<void()>& AProc);
  // Runs AProc inside an update that ends without a report.
  void LockedOperation(const std::function<void()>& AProc);

  // Drops references that may lead back to this object (cached content,
  // borrowed resources), so that a document's objects can be freed.
  virtual void ReleaseLinks() {}

  TkwPDFObject* Parent() const { return FParent; }
  void SetParent(TkwPDFObject* AParent) { FParent = AParent; }
  bool IsUpdating() const { return FLockCount > 0; }

protected:
  // The per-class reading hook.
  virtual void DoRead(TkwPDFDictionary* /*ADictionary*/) {}
  // Marks a property change.
  void PropertyChanged() { Changed(kwPropertyChanged); }

  int32_t FLockCount = 0;
  TkwPDFObject* FParent;  // not owned
};

using TkwPDFObjectRef = TkwPDFRef<TkwPDFObject>;

// The top of every parent chain: leads to the repository, which forwards
// changes to the document.
class TkwPDFDocumentRepositoryParent : public TkwPDFObject {
public:
  explicit TkwPDFDocumentRepositoryParent(TkwPDFDocumentRepository* ARepository) : FRepository(ARepository) {}
  TkwPDFDocumentRepository* GetRepository() const override { return FRepository; }
  void Changed(TkwPDFDocumentChanges AChanges) override;

private:
  TkwPDFDocumentRepository* FRepository;
};

}  // namespace kw
