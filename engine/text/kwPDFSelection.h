#pragma once
// What the user has selected: text ranges (turned into text for copying) or
// one image of a page.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/model/kwPDFPageTreeObject.h"
#include "engine/text/kwPDFRecognizedObject.h"

namespace kw {

class TkwPDFCustomSelection : public TkwPDFReferencedObject {
public:
  // What the selection is: 3 an image, 4 text.
  virtual int HitCode() const = 0;
};
using TkwPDFCustomSelectionRef = TkwPDFRef<TkwPDFCustomSelection>;

// Text ranges to paint.
class TkwPDFTextHighlight : public TkwPDFCustomSelection {
public:
  explicit TkwPDFTextHighlight(TkwPDFPageTextRanges ARanges) : FRanges(std::move(ARanges)) {}
  int HitCode() const override { return 4; }
  const TkwPDFPageTextRanges& Ranges() const { return FRanges; }
  // The pages that have a range, ascending.
  std::vector<int> Pages() const;
  // The rectangles to paint on one page, given its recognized content: one
  // per word part, cut to the characters inside the ranges.
  std::vector<TkwPDFOrientedRect> PageRects(const TkwPDFRecognizedContent& AContent, int APageIndex) const;

protected:
  TkwPDFPageTextRanges FRanges;
};

class TkwPDFTextSelection : public TkwPDFTextHighlight {
public:
  using TkwPDFTextHighlight::TkwPDFTextHighlight;
  // The selected text, pages and lines separated by CR LF; computed once. A
  // range whose page or words no longer exist gives nothing.
  std::u16string Text(TkwPDFPageList& APages) const;

private:
  mutable std::mutex FLock;
  mutable std::u16string FText;
  mutable bool FConverted = false;
};
using TkwPDFTextSelectionRef = TkwPDFRef<TkwPDFTextSelection>;

class TkwPDFImageSelection : public TkwPDFCustomSelection {
public:
  TkwPDFImageSelection(int APageIndex, TkwPDFImage* AImage) : FPageIndex(APageIndex), FImage(AImage) {}
  int HitCode() const override { return 3; }
  int PageIndex() const { return FPageIndex; }
  TkwPDFImage* Image() const { return FImage.get(); }
  // The image's rectangle cut to the page (page space relative to the crop box).
  TkwPDFRectangle Bounds(TkwPointF APageSize) const;
  // The frame's colour, 0xAARRGGBB.
  uint32_t FrameColor = 0xFF3399FF;

private:
  int FPageIndex;
  TkwPDFImageRef FImage;
};

// Every page of the document as one text selection.
TkwPDFTextSelectionRef kwSelectAll(const TkwPDFPageList& APages);

}  // namespace kw
