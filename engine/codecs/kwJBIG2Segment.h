#pragma once
// Segment headers and the region segment information field.
#include <cstdint>
#include <vector>

#include "engine/codecs/kwJBIG2Bitmap.h"
#include "engine/codecs/kwJBIG2StreamReader.h"

namespace kw {

enum TkwJBIG2SegmentType : uint8_t {
  jstSymbolDictionary = 0,
  jstIntermediateTextRegion = 4,
  jstImmediateTextRegion = 6,
  jstImmediateLosslessTextRegion = 7,
  jstPatternDictionary = 16,
  jstIntermediateHalftoneRegion = 20,
  jstImmediateHalftoneRegion = 22,
  jstImmediateLosslessHalftoneRegion = 23,
  jstIntermediateGenericRegion = 36,
  jstImmediateGenericRegion = 38,
  jstImmediateLosslessGenericRegion = 39,
  jstIntermediateRefinementRegion = 40,
  jstImmediateRefinementRegion = 42,
  jstImmediateLosslessRefinementRegion = 43,
  jstPageInformation = 48,
  jstEndOfPage = 49,
  jstEndOfStripe = 50,
  jstEndOfFile = 51,
  jstProfiles = 52,
  jstTables = 53,
  jstExtension = 62,
};

struct TkwJBIG2SegmentHeader {
  uint32_t FNumber = 0;
  uint8_t FFlags = 0;
  std::vector<uint32_t> FReferredToSegments;
  uint32_t FPageAssociation = 0;
  uint32_t FDataLength = 0;
  // Where the data start in the stream, and where they end (the length
  // resolved: an unknown length found by its end marker, a length past the
  // stream cut to it).
  size_t FDataStart = 0, FDataEnd = 0;

  int Type() const { return FFlags & 0x3F; }
  bool IsEOF() const { return Type() == jstEndOfFile; }
  // Reads a header at AReader's position; the reader is left at the data.
  static TkwJBIG2SegmentHeader Read(TkwJBIG2StreamReader& AReader);
};

struct TkwJBIG2RegionSegmentInfo {
  uint32_t FWidth = 0, FHeight = 0;
  int32_t FX = 0, FY = 0;
  TkwJBIG2ComposeOperator FComposeOperator = TkwJBIG2ComposeOperator::jcoOr;
  static TkwJBIG2RegionSegmentInfo Read(TkwJBIG2StreamReader& AReader);
};

}  // namespace kw
