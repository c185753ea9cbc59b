/*
 * Reads JPEG header fields and patches the frame height by walking marker segments directly,
 * without libjpeg. WalkMarkers steps from one 0xFF marker to the next by each segment's big-endian
 * length, skipping fill bytes and the markers that carry no length, and hands each segment to a
 * visitor until the visitor stops it; both public functions stop their visitor at the first
 * start-of-frame.
 */
#include "platform/imaging/kwJpegDecoder.h"

namespace kw::platform {

namespace {

// 0xC4, 0xC8 and 0xCC share this range but are not frames, so they are left out.
bool IsStartOfFrame(uint8_t AMarker) {
  return (AMarker >= 0xC0 && AMarker <= 0xC3) || (AMarker >= 0xC5 && AMarker <= 0xC7) ||
         (AMarker >= 0xC9 && AMarker <= 0xCB);
}

// Visits the segments up to the first start-of-frame; AVisit(marker, offset of
// the marker's 0xFF, segment length) returns false to stop.
template <typename F>
bool WalkMarkers(const uint8_t* D, size_t N, F AVisit) {
  size_t pos = 0;
  while (pos + 1 < N) {
    if (D[pos] != 0xFF) return false;
    uint8_t marker = D[pos + 1];
    if (marker == 0xFF) {  // fill byte
      ++pos;
      continue;
    }
    // SOI, EOI, RST0-7 and TEM stand alone with no length field.
    if (marker == 0xD8 || marker == 0xD9 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
      pos += 2;
      continue;
    }
    if (pos + 3 >= N) return false;
    size_t length = size_t(D[pos + 2]) << 8 | D[pos + 3];
    // The length counts its own two bytes, so below 2 is malformed, and the whole segment must fit
    // in the data.
    if (length < 2 || pos + 2 + length > N) return false;
    // True only when the visitor stopped the walk; running off the data or meeting a byte other
    // than 0xFF gives false.
    if (!AVisit(marker, pos, length)) return true;
    pos += 2 + length;
  }
  return false;
}

}  // namespace

bool ReadJpegHeaderInfo(const uint8_t* AData, size_t ASize, JpegHeaderInfo& AInfo) {
  AInfo = {};
  if (!AData || ASize < 4 || AData[0] != 0xFF || AData[1] != 0xD8) return false;
  bool found = false;
  WalkMarkers(AData, ASize, [&](uint8_t AMarker, size_t APos, size_t ALength) {
    // After the marker and length: s[0] precision, s[1..2] height, s[3..4] width, s[5] component
    // count, all big-endian.
    const uint8_t* s = AData + APos + 4;  // the segment's payload
    // The APP14 payload is 12 bytes: "Adobe", version, two flag words, then the transform at
    // s[11]; the 14 includes the length field.
    if (AMarker == 0xEE && ALength >= 14 && s[0] == 'A' && s[1] == 'd' && s[2] == 'o' && s[3] == 'b' && s[4] == 'e') {
      AInfo.HasAdobeMarker = true;
      AInfo.AdobeTransform = s[11];
    }
    // 8 is the length field plus the six payload bytes read below.
    if (IsStartOfFrame(AMarker) && ALength >= 8) {
      AInfo.Height = s[1] << 8 | s[2];
      AInfo.Width = s[3] << 8 | s[4];
      AInfo.Components = s[5];
      AInfo.Progressive = AMarker == 0xC2 || AMarker == 0xC6 || AMarker == 0xCA;
      found = true;
      return false;
    }
    return true;
  });
  return found;
}

bool PatchJpegFrameHeight(std::vector<uint8_t>& AData, uint16_t AHeight) {
  bool patched = false;
  WalkMarkers(AData.data(), AData.size(), [&](uint8_t AMarker, size_t APos, size_t ALength) {
    // 5 is the length field, the precision byte and the two height bytes.
    if (IsStartOfFrame(AMarker) && ALength >= 5) {
      // the segment's bytes 3 and 4 (counted from its length field) are the height
      AData[APos + 2 + 3] = uint8_t(AHeight >> 8);
      AData[APos + 2 + 4] = uint8_t(AHeight);
      patched = true;
      return false;
    }
    return true;
  });
  return patched;
}

}  // namespace kw::platform
