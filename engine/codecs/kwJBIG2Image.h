#pragma once
// A JBIG2 page: the segments of an embedded stream (and of its globals)
// decoded in order onto the page bitmap.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/kwPDFReferencedObject.h"
#include "engine/codecs/kwJBIG2Bitmap.h"
#include "engine/codecs/kwJBIG2Segment.h"

namespace kw {

struct TkwJBIG2SegmentResult;

class TkwJBIG2Image {
public:
  TkwJBIG2Image();
  ~TkwJBIG2Image();
  // The page bitmap packed in the PDF sense (0 = black), stride
  // ceil(width / 8). Throws EkwJBIG2Exception when no page could be decoded.
  static TkwBytes Decode(const TkwBytes& AData, const TkwBytes& AGlobalData);

  // Decodes the globals then the stream. Damage after the page information
  // leaves the page decoded so far, with a warning; without a page it throws.
  void DecodePage(const TkwBytes& AData, const TkwBytes& AGlobalData);
  const TkwJBIG2Bitmap& Page() const { return FPage; }
  const std::vector<std::string>& Warnings() const { return FWarnings; }

private:
  void ReadSegments(const TkwBytes& AData, bool AGlobal);
  void Process(const TkwJBIG2SegmentHeader& AHeader, const uint8_t* AData, bool AGlobal);
  void ReadPageInformation(TkwJBIG2StreamReader& AReader);
  void ComposeRegion(const TkwJBIG2Bitmap& ARegion, const TkwJBIG2RegionSegmentInfo& AInfo, int AType,
                     uint32_t ASegment);
  void GrowPage(uint64_t ABottom);
  const TkwJBIG2SegmentResult* Find(uint32_t ANumber) const;

  TkwJBIG2Bitmap FPage;
  bool FHasPage = false;
  bool FUnknownHeight = false;
  bool FDefaultPixel = false;
  bool FEndOfPage = false;
  std::map<uint32_t, std::shared_ptr<TkwJBIG2SegmentResult>> FSegments, FGlobalSegments;
  std::vector<std::string> FWarnings;
};

}  // namespace kw
