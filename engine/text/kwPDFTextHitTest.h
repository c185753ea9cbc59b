#pragma once
// What lies under a point of a page, for the viewer's mouse: the line, the
// character boundary, the word, the line's range, an image; the text ranges
// between two points of a drag; and the counting of quick clicks.
#include <cstdint>
#include <optional>

#include "engine/model/kwPDFPageTreeObject.h"
#include "engine/text/kwPDFRecognizedObject.h"

namespace kw {

// Points are page space relative to the crop box's lower-left corner;
// AExpansion is the tolerance around text (horizontal X, vertical Y).
TkwPDFTextLine* kwFindLine(const TkwPDFRecognizedContent& AContent, TkwPointF APoint, TkwPointF AExpansion);
TkwPDFPageTextPosition kwFindTextPosition(const TkwPDFRecognizedContent& AContent, TkwPointF APoint,
                                          TkwPointF AExpansion);
// The word under the point.
std::optional<TkwPDFPageTextRange> kwWordRangeAt(int APageIndex, const TkwPDFRecognizedContent& AContent,
                                                 TkwPointF APoint, TkwPointF AExpansion);
// The line under the point, from its first part's first character to its last part's end.
std::optional<TkwPDFPageTextRange> kwLineRangeAt(int APageIndex, const TkwPDFRecognizedContent& AContent,
                                                 TkwPointF APoint, TkwPointF AExpansion);
TkwPDFPageTextRange kwPageRange(int APageIndex);
// The ranges from one position to another (either order, across pages): a
// drag selection. Pages between them are taken whole.
TkwPDFPageTextRanges kwRangesBetween(TkwPDFPageList& APages, TkwPDFTextPosition AFrom, TkwPDFTextPosition ATo);
// The topmost image under the point, or nullptr.
TkwPDFImage* kwImageAt(const TkwPDFRecognizedContent& AContent, TkwPointF APoint);

// Counts quick clicks: 1 a single click, 2 a word, 3 a line, 4 a page.
class TkwPDFViewerClickController {
public:
  // ATime in milliseconds, APoint in pixels, ADoubleClickTime the system's
  // double-click interval. Returns the new click count.
  int Click(int64_t ATime, int AButton, TkwPointF APoint, int64_t ADoubleClickTime);
  int ClickCount() const { return FClickCount; }

private:
  int64_t FLastClickTime = 0;
  int FClickCount = 0;
  int FLastButton = -1;
  TkwPointF FLastClickPoint;
};

}  // namespace kw
