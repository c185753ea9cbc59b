#include "engine/codecs/kwJBIG2Segment.h"

#include <algorithm>

namespace kw {

namespace {

// The data of an immediate generic region of unknown length end with a
// marker (0xFF 0xAC arithmetic, 0x00 0x00 MMR) and a 4-byte row count.
size_t FindGenericRegionEnd(const uint8_t* AData, size_t AStart, size_t AEnd) {
  constexpr size_t kFixedFields = 18;  // region information and flags
  if (AEnd - AStart < kFixedFields) throw EkwJBIG2Exception("generic region of unknown length is too short");
  const bool mmr = AData[AStart + 17] & 1;
  const uint8_t a = mmr ? 0x00 : 0xFF, b = mmr ? 0x00 : 0xAC;
  for (size_t p = AStart + kFixedFields; p + 6 <= AEnd; ++p)
    if (AData[p] == a && AData[p + 1] == b) return p + 6;
  throw EkwJBIG2Exception("generic region of unknown length without an end marker");
}

}  // namespace

TkwJBIG2SegmentHeader TkwJBIG2SegmentHeader::Read(TkwJBIG2StreamReader& AReader) {
  TkwJBIG2SegmentHeader h;
  h.FNumber = AReader.ReadUInt32();
  h.FFlags = AReader.ReadByte();
  const uint8_t first = AReader.ReadByte();
  uint32_t count = first >> 5;
  if (count == 7) {
    AReader.Seek(AReader.Position() - 1);
    count = AReader.ReadUInt32() & 0x1FFFFFFF;
    // Retention flags: one bit for the segment and one per referred-to segment.
    if (count > AReader.Remaining()) throw EkwJBIG2Exception("too many referred-to segments");
    AReader.Skip((size_t(count) + 8) / 8);
  } else if (count > 4) {
    throw EkwJBIG2Exception("bad referred-to segment count");
  }
  const int numberSize = h.FNumber <= 256 ? 1 : h.FNumber <= 65536 ? 2 : 4;
  if (uint64_t(count) * uint64_t(numberSize) > AReader.Remaining()) throw EkwJBIG2Exception("segment header ends early");
  h.FReferredToSegments.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t n = numberSize == 1 ? AReader.ReadByte() : numberSize == 2 ? AReader.ReadUInt16() : AReader.ReadUInt32();
    h.FReferredToSegments.push_back(n);
  }
  h.FPageAssociation = (h.FFlags & 0x40) ? AReader.ReadUInt32() : AReader.ReadByte();
  h.FDataLength = AReader.ReadUInt32();
  h.FDataStart = AReader.Position();
  if (h.FDataLength == 0xFFFFFFFFu) {
    if (h.Type() != jstImmediateGenericRegion && h.Type() != jstImmediateLosslessGenericRegion)
      throw EkwJBIG2Exception("segment of unknown length");
    h.FDataEnd = FindGenericRegionEnd(AReader.Data(), h.FDataStart, AReader.End());
  } else {
    h.FDataEnd = h.FDataStart + std::min<size_t>(h.FDataLength, AReader.Remaining());
  }
  return h;
}

TkwJBIG2RegionSegmentInfo TkwJBIG2RegionSegmentInfo::Read(TkwJBIG2StreamReader& AReader) {
  TkwJBIG2RegionSegmentInfo info;
  info.FWidth = AReader.ReadUInt32();
  info.FHeight = AReader.ReadUInt32();
  info.FX = AReader.ReadInt32();
  info.FY = AReader.ReadInt32();
  const int op = AReader.ReadByte() & 7;
  if (op > 4) throw EkwJBIG2Exception("bad combination operator");
  info.FComposeOperator = TkwJBIG2ComposeOperator(op);
  kwJBIG2CheckSize(info.FWidth, info.FHeight);
  return info;
}

}  // namespace kw
