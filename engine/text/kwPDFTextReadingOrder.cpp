#include "engine/text/kwPDFTextReadingOrder.h"

#include <algorithm>
#include <cmath>

#include "engine/text/kwPDFText.h"

namespace kw {
namespace {

// A gap this many line heights wide ends a piece of a line and may be a gutter.
constexpr float kColumnGap = 0.8f;
// An empty band this many line heights high separates blocks of rows.
constexpr float kRowGap = 0.5f;
// A column holds at least two rows and is at least this many line heights
// wide; narrower runs (list marks, numbers beside a table of contents) stay
// with their rows.
constexpr float kMinColumnWidth = 3;
// Text lower than this many line heights is small text beside a row.
constexpr float kSmallText = 0.7f;
// Cuts deeper than this leave the pieces in drawing order.
constexpr int kMaxDepth = 32;

struct TPiece {
  size_t Line = 0;   // the line it was cut from
  size_t Order = 0;  // drawing order over all pieces
  float MinX = 0, MaxX = 0, MinY = 0, MaxY = 0, Height = 0;  // in its group's turned frame
  // Right-to-left letters less left-to-right ones: which way its columns run.
  int Direction = 0;
  TkwPDFTextLineItems Items;
};

struct TExtent {
  float MinX, MaxX, MinY, MaxY;
};

// ACos, ASin: of minus the frame's angle.
TExtent ExtentOf(const TkwPDFOrientedRect& ARect, float ACos, float ASin) {
  TkwPointF c{ARect.Left * ACos - ARect.Top * ASin, ARect.Left * ASin + ARect.Top * ACos};
  float w = std::max(ARect.Width, 0.0f), h = std::max(ARect.Height, 0.0f);
  return {c.X, c.X + w, c.Y - h, c.Y};
}

bool IsUsable(const TExtent& E) {
  return std::isfinite(E.MinX) && std::isfinite(E.MaxX) && std::isfinite(E.MinY) && std::isfinite(E.MaxY);
}

float MedianHeight(const std::vector<TPiece*>& APieces) {
  std::vector<float> heights;
  heights.reserve(APieces.size());
  for (const TPiece* p : APieces) heights.push_back(p->Height);
  std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
  return heights[heights.size() / 2];
}

using TOutLine = std::vector<TPiece*>;

bool SameRow(const TPiece& A, const TPiece& B) {
  float tolerance = 0.25f * std::max(A.Height, B.Height);
  return std::fabs(A.MinY - B.MinY) <= tolerance && std::fabs(A.MaxY - B.MaxY) <= tolerance;
}

// A block that no cut divides: pieces in drawing order, except that small
// text set beside its row (ruby, interlinear glosses) drawn piece by piece
// between the words it annotates is gathered into rows of its own, and
// pieces of one row that follow each other become one line again.
void EmitInDrawingOrder(std::vector<TPiece*> APieces, float AHeight, std::vector<TOutLine>& AOut) {
  std::sort(APieces.begin(), APieces.end(), [](const TPiece* a, const TPiece* b) { return a->Order < b->Order; });
  constexpr size_t kRecentRows = 8;
  std::vector<size_t> smallRows;  // indexes into AOut of rows of small text made here
  TPiece* previous = nullptr;     // the last piece of normal size
  size_t previousLine = 0;        // and its line in AOut
  for (TPiece* p : APieces) {
    if (AHeight > 0 && p->Height < kSmallText * AHeight) {
      size_t found = AOut.size();
      for (size_t i = smallRows.size(); i-- > 0 && smallRows.size() - i <= kRecentRows;)
        if (SameRow(*AOut[smallRows[i]].back(), *p) && p->MinX >= AOut[smallRows[i]].back()->MinX) {
          found = smallRows[i];
          break;
        }
      if (found < AOut.size()) {
        AOut[found].push_back(p);
      } else {
        smallRows.push_back(AOut.size());
        AOut.push_back({p});
      }
      continue;
    }
    // Small rows made in between do not part two pieces of one row.
    bool continues = previous && SameRow(*previous, *p) && p->MinX >= previous->MaxX - 0.5f * p->Height &&
                     p->MinX - previous->MaxX < kColumnGap * p->Height;
    if (continues) {
      AOut[previousLine].push_back(p);
    } else {
      previousLine = AOut.size();
      AOut.push_back({p});
    }
    previous = p;
  }
}

// Columns: runs of pieces separated by gutters that cross the whole set.
std::vector<std::vector<TPiece*>> Columns(std::vector<TPiece*> APieces, float AHeight) {
  std::sort(APieces.begin(), APieces.end(), [](const TPiece* a, const TPiece* b) { return a->MinX < b->MinX; });
  std::vector<std::vector<TPiece*>> columns(1);
  float right = APieces.front()->MaxX;
  for (TPiece* p : APieces) {
    if (!columns.back().empty() && p->MinX - right >= kColumnGap * AHeight) columns.emplace_back();
    columns.back().push_back(p);
    right = columns.back().size() == 1 ? p->MaxX : std::max(right, p->MaxX);
  }
  // A run too narrow or of a single row is no column: it joins its left neighbour.
  auto isColumn = [&](const std::vector<TPiece*>& C) {
    float minX = C.front()->MinX, maxX = C.front()->MaxX, minY = C.front()->MinY, maxY = C.front()->MaxY;
    for (const TPiece* p : C) {
      minX = std::min(minX, p->MinX), maxX = std::max(maxX, p->MaxX);
      minY = std::min(minY, p->MinY), maxY = std::max(maxY, p->MaxY);
    }
    return C.size() >= 2 && maxX - minX >= kMinColumnWidth * AHeight && maxY - minY >= 1.5f * AHeight;
  };
  std::vector<std::vector<TPiece*>> merged;
  for (std::vector<TPiece*>& c : columns) {
    if (!merged.empty() && (!isColumn(c) || !isColumn(merged.back())))
      merged.back().insert(merged.back().end(), c.begin(), c.end());
    else
      merged.push_back(std::move(c));
  }
  return merged;
}

// Bands: runs of pieces separated by empty stripes across the whole set, top first.
std::vector<std::vector<TPiece*>> Bands(std::vector<TPiece*> APieces, float AHeight) {
  std::sort(APieces.begin(), APieces.end(), [](const TPiece* a, const TPiece* b) { return a->MaxY > b->MaxY; });
  std::vector<std::vector<TPiece*>> bands(1);
  float bottom = APieces.front()->MinY;
  for (TPiece* p : APieces) {
    if (!bands.back().empty() && bottom - p->MaxY >= kRowGap * AHeight) bands.emplace_back();
    bands.back().push_back(p);
    bottom = bands.back().size() == 1 ? p->MinY : std::min(bottom, p->MinY);
  }
  return bands;
}

void Cut(std::vector<TPiece*> APieces, int ADepth, std::vector<TOutLine>& AOut) {
  float height = APieces.empty() ? 0 : MedianHeight(APieces);
  if (APieces.size() <= 1 || ADepth >= kMaxDepth || !(height > 0))
    return EmitInDrawingOrder(std::move(APieces), height, AOut);
  std::vector<std::vector<TPiece*>> parts = Columns(APieces, height);
  if (parts.size() >= 2) {
    // Columns of right-to-left text are read from the right.
    int direction = 0;
    for (const TPiece* p : APieces) direction += p->Direction;
    if (direction > 0) std::reverse(parts.begin(), parts.end());
  }
  if (parts.size() < 2) parts = Bands(APieces, height);
  if (parts.size() < 2) return EmitInDrawingOrder(std::move(APieces), height, AOut);
  for (std::vector<TPiece*>& part : parts) Cut(std::move(part), ADepth + 1, AOut);
}

// Cuts one line into pieces at wide gaps (or where it turns back).
void SplitLine(size_t ALine, TkwPDFTextLineItems& AItems, float AAngle, std::vector<TPiece>& APieces) {
  TPiece piece;
  const float turnCos = std::cos(-AAngle), turnSin = std::sin(-AAngle);
  auto flush = [&] {
    if (piece.Items.empty()) return;
    piece.Line = ALine;
    piece.Order = APieces.size();
    APieces.push_back(std::move(piece));
    piece = TPiece();
  };
  for (TkwPDFTextLineItem& item : AItems) {
    TExtent e = ExtentOf(item.Part->Bounds(), turnCos, turnSin);
    if (!IsUsable(e)) e = {0, 0, 0, 0};
    float h = e.MaxY - e.MinY;
    if (!piece.Items.empty()) {
      float limit = kColumnGap * std::max(piece.Height, h);
      if (e.MinX - piece.MaxX >= limit || piece.MinX - e.MaxX >= limit) flush();
    }
    if (piece.Items.empty()) {
      piece.MinX = e.MinX, piece.MaxX = e.MaxX, piece.MinY = e.MinY, piece.MaxY = e.MaxY, piece.Height = h;
    } else {
      piece.MinX = std::min(piece.MinX, e.MinX), piece.MaxX = std::max(piece.MaxX, e.MaxX);
      piece.MinY = std::min(piece.MinY, e.MinY), piece.MaxY = std::max(piece.MaxY, e.MaxY);
      piece.Height = std::max(piece.Height, h);
    }
    for (const TkwPDFTextCharacter& c : item.Part->Characters()) {
      if (c.Text.empty()) continue;
      TkwBiDiCharacterClass bidi = kwGetBiDiClass(c.Text.front());
      piece.Direction += bidi == TkwBiDiCharacterClass::bccRTL ? 1 : bidi == TkwBiDiCharacterClass::bccLTR ? -1 : 0;
    }
    piece.Items.push_back(std::move(item));
  }
  flush();
}

}  // namespace

std::vector<TkwPDFTextLineItems> kwOrderTextLines(std::vector<TkwPDFTextLineItems> ALines) {
  // Directions in the order they first appear; angles within 0.01 rad are one direction.
  std::vector<float> angles;
  std::vector<std::vector<size_t>> groups;
  for (size_t i = 0; i < ALines.size(); ++i) {
    if (ALines[i].empty()) continue;
    float angle = ALines[i].front().Part->Bounds().Angle;
    if (!std::isfinite(angle)) angle = 0;
    size_t g = 0;
    while (g < angles.size() && std::fabs(std::remainder(angles[g] - angle, 2 * M_PI)) > 0.01) ++g;
    if (g == angles.size()) {
      angles.push_back(angle);
      groups.emplace_back();
    }
    groups[g].push_back(i);
  }
  std::vector<TkwPDFTextLineItems> result;
  result.reserve(ALines.size());
  for (size_t g = 0; g < groups.size(); ++g) {
    std::vector<TPiece> pieces;
    for (size_t line : groups[g]) SplitLine(line, ALines[line], angles[g], pieces);
    std::vector<TPiece*> all;
    all.reserve(pieces.size());
    for (TPiece& p : pieces) all.push_back(&p);
    std::vector<TOutLine> ordered;
    Cut(std::move(all), 0, ordered);
    // Pieces of one line that stay neighbours become one line again.
    const TPiece* previous = nullptr;
    for (TOutLine& line : ordered) {
      bool joins = previous && previous->Line == line.front()->Line && previous->Order + 1 == line.front()->Order;
      if (!joins) result.emplace_back();
      for (TPiece* p : line) {
        TkwPDFTextLineItems& items = result.back();
        items.insert(items.end(), std::make_move_iterator(p->Items.begin()), std::make_move_iterator(p->Items.end()));
      }
      previous = line.back();
    }
  }
  return result;
}

}  // namespace kw
