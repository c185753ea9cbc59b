#pragma once
// The document's XMP metadata packet.
#include <memory>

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
  void Clear() { FData->Clear(); }
  bool IsEmpty() const { return FData->IsEmpty(); }
  const platform::XmlDocument& Data() const { return *FData; }
  // The packet as stored: the XML between the xpacket instructions.
  std::string PacketText() const;

protected:
  void DoRead(TkwPDFDictionary* ADictionary) override;

private:
  std::unique_ptr<platform::XmlDocument> FData;
};

}  // namespace kw
