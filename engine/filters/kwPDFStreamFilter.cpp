#include "engine/filters/kwPDFStreamFilter.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/base/kwPDFTypes.h"

namespace kw {
namespace {

// A stream may decode to at most this much; larger output is cut off there.
// Generous for real pages (a 10000x10000 RGB image is 300 MB), and it stops
// decompression bombs from taking the machine's memory.
constexpr size_t kDefaultOutputLimit = size_t(1) << 30;

const TkwPDFDictionary* ParmsAt(TkwPDFBase* AParms, size_t AIndex, bool AIsArray) {
  if (!AIsArray) return kwAsDictionary(AParms);
  auto* a = kwAsArray(AParms);
  if (!a || AIndex >= a->Count()) return nullptr;
  return kwAsDictionary(a->GetElement(AIndex));
}

TkwBytes ApplyPredictor(const TkwBytes& AData, const TkwPDFDictionary* AParms) {
  if (!AParms) return AData;
  int predictor = AParms->GetInteger("Predictor", 1);
  if (predictor < 2) return AData;
  int colors = AParms->GetInteger("Colors", 1);
  int bits = AParms->GetInteger("BitsPerComponent", 8);
  int columns = AParms->GetInteger("Columns", 1);
  return TkwPDFStreamFilter::Unpredict(AData, predictor, colors, bits, columns);
}

}  // namespace

size_t TkwPDFStreamFilter::OutputLimit() { return kDefaultOutputLimit; }

TkwBytes TkwPDFStreamFilter::FlateDecode(const TkwBytes& AData, size_t ALimit) {
  TkwBytes out;
  if (AData.empty()) return out;
  z_stream zs{};
  if (inflateInit2(&zs, 15 + 32) != Z_OK) return out;  // zlib or gzip header
  zs.next_in = const_cast<Bytef*>(AData.data());
  zs.avail_in = static_cast<uInt>(AData.size());
  out.resize(std::min<size_t>(std::max<size_t>(AData.size() * 4, 4096), ALimit));
  size_t produced = 0;
  for (;;) {
    if (produced == out.size()) {
      if (out.size() >= ALimit) break;
      out.resize(std::min(out.size() * 2, ALimit));
    }
    zs.next_out = out.data() + produced;
    zs.avail_out = static_cast<uInt>(std::min<size_t>(out.size() - produced, 1u << 30));
    int rc = inflate(&zs, Z_NO_FLUSH);
    produced = static_cast<size_t>(zs.next_out - out.data());
    if (rc == Z_STREAM_END || rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR) break;
    if (rc == Z_BUF_ERROR && zs.avail_in == 0) break;  // input ended early
  }
  inflateEnd(&zs);
  out.resize(produced);
  return out;
}

TkwBytes TkwPDFStreamFilter::Unpredict(const TkwBytes& AData, int APredictor, int AColors, int ABits, int AColumns) {
  if (AColors < 1 || AColors > 32 || AColumns < 1 || AColumns > (1 << 24) ||
      (ABits != 1 && ABits != 2 && ABits != 4 && ABits != 8 && ABits != 16))
    return AData;
  const size_t bpp = std::max<size_t>(1, (size_t(AColors) * ABits + 7) / 8);
  const size_t rowBytes = (size_t(AColors) * ABits * size_t(AColumns) + 7) / 8;
  TkwBytes out;
  if (APredictor == 2) {
    out = AData;
    for (size_t row = 0; row + rowBytes <= out.size(); row += rowBytes) {
      uint8_t* r = out.data() + row;
      if (ABits == 8) {
        for (size_t i = bpp; i < rowBytes; ++i) r[i] = uint8_t(r[i] + r[i - bpp]);
      } else if (ABits == 16) {
        for (size_t i = bpp; i + 1 < rowBytes; i += 2) {
          unsigned v = ((r[i] << 8) | r[i + 1]) + ((r[i - bpp] << 8) | r[i - bpp + 1]);
          r[i] = uint8_t(v >> 8);
          r[i + 1] = uint8_t(v);
        }
      } else {
        // Sub-byte samples: add each component to the one a pixel before.
        const int samples = AColors * AColumns;
        const unsigned mask = (1u << ABits) - 1;
        auto get = [&](int s) { return (r[s * ABits / 8] >> (8 - ABits - (s * ABits) % 8)) & mask; };
        auto put = [&](int s, unsigned v) {
          int shift = 8 - ABits - (s * ABits) % 8;
          uint8_t& b = r[s * ABits / 8];
          b = uint8_t((b & ~(mask << shift)) | ((v & mask) << shift));
        };
        for (int s = AColors; s < samples; ++s) put(s, get(s) + get(s - AColors));
      }
    }
    return out;
  }
  if (APredictor < 10) return AData;
  out.reserve(AData.size());
  TkwBytes prev(rowBytes, 0), cur(rowBytes);
  size_t pos = 0;
  while (pos < AData.size()) {
    int type = AData[pos++];
    size_t n = std::min(rowBytes, AData.size() - pos);
    std::memcpy(cur.data(), AData.data() + pos, n);
    std::fill(cur.begin() + static_cast<std::ptrdiff_t>(n), cur.end(), 0);
    pos += n;
    for (size_t i = 0; i < rowBytes; ++i) {
      int left = i >= bpp ? cur[i - bpp] : 0;
      int up = prev[i];
      int upLeft = i >= bpp ? prev[i - bpp] : 0;
      switch (type) {
        case 1: cur[i] = uint8_t(cur[i] + left); break;
        case 2: cur[i] = uint8_t(cur[i] + up); break;
        case 3: cur[i] = uint8_t(cur[i] + (left + up) / 2); break;
        case 4: {
          int p = left + up - upLeft;
          int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upLeft);
          int pred = (pa <= pb && pa <= pc) ? left : (pb <= pc ? up : upLeft);
          cur[i] = uint8_t(cur[i] + pred);
          break;
        }
        default: break;
      }
    }
    out.insert(out.end(), cur.begin(), cur.begin() + static_cast<std::ptrdiff_t>(n));
    std::swap(prev, cur);
  }
  return out;
}

TkwBytes TkwPDFStreamFilter::DecodeStream(const TkwPDFDictionary& ADict, const TkwBytes& AData,
                                          bool AStopAtImageFilters) {
  TkwPDFBase* filter = ADict.GetObject("Filter");
  if (!filter) filter = ADict.GetObject("F");
  TkwPDFBase* parms = ADict.GetObject("DecodeParms");
  if (!parms) parms = ADict.GetObject("DP");
  std::vector<std::string> names;
  bool isArray = false;
  if (auto* n = kwAsName(filter)) {
    names.push_back(n->Value());
  } else if (auto* a = kwAsArray(filter)) {
    isArray = true;
    for (auto& e : a->Elements())
      if (auto* en = kwAsName(e.get())) names.push_back(en->Value());
  }
  TkwBytes data = AData;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    const TkwPDFDictionary* p = ParmsAt(parms, i, isArray);
    if (name == "FlateDecode" || name == "Fl") {
      data = ApplyPredictor(FlateDecode(data, OutputLimit()), p);
    } else if (name == "DCTDecode" || name == "DCT" || name == "JPXDecode" || name == "JBIG2Decode" ||
               name == "CCITTFaxDecode" || name == "CCF") {
      if (AStopAtImageFilters) return data;
      return data;  // image codecs are decoded by the image pipeline
    } else if (name == "Crypt") {
      continue;  // decryption happened before the chain
    } else {
      throw EkwPDFException("Unsupported filter: " + name);
    }
  }
  return data;
}

}  // namespace kw
