#pragma once
// The document's name dictionary: the "Dests" and "EmbeddedFiles" name trees.
#include <unordered_map>
#include <unordered_set>

#include "engine/model/kwPDFDeferredObject.h"

namespace kw {

// A name tree read into a map; values are deferred entries of the tree's kind.
class TkwPDFCustomTree : public TkwPDFReferencedObject {
public:
  TkwPDFCustomTree(TkwPDFObject* AOwner, std::string AValueKind) : FOwner(AOwner), FValueKind(std::move(AValueKind)) {}
  void Read(TkwPDFBase* ARoot);
  bool ContainsKey(const std::string& AKey) const { return FDictionary.count(AKey) != 0; }
  size_t GetCount() const { return FKeys.size(); }
  const std::vector<std::string>& GetKeys() const { return FKeys; }
  // The model object under the key (resolved on first use), or nullptr.
  TkwPDFObject* GetValue(const std::string& AKey) const;
  // The raw value under the key.
  TkwPDFBase* GetRawValue(const std::string& AKey) const;
  std::string GetUniqueKey() const;
  void Add(const std::string& AKey, TkwPDFObject* AValue);
  // Adds (or replaces) an entry by its raw value, a reference or a direct
  // object; its model object is made on first use.
  void AddRaw(const std::string& AKey, TkwPDFBase* ARawValue);
  // The raw value as stored (a reference stays a reference); nullptr when
  // there is none or the entry was added as a model object.
  TkwPDFBase* GetStoredValue(const std::string& AKey) const;
  bool Remove(const std::string& AKey);

  // Nesting deeper than this is not read.
  static constexpr int kMaxDepth = 64;

private:
  void ReadNode(TkwPDFBase* ANode, std::unordered_set<int32_t>& AVisited, int ADepth);
  void ReadPairs(TkwPDFArray* APairs);
  TkwPDFObject* FOwner;
  std::string FValueKind;
  std::unordered_map<std::string, TkwPDFRef<TkwPDFDeferredObject>> FDictionary;
  std::vector<std::string> FKeys;  // insertion order
};

class TkwPDFDocumentNames : public TkwPDFObject {
public:
  explicit TkwPDFDocumentNames(TkwPDFObject* AParent);
  TkwPDFCustomTree& PageDestinations() { return *FPageDestinations; }
  TkwPDFCustomTree& EmbeddedFileSpecifications() { return *FEmbeddedFileSpecifications; }

protected:
  void DoRead(TkwPDFDictionary* ADictionary) override;

private:
  TkwPDFRef<TkwPDFCustomTree> FPageDestinations;
  TkwPDFRef<TkwPDFCustomTree> FEmbeddedFileSpecifications;
};

}  // namespace kw
