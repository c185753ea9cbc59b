#pragma once
// A resource entry whose model object is made on first use.
#include <mutex>

#include "engine/model/kwPDFObjectFactory.h"

namespace kw {

class TkwPDFDeferredObject : public TkwPDFObject {
public:
  TkwPDFDeferredObject(TkwPDFObject* AParent, TkwPDFDeferredObjectInfo AInfo)
      : TkwPDFObject(AParent), FInfo(std::move(AInfo)) {}
  // Wraps a model object that already exists.
  TkwPDFDeferredObject(TkwPDFObject* AParent, TkwPDFObject* AResolvedObject);

  // Resolves on first use; nullptr when the entry cannot be made into a model object.
  TkwPDFObject* ResolvedObject();
  // Drops the model object so that the next use makes it again.
  void ResetResolvedObject();
  const TkwPDFDeferredObjectInfo& Info() const { return FInfo; }

private:
  TkwPDFObjectRef Resolve();
  TkwPDFDeferredObjectInfo FInfo;
  TkwPDFObjectRef FResolvedObject;
  bool FResolveFailed = false;
  std::mutex FLock;
};

}  // namespace kw
