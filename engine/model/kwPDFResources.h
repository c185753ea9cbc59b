#pragma once
// A resource dictionary: its category lists (colour spaces, fonts, graphics
// state parameters, patterns, shadings, XObjects), each made on first use,
// with look-ups by resource name and generated names for added objects.
#include <map>
#include <mutex>
#include <string>

#include "engine/model/kwPDFDeferredObject.h"

namespace kw {

// Generates resource names: prefix + counter, skipping names in use.
class TkwPDFNamedObjectDictionary {
public:
  TkwPDFNamedObjectDictionary(std::string AResourceKey, std::string APrefix)
      : FResourceKey(std::move(AResourceKey)), FPrefix(std::move(APrefix)) {}
  std::string NextName(const std::function<bool(const std::string&)>& AIsUsed);
  int NextResourceNumber() const { return FNextResourceNumber; }
  void SetNumber(const std::string& AName, int32_t ANumber) { FDictionary[AName] = ANumber; }
  bool ContainsNumber(int32_t ANumber) const;

private:
  std::map<std::string, int32_t> FDictionary;  // name -> object number
  int FNextResourceNumber = 0;
  std::string FResourceKey;
  std::string FPrefix;
};

// One category: resource name -> model object or deferred entry.
class TkwPDFObjectList : public TkwPDFObject {
public:
  TkwPDFObjectList(TkwPDFObject* AParent, std::string ATypeName, std::string APrefix)
      : TkwPDFObject(AParent), FTypeName(ATypeName), FNames(std::move(ATypeName), std::move(APrefix)) {}
  std::string GetTypeName() const override { return FTypeName; }

  // The model object under the name (resolving a deferred entry), or nullptr.
  TkwPDFObject* Get(const std::string& AName) const;
  bool Contains(const std::string& AName) const { return FInternalObjects.count(AName) != 0; }
  size_t Count() const { return FInternalObjects.size(); }
  // Adds a model object under a generated name; empty when an object with
  // the same number is listed already.
  std::string Add(TkwPDFObject* AObject);
  // Adds a deferred entry for an object of the repository.
  std::string AddReference(int32_t ANumber);
  void AssignTo(TkwPDFObjectList& AList) const;
  // Calls AProc for every entry that resolves to an object.
  void Enum(const std::function<void(const std::string&, TkwPDFObject*)>& AProc) const;
  const std::map<std::string, TkwPDFObjectRef>& Entries() const { return FInternalObjects; }

protected:
  void DoRead(TkwPDFDictionary* ADictionary) override;
  std::string FTypeName;
  std::map<std::string, TkwPDFObjectRef> FInternalObjects;
  TkwPDFNamedObjectDictionary FNames;
};

// The six categories and their resource dictionary.
class TkwPDFResources : public TkwPDFObject {
public:
  explicit TkwPDFResources(TkwPDFObject* AParent);
  std::string GetTypeName() const override { return "Resources"; }

  TkwPDFObjectList& ColorSpaces() const { return List(0); }
  TkwPDFObjectList& Fonts() const { return List(1); }
  TkwPDFObjectList& GraphicsStateParametersList() const { return List(2); }
  TkwPDFObjectList& Patterns() const { return List(3); }
  TkwPDFObjectList& Shadings() const { return List(4); }
  TkwPDFObjectList& XObjects() const { return List(5); }

  TkwPDFObject* GetColorSpace(const std::string& AName) const { return ColorSpaces().Get(AName); }
  TkwPDFObject* GetFont(const std::string& AName) const { return Fonts().Get(AName); }
  TkwPDFObject* GetGraphicsStateParameters(const std::string& AName) const {
    return GraphicsStateParametersList().Get(AName);
  }
  TkwPDFObject* GetPattern(const std::string& AName) const { return Patterns().Get(AName); }
  TkwPDFObject* GetShading(const std::string& AName) const { return Shadings().Get(AName); }
  TkwPDFObject* GetXObject(const std::string& AName) const { return XObjects().Get(AName); }
  // Marked-content property lists are not resolved.
  TkwPDFObject* GetProperties(const std::string&) const { return nullptr; }
  std::string AddFont(TkwPDFObject* AFont) { return Fonts().Add(AFont); }

  TkwPDFDictionary* Dictionary() const { return FDictionary.get(); }
  const std::string& ID() const { return FID; }
  // Releases the category lists when nothing else shares this object; they
  // are made again from the dictionary on the next look-up.
  void Pack();

protected:
  void DoRead(TkwPDFDictionary* ADictionary) override;

private:
  TkwPDFObjectList& List(int AIndex) const;
  mutable TkwPDFRef<TkwPDFObjectList> FLists[6];
  mutable std::mutex FLock;
  TkwPDFDictionaryRef FDictionary;
  std::string FID;
};

using TkwPDFResourcesRef = TkwPDFRef<TkwPDFResources>;

}  // namespace kw
