#include "engine/text/kwPDFTextHitTest.h"

#include <cmath>

#include "engine/model/kwPDFPage.h"
#include "engine/text/kwPDFPageTextRecognition.h"

namespace kw {

TkwPDFTextLine* kwFindLine(const TkwPDFRecognizedContent& AContent, TkwPointF APoint, TkwPointF AExpansion) {
  return AContent.Lines().Find(APoint, AExpansion);
}

TkwPDFPageTextPosition kwFindTextPosition(const TkwPDFRecognizedContent& AContent, TkwPointF APoint,
                                          TkwPointF AExpansion) {
  return AContent.Lines().FindStartTextPosition(APoint, AExpansion);
}

std::optional<TkwPDFPageTextRange> kwWordRangeAt(int APageIndex, const TkwPDFRecognizedContent& AContent,
                                                 TkwPointF APoint, TkwPointF AExpansion) {
  TkwPDFTextLine* line = kwFindLine(AContent, APoint, AExpansion);
  if (!line) return std::nullopt;
  const TkwPDFTextWordPart* best = nullptr;
  for (const TkwPDFTextWordPartRef& part : line->WordParts())
    if (part->Bounds().Contains(APoint, AExpansion.Y, 0)) {
      best = part.get();
      break;
    }
  // Between two words: the nearer one.
  if (!best) {
    float bestDistance = INFINITY;
    for (const TkwPDFTextWordPartRef& part : line->WordParts()) {
      const TkwPDFOrientedRect& r = part->Bounds();
      TkwPointF p = TkwPDFBaseTextUtils::RotatePoint(APoint, -r.Angle);
      TkwPointF c = TkwPDFBaseTextUtils::RotatePoint({r.Left, r.Top}, -r.Angle);
      float d = p.X < c.X ? c.X - p.X : std::max(p.X - c.X - r.Width, 0.0f);
      if (d < bestDistance) {
        bestDistance = d;
        best = part.get();
      }
    }
  }
  TkwPDFTextWord* word = best ? AContent.Word(best->WordIndex()) : nullptr;
  if (!word) return std::nullopt;
  return TkwPDFPageTextRange{APageIndex, {word->Index(), 0}, {word->Index(), word->CharacterCount()}, false};
}

std::optional<TkwPDFPageTextRange> kwLineRangeAt(int APageIndex, const TkwPDFRecognizedContent& AContent,
                                                 TkwPointF APoint, TkwPointF AExpansion) {
  TkwPDFTextLine* line = kwFindLine(AContent, APoint, AExpansion);
  if (!line || line->WordParts().empty()) return std::nullopt;
  const TkwPDFTextWordPart& first = *line->WordParts().front();
  const TkwPDFTextWordPart& last = *line->WordParts().back();
  return TkwPDFPageTextRange{APageIndex,
                             {first.WordIndex(), first.WrapOffset()},
                             {last.WordIndex(), last.WrapOffset() + static_cast<int>(last.Characters().size())},
                             false};
}

TkwPDFPageTextRange kwPageRange(int APageIndex) { return {APageIndex, {}, {}, true}; }

TkwPDFPageTextRanges kwRangesBetween(TkwPDFPageList& APages, TkwPDFTextPosition AFrom, TkwPDFTextPosition ATo) {
  auto before = [](const TkwPDFTextPosition& A, const TkwPDFTextPosition& B) {
    return A.PageIndex != B.PageIndex ? A.PageIndex < B.PageIndex : A.Position < B.Position;
  };
  if (before(ATo, AFrom)) std::swap(AFrom, ATo);
  TkwPDFPageTextRanges ranges;
  int first = std::max(AFrom.PageIndex, 0), last = std::min(ATo.PageIndex, APages.Count() - 1);
  for (int page = first; page <= last; ++page) {
    TkwPDFRecognizedContentRef content = kwGetRecognizedContent(*APages.GetPage(page));
    TkwPDFPageTextPosition start = page == AFrom.PageIndex && AFrom.Position.IsValid() ? AFrom.Position
                                                                                       : content->StartPosition();
    TkwPDFPageTextPosition end = page == ATo.PageIndex && ATo.Position.IsValid() ? ATo.Position : content->EndPosition();
    if (!start.IsValid() || !end.IsValid() || !(start < end)) continue;
    ranges.push_back({page, start, end, false});
  }
  return ranges;
}

TkwPDFImage* kwImageAt(const TkwPDFRecognizedContent& AContent, TkwPointF APoint) {
  for (const TkwPDFImageRef& image : AContent.Images())
    if (image->Bounds().Contains(APoint)) return image.get();
  return nullptr;
}

int TkwPDFViewerClickController::Click(int64_t ATime, int AButton, TkwPointF APoint, int64_t ADoubleClickTime) {
  if (ATime - FLastClickTime > ADoubleClickTime) FClickCount = 0;
  FClickCount = AButton == FLastButton ? FClickCount + 1 : 1;
  if (std::fabs(APoint.X - FLastClickPoint.X) > 4 || std::fabs(APoint.Y - FLastClickPoint.Y) > 4 || FClickCount > 4)
    FClickCount = 1;
  FLastClickTime = ATime;
  FLastButton = AButton;
  FLastClickPoint = APoint;
  return FClickCount;
}

}  // namespace kw
