/*
 * Wraps a libxml2 tree. XmlDocument owns the xmlDoc and frees it in Clear, which Parse, CreateRoot
 * and the destructor call. XmlElement is a non-owning node pointer that must not be used once its
 * document is replaced or destroyed. Strings cross as UTF-8 std::string, with libxml's null
 * results turned into empty strings.
 */
#include "platform/xml/kwXmlDocument.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <climits>

namespace kw::platform {
namespace {

xmlNodePtr Node(void* AHandle) { return static_cast<xmlNodePtr>(AHandle); }
const xmlChar* X(const std::string& S) { return reinterpret_cast<const xmlChar*>(S.c_str()); }
// A null pointer, as libxml returns for an absent value, becomes an empty string.
std::string Str(const xmlChar* S) { return S ? reinterpret_cast<const char*>(S) : std::string(); }

// Elements may carry a namespace prefix ("rdf:li"); it is kept in the name.
std::string QualifiedName(xmlNodePtr ANode) {
  std::string name = Str(ANode->name);
  if (ANode->ns && ANode->ns->prefix) return Str(ANode->ns->prefix) + ":" + name;
  return name;
}

}  // namespace

std::string XmlElement::Name() const { return FHandle ? QualifiedName(Node(FHandle)) : std::string(); }

std::string XmlElement::Text() const {
  if (!FHandle) return {};
  // For an element, xmlNodeGetContent returns the concatenated text of its descendants in a buffer
  // the caller must free.
  xmlChar* content = xmlNodeGetContent(Node(FHandle));
  std::string s = Str(content);
  xmlFree(content);
  return s;
}

std::string XmlElement::Attribute(const std::string& AName) const {
  if (!FHandle) return {};
  // An absent attribute gives null, and so the same empty string as an empty value.
  xmlChar* value = xmlGetProp(Node(FHandle), X(AName));
  std::string s = Str(value);
  xmlFree(value);
  return s;
}

std::vector<XmlElement> XmlElement::Children() const {
  std::vector<XmlElement> out;
  if (!FHandle) return out;
  // Text, comment and other non-element nodes are skipped.
  for (xmlNodePtr c = Node(FHandle)->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) out.emplace_back(c);
  return out;
}

XmlElement XmlElement::AddChild(const std::string& AName, const std::string& AText) {
  if (!FHandle) return {};
  xmlNodePtr child = xmlNewChild(Node(FHandle), nullptr, X(AName), nullptr);
  // Added separately so the text is stored literally; xmlNewChild's content argument would read
  // '&' as the start of an entity reference.
  if (!AText.empty()) xmlNodeAddContent(child, X(AText));
  return XmlElement(child);
}

void XmlElement::SetAttribute(const std::string& AName, const std::string& AValue) {
  // xmlSetProp replaces any existing value of the same name.
  if (FHandle) xmlSetProp(Node(FHandle), X(AName), X(AValue));
}

XmlDocument::XmlDocument() = default;
XmlDocument::~XmlDocument() { Clear(); }

void XmlDocument::Clear() {
  if (FDocument) xmlFreeDoc(static_cast<xmlDocPtr>(FDocument));
  FDocument = nullptr;
}

bool XmlDocument::Parse(const uint8_t* AData, size_t ASize) {
  Clear();
  // xmlReadMemory takes an int length. The Clear above leaves the document empty on this failure
  // too.
  if (ASize > INT_MAX) return false;
  // No network, no entity substitution, no DTD loading; errors stay quiet.
  int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  xmlDocPtr doc = xmlReadMemory(reinterpret_cast<const char*>(AData), static_cast<int>(ASize), nullptr, nullptr,
                                options);
  FDocument = doc;
  return doc != nullptr;
}

bool XmlDocument::IsEmpty() const { return !Root(); }

XmlElement XmlDocument::Root() const {
  return FDocument ? XmlElement(xmlDocGetRootElement(static_cast<xmlDocPtr>(FDocument))) : XmlElement();
}

XmlElement XmlDocument::CreateRoot(const std::string& AName) {
  Clear();
  // The root has no namespace; a prefixed AName is stored as a literal name.
  xmlDocPtr doc = xmlNewDoc(X("1.0"));
  FDocument = doc;
  xmlNodePtr root = xmlNewNode(nullptr, X(AName));
  xmlDocSetRootElement(doc, root);
  return XmlElement(root);
}

std::string XmlDocument::Serialize(bool AIndent) const {
  if (!FDocument) return {};
  xmlBufferPtr buffer = xmlBufferCreate();
  int options = XML_SAVE_NO_DECL | (AIndent ? XML_SAVE_FORMAT : 0);
  xmlSaveCtxtPtr ctx = xmlSaveToBuffer(buffer, "UTF-8", options);
  xmlSaveDoc(ctx, static_cast<xmlDocPtr>(FDocument));
  xmlSaveClose(ctx);
  std::string out(reinterpret_cast<const char*>(xmlBufferContent(buffer)), static_cast<size_t>(xmlBufferLength(buffer)));
  xmlBufferFree(buffer);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

}  // namespace kw::platform
