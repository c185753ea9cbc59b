// Writing fonts back: the font dictionaries of every kind, their
// descriptors with the embedded programs, the encodings (simple encodings,
// CMap names and embedded CMap streams) and the CID system info. Each writes
// the entries the model holds; the entries of the dictionary it was read
// from that the model does not represent are kept as they were.
#include <cmath>

#include "engine/base/kwPDFUtils.h"
#include "engine/fonts/kwPDFCustomFont.h"
#include "engine/fonts/kwPDFType0Font.h"
#include "engine/fonts/kwPDFType1Font.h"
#include "engine/fonts/kwPDFType3Font.h"

namespace kw {

namespace {

bool IsProgramKey(const std::string& AKey) { return AKey == "FontFile" || AKey == "FontFile2" || AKey == "FontFile3"; }

// Adds the entries of ASource that ADictionary lacks. With ASkipPrograms the
// program entries are left out (the model wrote its own program).
void KeepSourceEntries(TkwPDFWriterDictionary& ADictionary, const TkwPDFDictionary* ASource, bool ASkipPrograms = false) {
  if (!ASource) return;
  for (const std::string& key : ASource->Keys()) {
    if (ADictionary.Contains(key) || (ASkipPrograms && IsProgramKey(key))) continue;
    ADictionary.Add(key, ASource->GetValue(key));
  }
}

const char* const kStretchNames[] = {"UltraCondensed", "ExtraCondensed", "Condensed", "SemiCondensed", "Normal",
                                     "SemiExpanded",   "Expanded",       "ExtraExpanded", "UltraExpanded"};

}  // namespace

// ---- CID system info and encodings ----

TkwPDFBaseRef TkwPDFCIDSystemInfo::Write(TkwPDFWriterHelper& AHelper) const {
  TkwPDFRef<TkwPDFWriterDictionary> d = AHelper.CreateDictionary();
  d->AddString("Registry", FRegistry);
  d->AddString("Ordering", FOrdering);
  d->AddInteger("Supplement", FSupplement);
  return d;
}

TkwPDFBaseRef TkwPDFCustomEncoding::Write(TkwPDFWriterHelper& /*AHelper*/) const {
  return TkwPDFBaseRef(new TkwPDFName(GetTypeName()));
}

TkwPDFBaseRef TkwPDFSimpleFontEncoding::Write(TkwPDFWriterHelper& AHelper) const {
  TkwPDFRef<TkwPDFWriterDictionary> d = AHelper.CreateDictionary();
  d->AddName("Type", "Encoding");
  // The only base encodings a dictionary can name; the others are the
  // font's built-in encoding, which an absent BaseEncoding means.
  if (FBase == TkwBaseEncoding::MacRomanEncoding || FBase == TkwBaseEncoding::WinAnsiEncoding)
    d->AddName("BaseEncoding", GetTypeName());
  if (!FDifferences.empty()) {
    TkwPDFRef<TkwPDFWriterArray> differences = AHelper.CreateArray();
    int64_t next = -1;
    for (const auto& [code, name] : FDifferences) {
      if (code != next) differences->AddInteger(code);
      differences->AddName(name);
      next = int64_t(code) + 1;
    }
    d->Add("Differences", differences.get());
  }
  return d;
}

TkwPDFBaseRef TkwPDFCustomCompositeFontEncoding::Write(TkwPDFWriterHelper& AHelper) const {
  TkwPDFRef<TkwPDFWriterDictionary> d = AHelper.CreateDictionary();
  d->AddName("Type", "CMap");
  d->AddName("CMapName", FName, true);
  if (FCIDSystemInfo) d->AddInline("CIDSystemInfo", FCIDSystemInfo->Write(AHelper).get());
  if (IsVertical()) d->AddInteger("WMode", 1);
  if (FBaseEncoding) d->AddNameOrReference("UseCMap", FBaseEncoding->Write(AHelper).get());
  return TkwPDFBaseRef(AHelper.CreateStream(d.get(), FData));
}

// ---- descriptor ----

void TkwPDFCustomFontDescriptor::SetMetrics(double AAscent, double ADescent, int16_t ACapHeight, double AStemV,
                                            double AItalicAngle) {
  FAscent = std::fabs(AAscent);
  FDescent = -std::fabs(ADescent);
  FCapHeight = ACapHeight;
  FStemV = AStemV;
  FItalicAngle = AItalicAngle;
}

void TkwPDFCustomFontDescriptor::WriteFontFile(TkwPDFWriterDictionary& ADictionary, TkwPDFWriterHelper& AHelper) const {
  // The program goes back under the entry it was read from, so that the
  // font's kind finds it there again; a program made in code under the
  // entry of its form.
  // A program read from the file and not replaced is the file's stream:
  // it is copied with its own encoding rather than compressed again.
  if (FProgramFromSource && FSource)
    for (const char* key : {"FontFile", "FontFile2", "FontFile3"})
      if (kwAsStream(FSource->GetObject(key))) {
        ADictionary.Add(key, FSource->GetValue(key));
        return;
      }
  std::string sourceKey, sourceSubtype;
  if (FSource)
    for (const char* key : {"FontFile", "FontFile2", "FontFile3"})
      if (TkwPDFStream* stream = kwAsStream(FSource->GetObject(key))) {
        sourceKey = key;
        if (stream->Dictionary()) sourceSubtype = stream->Dictionary()->GetName("Subtype");
        break;
      }
  TkwPDFRef<TkwPDFWriterDictionary> stream = AHelper.CreateDictionary();
  const TkwBytes* data = nullptr;
  std::string key, subtype;
  if (!FOpenTypeFontFileData.empty()) {
    data = &FOpenTypeFontFileData;
    key = "FontFile3";
    subtype = "OpenType";
  } else if (!FFontFileData.empty()) {
    data = &FFontFileData;
    key = "FontFile2";
  } else if (!FCompactFontFileData.empty()) {
    data = &FCompactFontFileData;
    key = "FontFile3";
    subtype = FKind == TkwPDFFontDescriptorKind::CIDType0 ? "CIDFontType0C" : "Type1C";
  } else if (!FType1FontFileData.IsNull()) {
    data = &FType1FontFileData.FData;
    key = "FontFile";
  } else {
    return;
  }
  if (!sourceKey.empty() && sourceKey != key) {
    key = sourceKey;
    subtype = sourceSubtype;
  } else if (!sourceKey.empty() && !sourceSubtype.empty()) {
    subtype = sourceSubtype;
  }
  if (!subtype.empty()) stream->AddName("Subtype", subtype);
  if (data == &FType1FontFileData.FData) {
    stream->AddInteger("Length1", static_cast<int32_t>(FType1FontFileData.FPlainTextLength));
    stream->AddInteger("Length2", static_cast<int32_t>(FType1FontFileData.FCipherTextLength));
    stream->AddInteger("Length3", static_cast<int32_t>(FType1FontFileData.FNullSegmentLength));
  } else if (data == &FFontFileData && key == "FontFile2") {
    stream->AddInteger("Length1", static_cast<int32_t>(data->size()));
  }
  ADictionary.AddReference(key, AHelper.CreateStream(stream.get(), *data));
}

TkwPDFBaseRef TkwPDFCustomFontDescriptor::Write(TkwPDFWriterHelper& AHelper) const {
  TkwPDFRef<TkwPDFWriterDictionary> d = AHelper.CreateDictionary();
  d->AddName("Type", "FontDescriptor");
  d->AddName("FontName", FFontName);
  if (!FCharSet.empty()) d->AddString("CharSet", FCharSet);
  if (FAvgWidth != 0) d->AddDouble("AvgWidth", FAvgWidth);
  d->AddDouble("Flags", FFlags);
  if (!FFontFamily.empty()) d->AddString("FontFamily", FFontFamily);
  d->AddDouble("ItalicAngle", FItalicAngle);
  if (FLeading != 0) d->AddDouble("Leading", FLeading);
  if (FMaxWidth != 0) d->AddDouble("MaxWidth", FMaxWidth);
  if (FMissingWidth != 0) d->AddDouble("MissingWidth", FMissingWidth);
  if (FStemH != 0) d->AddDouble("StemH", FStemH);
  if (FXHeight != 0) d->AddInteger("XHeight", FXHeight);
  if (FFontWeight != 400) d->AddDouble("FontWeight", FFontWeight);
  if (!FFontBBox.IsNull() || FWriteMetrics) d->AddRectangle("FontBBox", FFontBBox);
  if (FFontStretch != TkwPDFFontStretch::Normal) d->AddName("FontStretch", kStretchNames[int(FFontStretch)]);
  if (FWriteMetrics) {
    d->AddDouble("Ascent", FAscent);
    d->AddDouble("Descent", FDescent);
    d->AddInteger("CapHeight", FCapHeight);
    d->AddDouble("StemV", FStemV);
  }
  d->AddReference("CIDSet", FCIDSetData, true);
  WriteFontFile(*d, AHelper);
  const bool wroteProgram = d->Contains("FontFile") || d->Contains("FontFile2") || d->Contains("FontFile3");
  KeepSourceEntries(*d, FSource.get(), wroteProgram);
  return d;
}

// ---- fonts ----

void TkwPDFCustomFont::SetBaseFont(const std::string& AValue) {
  FBaseFont = AValue;
  SplitSubsetName(FBaseFont, FSubsetName, FName);
}

TkwPDFBaseRef TkwPDFCustomFont::Write(TkwPDFWriterHelper& AHelper) const {
  TkwPDFRef<TkwPDFWriterDictionary> d = AHelper.CreateDictionary();
  d->AddName("Type", "Font");
  d->AddName("Subtype", GetSubTypeName(), true);
  d->AddName("BaseFont", FBaseFont, true);
  if (ShouldWriteEncoding()) d->AddNameOrReference("Encoding", FEncoding->Write(AHelper).get());
  if (ShouldWriteFontDescriptor()) d->AddReference("FontDescriptor", FFontDescriptor.get());
  if (FToUnicode) d->AddReference("ToUnicode", FToUnicode->Data(), true);
  WriteEntries(*d, AHelper);
  KeepSourceEntries(*d, FSource.get());
  return d;
}

bool TkwPDFSimpleFont::ShouldWriteEncoding() const {
  // A font that named no encoding keeps naming none: for symbolic fonts an
  // encoding entry changes which glyphs the codes select.
  return FEncoding && (FHasEncodingEntry || !SimpleEncoding()->Differences().empty());
}

void TkwPDFSimpleFont::WriteEntries(TkwPDFWriterDictionary& ADictionary, TkwPDFWriterHelper& AHelper) const {
  if (FUseDefaultWidths || FWidths.empty()) return;
  ADictionary.AddInteger("FirstChar", FFirstChar);
  ADictionary.AddInteger("LastChar", FLastChar);
  TkwPDFRef<TkwPDFWriterArray> widths = AHelper.CreateArray();
  // An entry that was not a number reads as the missing width.
  for (double w : FWidths) widths->AddDouble(TkwPDFUtils::IsDoubleValid(w) ? w : FFontDescriptor->MissingWidth());
  ADictionary.Add("Widths", widths.get());
}

void TkwPDFType3Font::WriteEntries(TkwPDFWriterDictionary& ADictionary, TkwPDFWriterHelper& AHelper) const {
  TkwPDFSimpleFont::WriteEntries(ADictionary, AHelper);
  // The box and the matrix are held in single precision: the file's
  // numbers stay when there are any (they read as the model's values).
  if (FSource && FSource->Contains("FontBBox"))
    ADictionary.Add("FontBBox", FSource->GetValue("FontBBox"));
  else
    ADictionary.AddRectangle("FontBBox", FFontBBox);
  if (FSource && FSource->Contains("FontMatrix"))
    ADictionary.Add("FontMatrix", FSource->GetValue("FontMatrix"));
  else
    ADictionary.AddMatrix("FontMatrix", FMatrix);
  if (FSource && FSource->Contains("Resources"))
    ADictionary.Add("Resources", FSource->GetValue("Resources"));
  else if (FResources && FResources->Dictionary())
    ADictionary.Add("Resources", FResources->Dictionary());
  const std::map<std::string, TkwPDFCommandListRef>& procedures = CharProcs();
  TkwPDFRef<TkwPDFWriterDictionary> charProcs = AHelper.CreateDictionary();
  for (const auto& [name, commands] : procedures)
    if (commands) charProcs->AddReference(name, AHelper.CreateStream(commands->ToByteArray(nullptr, FResources.get())));
  // Procedures that were not parsed (beyond the bound, or not streams) stay
  // as they were.
  KeepSourceEntries(*charProcs, FCharProcsDictionary.get());
  if (charProcs->Count() > 0) ADictionary.Add("CharProcs", charProcs.get());
}

void TkwPDFType0Font::WriteEntries(TkwPDFWriterDictionary& ADictionary, TkwPDFWriterHelper& AHelper) const {
  TkwPDFRef<TkwPDFWriterArray> descendants = AHelper.CreateArray();
  descendants->AddReference(WriteDescendant(AHelper).get());
  ADictionary.Add("DescendantFonts", descendants.get());
}

TkwPDFRef<TkwPDFWriterDictionary> TkwPDFType0Font::WriteDescendant(TkwPDFWriterHelper& AHelper) const {
  const bool cidType0 = dynamic_cast<const TkwPDFCIDType0Font*>(this) != nullptr;
  TkwPDFRef<TkwPDFWriterDictionary> d = AHelper.CreateDictionary();
  d->AddName("Type", "Font");
  d->AddName("Subtype", cidType0 ? "CIDFontType0" : "CIDFontType2");
  d->AddName("BaseFont", FCIDBaseFont.empty() ? FBaseFont : FCIDBaseFont, true);
  if (FFontDescriptor && FFontDescriptor->HasData()) d->AddReference("FontDescriptor", FFontDescriptor.get());
  if (FSystemInfo)
    d->AddInline("CIDSystemInfo", FSystemInfo->Write(AHelper).get());
  else
    d->AddInline("CIDSystemInfo", TkwPDFCIDSystemInfo().Write(AHelper).get());
  d->AddInteger("DW", FDefaultWidth);
  // Runs of CIDs whose width is not DW. With DW 0 and an average width in
  // the descriptor every width is written: CIDs past the last one listed
  // take the average.
  const bool skipDefault = !(FDefaultWidth == 0 && FFontDescriptor && FFontDescriptor->HasData() &&
                             FFontDescriptor->AvgWidth() != 0);
  TkwPDFRef<TkwPDFWriterArray> w = AHelper.CreateArray();
  TkwPDFRef<TkwPDFArray> run;
  for (size_t cid = 0; cid < FWidths.size(); ++cid) {
    if (skipDefault && FWidths[cid] == FDefaultWidth) {
      run.reset();
      continue;
    }
    if (!run) {
      w->AddInteger(static_cast<int32_t>(cid));
      run = new TkwPDFArray();
      w->Add(run.get());
    }
    run->AddDouble(FWidths[cid]);
  }
  if (w->Count() > 0) d->Add("W", w.get());
  if (FHasDefaultVertical) d->AddDoubleArray("DW2", {FDefaultVerticalY, FDefaultVerticalAdvance});
  if (!FVerticalMetrics.empty()) {
    TkwPDFRef<TkwPDFWriterArray> w2 = AHelper.CreateArray();
    int64_t next = -1;
    TkwPDFRef<TkwPDFArray> metrics;
    for (const auto& [cid, metric] : FVerticalMetrics) {
      if (cid != next || !metrics) {
        w2->AddInteger(cid);
        metrics = new TkwPDFArray();
        w2->Add(metrics.get());
      }
      metrics->AddDouble(metric.W1y);
      metrics->AddDouble(metric.Vx);
      metrics->AddDouble(metric.Vy);
      next = int64_t(cid) + 1;
    }
    d->Add("W2", w2.get());
  }
  if (!FCIDToGIDMap.empty()) {
    TkwBytes map;
    map.reserve(FCIDToGIDMap.size() * 2);
    for (uint16_t gid : FCIDToGIDMap) {
      map.push_back(static_cast<uint8_t>(gid >> 8));
      map.push_back(static_cast<uint8_t>(gid & 0xFF));
    }
    d->AddReference("CIDToGIDMap", map);
  } else if (!cidType0) {
    d->AddName("CIDToGIDMap", "Identity");
  }
  KeepSourceEntries(*d, FDescendantSource.get());
  return d;
}

}  // namespace kw
