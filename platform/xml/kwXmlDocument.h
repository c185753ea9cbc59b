#pragma once
// A small XML document: parse (with network access and entity substitution
// off), build elements with attributes and text, serialize as UTF-8.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kw::platform {

// An element of an XmlDocument; valid while the document lives.
class XmlElement {
public:
  XmlElement() = default;
  explicit XmlElement(void* AHandle) : FHandle(AHandle) {}
  explicit operator bool() const { return FHandle != nullptr; }
  std::string Name() const;
  std::string Text() const;
  std::string Attribute(const std::string& AName) const;
  std::vector<XmlElement> Children() const;
  XmlElement AddChild(const std::string& AName, const std::string& AText = {});
  void SetAttribute(const std::string& AName, const std::string& AValue);

private:
  void* FHandle = nullptr;
};

class XmlDocument {
public:
  XmlDocument();
  ~XmlDocument();
  XmlDocument(const XmlDocument&) = delete;
  XmlDocument& operator=(const XmlDocument&) = delete;

  // Replaces the content; false when the data is not well-formed XML.
  bool Parse(const uint8_t* AData, size_t ASize);
  void Clear();
  bool IsEmpty() const;
  XmlElement Root() const;
  XmlElement CreateRoot(const std::string& AName);
  // The document as UTF-8 without the XML declaration.
  std::string Serialize(bool AIndent = true) const;

private:
  void* FDocument = nullptr;
};

}  // namespace kw::platform
