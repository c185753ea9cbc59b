#include "engine/model/kwPDFMetadata.h"

#include "engine/model/kwPDFDocumentInformation.h"

namespace kw {
namespace {

std::string XmpDate(TkwDateTime AValue) {
  int y, m, d, h, n, s;
  TkwPDFUtils::DecodeDateTime(AValue, y, m, d, h, n, s);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.000Z", y, m, d, h, n, s);
  return buf;
}

}  // namespace

TkwPDFMetadata::TkwPDFMetadata(TkwPDFObject* AParent)
    : TkwPDFObject(AParent), FData(std::make_unique<platform::XmlDocument>()) {}

void TkwPDFMetadata::DoRead(TkwPDFDictionary* ADictionary) {
  std::lock_guard lock(FLock);
  FData->Clear();
  FStream.Assign(ADictionary ? ADictionary->StreamRef() : nullptr);
}

platform::XmlDocument& TkwPDFMetadata::Parsed() const {
  std::lock_guard lock(FLock);
  if (TkwPDFRef<TkwPDFStream> stream = std::move(FStream)) {
    TkwBytes data;
    try {
      IkwPDFEncryptionInfo* info = stream->EncryptionInfo();
      data = stream->UncompressData(info && info->EncryptMetadata());
    } catch (const EkwPDFException&) {
      return *FData;
    }
    // Metadata that is not XML leaves the packet empty.
    FData->Parse(data.data(), data.size());
  }
  return *FData;
}

const platform::XmlDocument& TkwPDFMetadata::Data() const { return Parsed(); }

void TkwPDFMetadata::Clear() {
  std::lock_guard lock(FLock);
  FStream.reset();
  FData->Clear();
}

void TkwPDFMetadata::Update(const TkwPDFDocumentInformation& I) {
  platform::XmlElement meta = Parsed().CreateRoot("x:xmpmeta");
  meta.SetAttribute("xmlns:x", "adobe:ns:meta/");
  meta.SetAttribute("x:xmptk", "XMP Core 5.5.0");
  platform::XmlElement rdf = meta.AddChild("rdf:RDF");
  rdf.SetAttribute("xmlns:rdf", "http://www.w3.org/1999/02/22-rdf-syntax-ns#");
  platform::XmlElement desc = rdf.AddChild("rdf:Description");
  desc.SetAttribute("rdf:about", "");
  desc.SetAttribute("xmlns:dc", "http://purl.org/dc/elements/1.1/");
  desc.SetAttribute("xmlns:pdf", "http://ns.adobe.com/pdf/1.3/");
  desc.SetAttribute("xmlns:xmp", "http://ns.adobe.com/xap/1.0/");
  auto text = [](const std::u16string& s) { return TkwPDFUtils::ToUTF8(s); };
  if (I.CreationDate() != kwInvalidDate) desc.AddChild("xmp:CreateDate", XmpDate(I.CreationDate()));
  if (!I.Application().empty()) desc.AddChild("xmp:CreatorTool", text(I.Application()));
  if (I.ModificationDate() != kwInvalidDate) desc.AddChild("xmp:ModifyDate", XmpDate(I.ModificationDate()));
  if (!I.Producer().empty()) desc.AddChild("pdf:Producer", text(I.Producer()));
  if (!I.Keywords().empty()) desc.AddChild("pdf:Keywords", text(I.Keywords()));
  if (!I.Author().empty()) desc.AddChild("dc:creator").AddChild("rdf:Seq").AddChild("rdf:li", text(I.Author()));
  for (auto [name, value] : {std::pair{"dc:description", &I.Subject()}, std::pair{"dc:title", &I.Title()}}) {
    if (value->empty()) continue;
    platform::XmlElement li = desc.AddChild(name).AddChild("rdf:Alt").AddChild("rdf:li", text(*value));
    li.SetAttribute("xml:lang", "x-default");
  }
  desc.AddChild("dc:format", "application/pdf");
}

std::string TkwPDFMetadata::PacketText() const {
  return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\r\n" + Parsed().Serialize(true) +
         "\r\n<?xpacket end=\"w\"?>";
}

}  // namespace kw
