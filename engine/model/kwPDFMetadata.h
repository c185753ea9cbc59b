#pragma once
// The document's XMP metadata packet.
#include <memory>
#include <mutex>

#include "engine/model/kwPDFObject.h"
#include "platform/xml/kwXmlDocument.h"

namespace kw {

class TkwPDFDocumentInformation;

class TkwPDFMetadata : public TkwPDFObject {
public:
  explicit TkwPDFMetadata(TkwPDFObject* AParent = nullptr);
  std::string GetTypeName() const override { return "Metadata"; }
  // Rebuilds the packet from the information dictionary.
  void Update(const TkwPDFDocumentInformation& AInformation);
  void Clear();
  bool IsEmpty() const { return Data().IsEmpty(); }
  // The packet is parsed when first asked for: opening a document to render
  // or extract its pages never needs it.
  const platform::XmlDocument& Data() const;
  // The packet as stored: the XML between the xpacket instructions.
  std::string PacketText() const;

protected:
  void DoRead(TkwPDFDictionary* ADictionary) override;

private:
  platform::XmlDocument& Parsed() const;

  mutable std::mutex FLock;                   // the stream not parsed yet and the parse
  mutable TkwPDFRef<TkwPDFStream> FStream;    // read but not parsed yet
  std::unique_ptr<platform::XmlDocument> FData;
};

}  // namespace kw
