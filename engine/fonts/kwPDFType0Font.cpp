/*
 * Reads a composite font's descendant CIDFont and answers per-CID questions while text is shown.
 * ReadCompleted captures the descendant, its system info and CIDToGIDMap. ReadWidths turns W/DW
 * and W2/DW2 into a dense width vector and a map of vertical metrics. FillGlyph combines
 * GlyphIndex, the widths and the vertical data, and CodeToUnicode tries the base class, then the
 * encoding, then a CID-to-Unicode table.
 */
#include "engine/fonts/kwPDFType0Font.h"

#include <cmath>

#include "engine/model/kwPDFDocumentRepository.h"
#include "engine/base/kwPDFUtils.h"
#include "engine/fonts/kwPDFPredefinedCMaps.h"

namespace kw {

namespace {

TkwPDFBase* ResolveIn(const TkwPDFObject* AOwner, TkwPDFBase* AValue) {
  // Direct values pass through. An indirect reference goes to the owner's repository, and with no
  // repository the result is nullptr.
  if (!AValue || AValue->ObjectType() != TkwPDFBaseType::otIndirectReference) return AValue;
  TkwPDFDocumentRepository* repository = AOwner->GetRepository();
  return repository ? repository->ResolveReference(AValue) : nullptr;
}

bool IntegerOf(TkwPDFBase* AValue, int64_t& AResult) {
  auto* n = kwAsNumber(AValue);
  if (!n || !std::isfinite(n->AsDouble())) return false;
  AResult = static_cast<int64_t>(n->AsDouble());
  return true;
}

}  // namespace

TkwPDFDictionary* TkwPDFType0Font::Descendant(TkwPDFDictionary* ADictionary) const {
  TkwPDFArray* descendants = kwAsArray(ADictionary->GetObject("DescendantFonts"));
  // Only the first descendant is used. A missing or empty array, or a first element that is not a
  // dictionary, throws EkwPDFException.
  if (!descendants || descendants->Count() == 0) throw EkwPDFException();
  TkwPDFDictionary* d = kwAsDictionary(ResolveIn(this, descendants->GetElement(0)));
  if (!d) throw EkwPDFException();
  return d;
}

TkwPDFDictionary* TkwPDFType0Font::GetDescriptorDictionary(TkwPDFDictionary* ADictionary) const {
  return kwAsDictionaryOrStreamDictionary(Descendant(ADictionary)->GetObject("FontDescriptor"));
}

TkwPDFDictionary* TkwPDFType0Font::GetWidthsDictionary(TkwPDFDictionary* ADictionary) const {
  return Descendant(ADictionary);
}

void TkwPDFType0Font::ReadEncoding(TkwPDFDictionary* ADictionary) {
  FEncoding = kwCreateCompositeFontEncoding(this, ADictionary->GetObject("Encoding"), ADictionary->Contains("Encoding"));
}

void TkwPDFType0Font::ReadWidths(TkwPDFDictionary* D) {
  int64_t dw = 1000;
  // When DW is absent or not a number, FDefaultWidth keeps its current value; the local 1000 is
  // never stored.
  if (IntegerOf(D->GetObject("DW"), dw)) FDefaultWidth = static_cast<int32_t>(std::clamp<int64_t>(dw, -100000, 100000));
  std::map<int32_t, double> widths;
  TkwPDFArray* w = kwAsArray(D->GetObject(D->Contains("W") ? "W" : "Widths"));
  if (w) {
    int64_t first = -1, last = -1;
    for (const TkwPDFBaseRef& ref : w->Elements()) {
      TkwPDFBase* e = ResolveIn(this, ref.get());
      int64_t value = 0;
      // A three-state walk. While first < 0 it waits for a start CID. Then an array gives
      // consecutive widths from first, or an integer becomes last, and once both are set the next
      // number fills first..last. Example: [1 [500 600] 10 12 300] sets CID 1 = 500, CID 2 = 600
      // and CIDs 10 to 12 = 300.
      if (first < 0) {
        if (IntegerOf(e, value) && value >= 0) first = value;
      } else if (last < 0) {
        if (auto* list = kwAsArray(e)) {
          for (size_t i = 0; i < list->Count(); ++i) {
            int64_t cid = first + static_cast<int64_t>(i);
            if (cid > kMaxCID) break;
            // A non-numeric list element is skipped but still uses up its CID.
            if (auto* n = kwAsNumber(ResolveIn(this, list->GetElement(i))); n && std::isfinite(n->AsDouble()))
              widths.emplace(static_cast<int32_t>(cid), n->AsDouble());
          }
          first = -1;
        } else if (IntegerOf(e, value)) {
          last = value;
        } else {
          first = -1;  // an ill-typed element restarts the walk
        }
      } else {
        // emplace keeps the first width given for a CID. A range with last < first adds nothing,
        // and the walk restarts after this element whether it was a number or not.
        if (auto* n = kwAsNumber(e); n && std::isfinite(n->AsDouble()))
          for (int64_t cid = first; cid <= std::min<int64_t>(last, kMaxCID); ++cid)
            widths.emplace(static_cast<int32_t>(cid), n->AsDouble());
        first = last = -1;
      }
    }
  }
  FWidths.clear();
  if (!widths.empty()) {
    // The vector runs from CID 0 up to the highest CID given, with gaps filled by FDefaultWidth.
    // Example: widths only for CID 5 give six entries, with 0 to 4 at the default.
    FWidths.assign(static_cast<size_t>(widths.rbegin()->first) + 1, FDefaultWidth);
    for (const auto& [cid, width] : widths) FWidths[static_cast<size_t>(cid)] = width;
  }
  // Vertical metrics: DW2 [vy w1y] and W2.
  if (TkwPDFArray* dw2 = kwAsArray(D->GetObject("DW2")); dw2 && dw2->Count() == 2) {
    auto* vy = kwAsNumber(ResolveIn(this, dw2->GetElement(0)));
    auto* w1 = kwAsNumber(ResolveIn(this, dw2->GetElement(1)));
    if (vy && w1) {
      FHasDefaultVertical = true;
      FDefaultVerticalY = vy->AsDouble();
      FDefaultVerticalAdvance = w1->AsDouble();
    }
  }
  if (TkwPDFArray* w2 = kwAsArray(D->GetObject("W2"))) {
    std::vector<TkwPDFBase*> e;
    for (const auto& ref : w2->Elements()) e.push_back(ResolveIn(this, ref.get()));
    size_t i = 0;
    while (i < e.size()) {
      int64_t first = 0, last = 0;
      // A leading element that is not a nonnegative integer is skipped on its own. An unrecognised
      // shape after a valid start stops the whole W2 walk.
      if (!IntegerOf(e[i], first) || first < 0) {
        ++i;
        continue;
      }
      if (i + 1 < e.size() && kwAsArray(e[i + 1])) {
        TkwPDFArray* list = kwAsArray(e[i + 1]);
        for (size_t k = 0; k + 2 < list->Count() + 0 && first + int64_t(k / 3) <= kMaxCID; k += 3) {
          auto* a = kwAsNumber(list->GetElement(k));
          auto* b = kwAsNumber(list->GetElement(k + 1));
          auto* c = kwAsNumber(list->GetElement(k + 2));
          if (a && b && c)
            FVerticalMetrics.emplace(static_cast<int32_t>(first + int64_t(k / 3)),
                                     TVerticalMetric{a->AsDouble(), b->AsDouble(), c->AsDouble()});
        }
        i += 2;
      } else if (i + 4 < e.size() && IntegerOf(e[i + 1], last)) {
        auto* a = kwAsNumber(e[i + 2]);
        auto* b = kwAsNumber(e[i + 3]);
        auto* c = kwAsNumber(e[i + 4]);
        if (a && b && c)
          for (int64_t cid = first; cid <= std::min<int64_t>(last, kMaxCID); ++cid)
            FVerticalMetrics.emplace(static_cast<int32_t>(cid), TVerticalMetric{a->AsDouble(), b->AsDouble(), c->AsDouble()});
        i += 5;
      } else {
        break;
      }
    }
  }
}

void TkwPDFType0Font::ReadCompleted(TkwPDFDictionary* ADictionary) {
  TkwPDFDictionary* d = Descendant(ADictionary);
  FDescendantSource = TkwPDFDictionaryRef(d);
  FCIDBaseFont = d->GetName("BaseFont");
  FSystemInfo = new TkwPDFCIDSystemInfo(this);
  if (TkwPDFDictionary* info = kwAsDictionary(d->GetObject("CIDSystemInfo"))) FSystemInfo->Read(info);
  TkwPDFBase* map = d->GetObject("CIDToGIDMap");
  // A stream holds big-endian two-byte glyph indexes, one per CID. Any other value, such as a name
  // or no value at all, clears the map, so CIDs pass through unchanged.
  if (TkwPDFStream* stream = kwAsStream(map)) {
    TkwBytes data;
    try {
      data = stream->UncompressedData();
    } catch (const EkwPDFError& e) {
      // Without the map, CIDs are glyph indexes.
      EkwPDFError placed(e);
      placed.AtPlace(stream->Number(), -1);
      if (TkwPDFDocumentRepository* repository = GetRepository())
        repository->Warnings().Add("CIDToGIDMap unreadable", placed);
    }
    // An unreadable stream leaves data empty and so gives an empty map. A stream of odd length
    // leaves FCIDToGIDMap as it was. Example: first bytes 01 2C map CID 0 to glyph 300.
    if (data.size() % 2 == 0) {
      size_t n = std::min<size_t>(data.size() / 2, size_t(kMaxCID) + 1);
      FCIDToGIDMap.resize(n);
      for (size_t i = 0; i < n; ++i) FCIDToGIDMap[i] = static_cast<uint16_t>(data[2 * i] << 8 | data[2 * i + 1]);
    }
  } else {
    FCIDToGIDMap.clear();
  }
}

int32_t TkwPDFType0Font::GlyphIndex(int32_t ACID) const {
  if (ACID >= 0 && static_cast<size_t>(ACID) < FCIDToGIDMap.size()) return FCIDToGIDMap[static_cast<size_t>(ACID)];
  // Negative CIDs, and CIDs past the end of the map, are returned unchanged as glyph indexes.
  return ACID;
}

double TkwPDFType0Font::GetCharacterWidth(int32_t ACID) const {
  if (ACID >= 0 && static_cast<size_t>(ACID) < FWidths.size()) return FWidths[static_cast<size_t>(ACID)];
  // A nonzero default wins. Only a zero default with descriptor data falls back to the
  // descriptor's AvgWidth.
  if (FDefaultWidth != 0 || !FFontDescriptor->HasData()) return FDefaultWidth;
  return FFontDescriptor->AvgWidth();
}

double TkwPDFType0Font::GetVerticalAdvance(int32_t ACID) const {
  auto it = FVerticalMetrics.find(ACID);
  return it != FVerticalMetrics.end() ? it->second.W1y : FDefaultVerticalAdvance;
}

void TkwPDFType0Font::FillGlyph(TkwPDFShownGlyph& AGlyph) const {
  AGlyph.GlyphIndex = GlyphIndex(AGlyph.CharCode);
  AGlyph.Width = GetCharacterWidth(AGlyph.CharCode);
  if (!IsVertical()) return;
  // W2 gives w1y and the position vector; otherwise DW2 and half the width.
  auto it = FVerticalMetrics.find(AGlyph.CharCode);
  if (it != FVerticalMetrics.end()) {
    AGlyph.VerticalAdvance = it->second.W1y;
    AGlyph.Vx = it->second.Vx;
    AGlyph.Vy = it->second.Vy;
  } else {
    AGlyph.VerticalAdvance = FDefaultVerticalAdvance;
    // Without a W2 entry, the position vector is half the horizontal width across and DW2's vy up.
    AGlyph.Vx = AGlyph.Width / 2;
    AGlyph.Vy = FDefaultVerticalY;
  }
}

std::u16string TkwPDFType0Font::CodeToUnicode(std::span<const uint8_t> ACode, int32_t ACID) const {
  std::u16string text = TkwPDFCustomFont::CodeToUnicode(ACode, ACID);
  if (!text.empty() || !FEncoding) return text;
  text = CompositeEncoding()->CodeToUnicode(TkwBytes(ACode.begin(), ACode.end()));
  if (!text.empty()) return text;
  // Through the character collection: the font's, else the CMap's.
  std::string collection = FSystemInfo ? FSystemInfo->Collection() : std::string();
  // A collection that is empty or contains "Identity" is replaced by the encoding's collection; if
  // that one is also empty or contains "Identity", nothing is returned.
  if (collection.empty() || collection.find("Identity") != std::string::npos) collection = CompositeEncoding()->Collection();
  if (collection.empty() || collection.find("Identity") != std::string::npos) return {};
  const std::vector<char16_t>& table = TkwPDFPredefinedCMaps::CIDToUnicode(collection);
  // The table supplies only single UTF-16 units. CID 0 and zero entries give empty text.
  if (ACID > 0 && static_cast<size_t>(ACID) < table.size() && table[static_cast<size_t>(ACID)])
    return std::u16string(1, table[static_cast<size_t>(ACID)]);
  return {};
}

}  // namespace kw
