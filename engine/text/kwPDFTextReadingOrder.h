#pragma once
// Reading order of a page's lines. Lines come from the words in the order
// the page draws them; text set in columns is often drawn row by row across
// the columns, or with headers and footers out of place. The lines are cut
// into pieces at wide gaps and the pieces ordered by cutting the page along
// its empty bands: across first (top to bottom), then, where a gutter runs
// the whole height of a band, down into columns (left to right). Pieces that
// no cut separates keep the order in which they were drawn.
#include <vector>

#include "engine/text/kwPDFRecognizedObject.h"

namespace kw {

// One word part on a line; Word is set when the part begins its word.
struct TkwPDFTextLineItem {
  TkwPDFTextWordPartRef Part;
  TkwPDFTextWordRef Word;
};
using TkwPDFTextLineItems = std::vector<TkwPDFTextLineItem>;

// The lines in reading order. Lines are grouped by direction (each group in
// its own turned frame, groups in the order they first appear); a line is
// split only where its pieces end up in different columns, and pieces of one
// line that stay next to each other are joined again.
std::vector<TkwPDFTextLineItems> kwOrderTextLines(std::vector<TkwPDFTextLineItems> ALines);

}  // namespace kw
