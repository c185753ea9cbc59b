#include "engine/text/kwPDFSelection.h"

#include <algorithm>
#include <set>

#include "engine/model/kwPDFPage.h"
#include "engine/text/kwPDFPageTextRecognition.h"

namespace kw {

std::vector<int> TkwPDFTextHighlight::Pages() const {
  std::set<int> pages;
  for (const TkwPDFPageTextRange& r : FRanges) pages.insert(r.PageIndex);
  return {pages.begin(), pages.end()};
}

std::vector<TkwPDFOrientedRect> TkwPDFTextHighlight::PageRects(const TkwPDFRecognizedContent& AContent,
                                                              int APageIndex) const {
  std::vector<TkwPDFOrientedRect> rects;
  for (const TkwPDFPageTextRange& range : FRanges) {
    if (range.PageIndex != APageIndex) continue;
    TkwPDFPageTextPosition start = range.WholePage ? AContent.StartPosition() : range.StartPosition;
    TkwPDFPageTextPosition end = range.WholePage ? AContent.EndPosition() : range.EndPosition;
    if (!start.IsValid() || !end.IsValid()) continue;
    for (int w = std::max(start.WordIndex, 1); w <= end.WordIndex; ++w) {
      TkwPDFTextWord* word = AContent.Word(w);
      if (!word) break;
      for (const TkwPDFTextWordPartRef& part : word->WordParts()) {
        const TkwPDFTextCharacters& chars = part->Characters();
        int begin = part->WrapOffset(), count = static_cast<int>(chars.size());
        int from = w == start.WordIndex ? std::max(start.Offset - begin, 0) : 0;
        int to = w == end.WordIndex ? std::min(end.Offset - begin, count) : count;
        if (from >= to) continue;
        if (from == 0 && to == count) {
          rects.push_back(part->Bounds());
          continue;
        }
        // A slice of the part: from the first character's left edge to the
        // last one's right edge along the part's direction.
        TkwPDFOrientedRect r = part->Bounds();
        TkwPointF corner = TkwPDFBaseTextUtils::RotatePoint({r.Left, r.Top}, -r.Angle);
        TkwPointF first = TkwPDFBaseTextUtils::RotatePoint({chars[from].Bounds.Left, chars[from].Bounds.Top}, -r.Angle);
        TkwPointF last = TkwPDFBaseTextUtils::RotatePoint({chars[to - 1].Bounds.Left, chars[to - 1].Bounds.Top}, -r.Angle);
        float left = first.X, right = last.X + chars[to - 1].Bounds.Width;
        TkwPointF topLeft = TkwPDFBaseTextUtils::RotatePoint({left, corner.Y}, r.Angle);
        rects.push_back({r.Angle, r.Height, topLeft.X, topLeft.Y, std::max(right - left, 0.0f)});
      }
    }
  }
  return rects;
}

std::u16string TkwPDFTextSelection::Text(TkwPDFPageList& APages) const {
  std::lock_guard lock(FLock);
  if (FConverted) return FText;
  std::u16string text;
  for (const TkwPDFPageTextRange& range : FRanges) {
    if (range.PageIndex < 0 || range.PageIndex >= APages.Count()) continue;
    TkwPDFRecognizedContentRef content = kwGetRecognizedContent(*APages.GetPage(range.PageIndex));
    TkwPDFPageTextPosition start = range.WholePage ? content->StartPosition() : range.StartPosition;
    TkwPDFPageTextPosition end = range.WholePage ? content->EndPosition() : range.EndPosition;
    std::u16string part = TkwPDFRecognizedTextUtils::ConvertToString(content->Lines(), start, end);
    if (part.empty()) continue;
    if (!text.empty()) text += u"\r\n";
    text += part;
  }
  FText = std::move(text);
  FConverted = true;
  return FText;
}

TkwPDFRectangle TkwPDFImageSelection::Bounds(TkwPointF APageSize) const {
  TkwPDFRectangle r = FImage ? FImage->Bounds() : TkwPDFRectangle{};
  return {std::max(r.FLeft, 0.0f), std::max(r.FBottom, 0.0f), std::min(r.FRight, APageSize.X),
          std::min(r.FTop, APageSize.Y)};
}

TkwPDFTextSelectionRef kwSelectAll(const TkwPDFPageList& APages) {
  TkwPDFPageTextRanges ranges;
  for (int i = 0; i < APages.Count(); ++i) ranges.push_back({i, {}, {}, true});
  return new TkwPDFTextSelection(std::move(ranges));
}

}  // namespace kw
