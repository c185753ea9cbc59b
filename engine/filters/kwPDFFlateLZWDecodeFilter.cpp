#include "engine/filters/kwPDFFlateLZWDecodeFilter.h"

#include <zlib.h>

#include <algorithm>

#include "engine/base/kwPDFObjects.h"

namespace kw {

TkwPDFFlateLZWDecodeFilter::TkwPDFFlateLZWDecodeFilter(int32_t APredictor, int32_t AColumns,
                                                       int32_t ABitsPerComponent, int32_t AColors) {
  FPredictor.FPredictor = APredictor;
  FPredictor.FColumns = AColumns;
  FPredictor.FBitsPerComponent = ABitsPerComponent;
  FPredictor.FColors = AColors;
}

void TkwPDFFlateLZWDecodeFilter::ReadParameters(const TkwPDFDictionary* AParameters) {
  FPredictor.Read(AParameters);
}

void TkwPDFFlateLZWDecodeFilter::Write(TkwPDFDictionary& AParameters) const { FPredictor.Write(AParameters); }

TkwBytes TkwPDFFlateLZWDecodeFilter::DoDecode(const TkwBytes& AData) {
  TkwBytes data = DecompressData(AData);
  try {
    return FPredictor.Apply(data, FOutputLimit);
  } catch (const EkwPDFAbortException&) {
    FDamage = std::string(GetName()) + " data has a row with an unknown predictor; nothing was decoded";
    throw;
  }
}

// ---- Flate ----------------------------------------------------------------

TkwBytes TkwPDFFlateDecodeFilter::Inflate(const TkwBytes& AData, size_t ALimit, std::string* ADamage) {
  TkwBytes out;
  auto damaged = [&](const char* AWhat) {
    if (ADamage) *ADamage = AWhat;
  };
  if (AData.empty()) return out;
  if (AData.size() <= 2) {
    damaged("FlateDecode data too short for a zlib stream; nothing was decoded");
    return out;
  }
  // zlib header: method 8, window of at most 32K, no preset dictionary.
  const unsigned cmf = AData[0], flg = AData[1];
  if ((cmf & 0x0F) != 8 || (cmf >> 4) > 7 || (flg & 0x20) != 0 || ((cmf << 8) | flg) % 31 != 0) {
    damaged("FlateDecode data without a zlib header; nothing was decoded");
    return out;
  }
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return out;
  zs.next_in = const_cast<Bytef*>(AData.data());
  zs.avail_in = static_cast<uInt>(std::min<size_t>(AData.size(), 0xFFFFFFFFu));
  out.resize(std::min<size_t>(std::max<size_t>(AData.size() * 4, 4096), ALimit));
  size_t produced = 0;
  int rc = Z_OK;
  for (;;) {
    if (produced == out.size()) {
      if (out.size() >= ALimit) break;
      out.resize(std::min(out.size() * 2, ALimit));
    }
    zs.next_out = out.data() + produced;
    zs.avail_out = static_cast<uInt>(std::min<size_t>(out.size() - produced, 1u << 30));
    rc = inflate(&zs, Z_NO_FLUSH);
    produced = static_cast<size_t>(zs.next_out - out.data());
    if (rc != Z_OK) break;  // end of stream, corrupt data, or input used up
  }
  inflateEnd(&zs);
  if (rc == Z_DATA_ERROR)
    damaged("FlateDecode data corrupt; the data before the damage was kept");
  else if (rc == Z_BUF_ERROR)
    damaged("FlateDecode data cut short; the data before the cut was kept");
  out.resize(produced);
  return out;
}

TkwBytes TkwPDFFlateDecodeFilter::Encode(const TkwBytes& AData) {
  uLong bound = compressBound(static_cast<uLong>(AData.size()));
  TkwBytes out(bound);
  if (compress2(out.data(), &bound, AData.data(), static_cast<uLong>(AData.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
    throw EkwPDFException("Flate compression failed");
  out.resize(bound);
  return out;
}

// ---- LZW ------------------------------------------------------------------

void TkwPDFLZWDecodeFilter::ReadParameters(const TkwPDFDictionary* AParameters) {
  TkwPDFFlateLZWDecodeFilter::ReadParameters(AParameters);
  if (AParameters) FEarlyChange = AParameters->GetInteger("EarlyChange", 1) != 0;
}

void TkwPDFLZWDecodeFilter::Write(TkwPDFDictionary& AParameters) const {
  TkwPDFFlateLZWDecodeFilter::Write(AParameters);
  if (!FEarlyChange) AParameters.AddInteger("EarlyChange", 0);
}

TkwBytes TkwPDFLZWDecodeFilter::Expand(const TkwBytes& AData, bool AEarlyChange, size_t ALimit, std::string* ADamage) {
  auto damaged = [&] {
    if (ADamage) *ADamage = "LZWDecode code outside the table; the data before it was kept";
  };
  struct TEntry {
    uint16_t Prefix;  // code of the string without its last byte
    uint8_t Last;
    uint8_t First;
    uint32_t Length;
  };
  std::vector<TEntry> table(4096);
  for (unsigned i = 0; i < 256; ++i) table[i] = {0, uint8_t(i), uint8_t(i), 1};
  TkwBytes out;
  out.reserve(std::min(AData.size() * 3, ALimit));
  unsigned nextCode = 258, width = 9;
  int previous = -1;
  uint32_t buffer = 0;
  unsigned bits = 0;
  size_t pos = 0;
  const unsigned early = AEarlyChange ? 1 : 0;
  // Appends the string of a code (walking its prefixes backwards); at the
  // limit only the part that fits, and false.
  auto emit = [&](unsigned ACode) -> bool {
    const size_t length = table[ACode].Length;
    const size_t start = out.size();
    out.resize(start + length);
    size_t at = out.size();
    for (unsigned c = ACode;;) {
      out[--at] = table[c].Last;
      if (table[c].Length == 1) break;
      c = table[c].Prefix;
    }
    if (out.size() <= ALimit) return true;
    out.resize(std::max(start, ALimit));
    return false;
  };
  for (;;) {
    while (bits < width && pos < AData.size()) {
      buffer = (buffer << 8) | AData[pos++];
      bits += 8;
    }
    if (bits < width) break;  // the input ended
    const unsigned code = (buffer >> (bits - width)) & ((1u << width) - 1);
    bits -= width;
    if (code == 256) {
      nextCode = 258;
      width = 9;
      previous = -1;
      continue;
    }
    if (code == 257) break;
    if (previous < 0) {
      if (code > 255) {
        damaged();
        break;
      }
      if (!emit(code)) break;
      previous = int(code);
      continue;
    }
    if (code > nextCode || (code == nextCode && nextCode >= 4096)) {  // not in the table: corrupt
      damaged();
      break;
    }
    const uint8_t first = code < nextCode ? table[code].First : table[previous].First;
    if (nextCode < 4096) {
      table[nextCode] = {uint16_t(previous), first, table[previous].First, table[previous].Length + 1};
      ++nextCode;
    }
    if (!emit(code)) break;
    previous = int(code);
    if (nextCode + early >= (1u << width) && width < 12) ++width;
  }
  return out;
}

}  // namespace kw
