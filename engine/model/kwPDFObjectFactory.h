#pragma once
// Which model class a raw object becomes. Each area registers its creators
// under the key its deferred entries use ("Font", "ColorSpace", "Pattern",
// "Shading", "ExtGState", "Filespec", "CustomDestination", "Form", "Image")
// or under a PDF type name, in kwPDFModelRegistration.cpp.
#include <functional>
#include <string>

#include "engine/model/kwPDFObject.h"

namespace kw {

// Everything a creator may need to make a model object from a raw entry.
struct TkwPDFDeferredObjectInfo {
  std::string Key;   // how to interpret the raw object
  std::string Name;  // the entry's name in its category dictionary
  int32_t Number = kwInvalidValue;
  TkwPDFBaseRef RawObject;
};

// Makes the model object for an entry; nullptr when it cannot.
using TkwPDFObjectCreator =
    std::function<TkwPDFObjectRef(TkwPDFDocumentRepository& ARepository, TkwPDFObject* AParent,
                                  const TkwPDFDeferredObjectInfo& AInfo, TkwPDFDictionary* ADictionary)>;

class TkwPDFObjectFactory {
public:
  static void RegisterClass(const std::string& ATypeName, TkwPDFObjectCreator ACreator);
  static void UnregisterClass(const std::string& ATypeName);
  // nullptr when no class is registered under the name.
  static const TkwPDFObjectCreator* GetObjectClass(const std::string& ATypeName);
};

}  // namespace kw
