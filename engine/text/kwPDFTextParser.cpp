#include "engine/text/kwPDFTextParser.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <unordered_map>

#include "engine/fonts/kwPDFCustomFont.h"
#include "engine/text/kwPDFTextReadingOrder.h"

namespace kw {
namespace {

using TUtils = TkwPDFBaseTextUtils;

bool IsFinitePoint(TkwPointF P) { return std::isfinite(P.X) && std::isfinite(P.Y); }

// Ligatures read as their letters wherever text leaves recognition; control
// characters a font maps glyphs to (form feeds, line breaks) are no text: in
// copied text they would break lines and pages where the page has none.
std::u16string ExpandLigatures(const std::u16string& AText) {
  static const char16_t* const kLigatures[] = {u"ff", u"fi", u"fl", u"ffi", u"ffl", u"st", u"st"};
  std::u16string out;
  for (char16_t c : AText) {
    if ((c < 0x20 && c != u'\t') || c == 0x7F) continue;
    if (c >= 0xFB00 && c <= 0xFB06)
      out += kLigatures[c - 0xFB00];
    else
      out.push_back(c);
  }
  return out;
}

}  // namespace

// ---- walking the characters ----

class TkwPDFTextParserState {
public:
  explicit TkwPDFTextParserState(const std::vector<TkwPDFTextBlock>& ABlocks) : FBlocks(ABlocks) {}

  bool MoveNext() {
    FPrevious = FCurrent;
    FHasPrevious = FHasCurrent;
    FPreviousIsRTL = FCurrentIsRTL;
    if (!FHasCurrent) {
      FHasCurrent = Seek(0, 0);
    } else if (!Seek(FCurrent.Block, FCurrent.Char + 1)) {
      FHasCurrent = false;
    }
    FIsFinished = !FHasCurrent;
    Compute();
    return FHasCurrent;
  }

  bool IsFinished() const { return FIsFinished; }
  bool IsLineStart() const { return FIsLineStart; }
  bool IsSpace() const { return FIsSpace; }
  bool IsSeparator() const { return FIsSeparator; }
  bool IsCJKWord() const { return FIsCJKWord; }
  bool IsWrap() const { return FIsWrap; }
  const TkwPDFTextBlock& CurrentBlock() const { return FBlocks[FCurrent.Block]; }
  const TkwPDFTextCharacter& CurrentCharacter() const { return CurrentBlock().FCharacters[FCurrent.Char]; }
  TkwPointF CurrentLocation() const { return CurrentBlock().FCharLocations[FCurrent.Char]; }
  float CurrentWidth() const { return CurrentBlock().FCharWidths[FCurrent.Char]; }
  void SetWordBoundaries(TkwPointF ALeft, TkwPointF ARight) {
    FCurrentWordLeftBoundary = ALeft;
    FCurrentWordRightBoundary = ARight;
  }

private:
  struct TPlace {
    size_t Block = 0, Char = 0;
  };

  bool Seek(size_t ABlock, size_t AChar) {
    for (; ABlock < FBlocks.size(); ++ABlock, AChar = 0)
      if (AChar < FBlocks[ABlock].FCharacters.size()) {
        FCurrent = {ABlock, AChar};
        return true;
      }
    return false;
  }

  const TkwPDFTextBlock& Block(TPlace P) const { return FBlocks[P.Block]; }
  const TkwPDFTextCharacter& Character(TPlace P) const { return FBlocks[P.Block].FCharacters[P.Char]; }

  void Compute() {
    FIsRTL = FIsCJKWord = FIsLineStart = FIsSpace = FIsSeparator = FIsWrap = false;
    if (!FHasCurrent) return;
    const TkwPDFTextCharacter& current = Character(FCurrent);
    FIsCJKWord = TUtils::HasCJKMarker(current.Text);
    FCurrentIsRTL = TUtils::HasRTLMarker(current.Text);  // kept for the next character
    if (!FHasPrevious) return;
    const TkwPDFTextCharacter& previous = Character(FPrevious);
    FIsRTL = FCurrentIsRTL || FPreviousIsRTL;
    const TkwPDFTextBlock& pb = Block(FPrevious);
    const TkwPDFTextBlock& cb = Block(FCurrent);
    if (FPrevious.Block != FCurrent.Block)
      FIsLineStart = std::fabs(pb.FAngle - cb.FAngle) > 1e-3f || IsNewLine(pb, cb);
    FIsSpace = FIsLineStart || TUtils::IsWhiteSpace(current.Text) || IsWordGap();
    FIsSeparator = !previous.Text.empty() && TUtils::IsSeparator(previous.Text.front());
    if (FIsLineStart && !pb.FCharacters.empty()) {
      const std::u16string& last = pb.FCharacters.back().Text;
      float py = TUtils::RotatePoint(pb.FLocation, -pb.FAngle).Y;
      float cy = TUtils::RotatePoint(cb.FLocation, -cb.FAngle).Y;
      FIsWrap = !last.empty() && TUtils::IsWrapSymbol(last.back()) && py >= cy;
    }
  }

  // A superscript or subscript beside the line rather than a new line.
  bool IsRaisedOrLowered(const TkwPDFTextBlock& A, const TkwPDFTextBlock& B) const {
    if (!(A.FFontHeight < B.FFontHeight / 1.3f || B.FFontHeight < A.FFontHeight / 1.3f)) return false;
    const TkwPDFOrientedRect& ra = Character(FPrevious).Bounds;
    const TkwPDFOrientedRect& rb = Character(FCurrent).Bounds;
    float topA = TUtils::RotatePoint({ra.Left, ra.Top}, -A.FAngle).Y;
    float topB = TUtils::RotatePoint({rb.Left, rb.Top}, -B.FAngle).Y;
    float overlap = std::min(topA, topB) - std::max(topA - A.FFontHeight, topB - B.FFontHeight);
    return overlap >= 0.35f * std::min(A.FFontHeight, B.FFontHeight);
  }

  bool IsNewLine(const TkwPDFTextBlock& A, const TkwPDFTextBlock& B) const {
    float ya = TUtils::RotatePoint(A.FLocation, -A.FAngle).Y;
    float yb = TUtils::RotatePoint(B.FLocation, -B.FAngle).Y;
    return std::fabs(ya - yb) > (1 - 0.7f) * std::min(A.FFontHeight, B.FFontHeight) && !IsRaisedOrLowered(A, B);
  }

  bool IsWordGap() const {
    const TkwPDFTextBlock& pb = Block(FPrevious);
    float previousWidth = pb.FCharWidths[FPrevious.Char];
    float currentWidth = CurrentWidth();
    float threshold = 0.3f * (currentWidth + previousWidth) / 2;
    if (!FIsRTL) {
      // Along the previous block's direction: x of the block's frame.
      TkwPointF from = pb.FCharLocations[FPrevious.Char], to = CurrentLocation();
      float d = (to.X - from.X) * pb.FTurnCos - (to.Y - from.Y) * pb.FTurnSin - previousWidth;
      bool gap = d < -0.1f ? std::fabs(d) > previousWidth + threshold : d > threshold;
      if (gap && pb.FCharacterSpacing != 0) gap = std::fabs(d / pb.FCharacterSpacing) > 1.3f;
      return gap;
    }
    const TkwPDFTextBlock& cb = CurrentBlock();
    TkwPointF origin = cb.Turn(CurrentLocation());
    float left = origin.X, right = origin.X + currentWidth;
    return FCurrentWordLeftBoundary.X - right > threshold || left - FCurrentWordRightBoundary.X > threshold;
  }

  const std::vector<TkwPDFTextBlock>& FBlocks;
  TPlace FCurrent, FPrevious;
  bool FHasCurrent = false, FHasPrevious = false, FIsFinished = false;
  bool FCurrentIsRTL = false, FPreviousIsRTL = false;  // the characters hold right-to-left text
  bool FIsRTL = false, FIsCJKWord = false, FIsLineStart = false, FIsSpace = false, FIsSeparator = false,
       FIsWrap = false;
  TkwPointF FCurrentWordLeftBoundary, FCurrentWordRightBoundary;
};

// ---- words and lines ----

// Builds the words of the page one after the other and gathers them into lines.
class TkwPDFPageTextLineBuilder {
public:
  TkwPDFPageTextLineBuilder(TkwPDFTextParserState& AState, TkwPointF APageSize, TkwPDFRecognizedContent& AContent,
                            std::vector<TkwPDFTextWordRef>& AWords)
      : FState(AState), FPageSize(APageSize), FContent(AContent), FAllWords(AWords) {}

  void Populate() {
    FState.MoveNext();
    while (true) {
      if (!FState.IsFinished()) {
        float left = 0;
        TkwPDFTextWordRef word = BuildWord(left);
        if (word && !IsDuplicate(*word)) {
          FLineWords.push_back(word);
          FLineXOffset = std::max(FLineXOffset, left);
          if (word->FWordPartList.size() > 1) BreakWrappedWord(*word);
        }
      }
      if (FState.IsLineStart() || FState.IsFinished()) {
        if (!FLineWords.empty() || !FLineParts.empty())
          StoreLine();
        else
          FLineXOffset = kLineStartOffset;
        if (FState.IsFinished()) break;
      }
    }
    StoreOrderedLines();
  }

private:
  // The smallest positive single: a line's X offset before any word.
  static constexpr float kLineStartOffset = std::numeric_limits<float>::min();
  // A word compared with at most this many earlier ones of the same text and place.
  static constexpr size_t kMaxDuplicateCandidates = 16;
  // The farthest a copy of a word may lie from it, in points.
  static constexpr float kMaxDuplicateOffset = 4;

  // ---- one word part ----
  void ResetPart() {
    FCharacters.clear();
    FWordMinX = FWordMaxX = FWordMinY = FWordMaxY = 0;
  }

  void AddCurrentCharacter() {
    const TkwPDFTextCharacter& c = FState.CurrentCharacter();
    if (c.Text == u"?" || c.Text == u" " || c.Text == u"\t") return;
    const TkwPDFTextBlock& block = FState.CurrentBlock();
    float angle = block.FAngle;
    TkwPointF origin = block.Turn(FState.CurrentLocation());
    TkwPointF blockOrigin = block.Turn(block.FLocation);
    float bottom = blockOrigin.Y + block.FFontDescent, top = bottom + block.FFontHeight;
    float width = FState.CurrentWidth();
    if (!std::isfinite(width) || !IsFinitePoint(origin) || !std::isfinite(top)) return;
    // A glyph of no width still carries its text (marks and conjunct parts of
    // complex scripts, fonts with incomplete widths); one of no height does not.
    if (width == 0 && c.Text.empty()) return;
    TkwPDFRectangle box = c.Bounds.BoundingBox();
    if (!(box.FRight >= box.FLeft && box.FTop > box.FBottom)) return;
    if (box.FRight < 0 || box.FLeft > FPageSize.X || box.FTop < 0 || box.FBottom > FPageSize.Y) return;
    float right = origin.X + width, left = origin.X;
    if (width < 0) std::swap(left, right);
    if (FCharacters.empty()) {
      FWordMinX = left;
      FWordMaxX = right;
      FWordMinY = bottom;
      FWordMaxY = top;
      FWordAngle = angle;
    } else {
      FWordMinX = std::min(FWordMinX, left);
      FWordMaxX = std::max(FWordMaxX, right);
      FWordMinY = std::min(FWordMinY, bottom);
      FWordMaxY = std::max(FWordMaxY, top);
    }
    FCharacters.push_back(c);
    FState.SetWordBoundaries({FWordMinX, FWordMaxY}, {FWordMaxX, FWordMaxY});
  }

  TkwPDFOrientedRect PartBounds() const {
    TkwPointF corner = TUtils::RotatePoint({FWordMinX, FWordMaxY}, FWordAngle);
    return {FWordAngle, FWordMaxY - FWordMinY, corner.X, corner.Y, FWordMaxX - FWordMinX};
  }

  // ALeft: where the word's first part begins in its frame.
  TkwPDFTextWordRef BuildWord(float& ALeft) {
    std::vector<TkwPDFTextWordPartRef> parts;
    int wrapOffset = 0;
    while (true) {
      ResetPart();
      do {
        AddCurrentCharacter();
        FState.MoveNext();
      } while (!(FState.IsSpace() || FState.IsSeparator() || FState.IsFinished() || FState.IsCJKWord()));
      bool hasText = false;
      for (const TkwPDFTextCharacter& c : FCharacters) hasText = hasText || !c.Text.empty();
      if (!hasText) break;
      bool wrapped = FState.IsWrap() && FWordMinX >= FLineXOffset && !FState.IsFinished();
      bool continues = wrapped && FCharacters.size() > 1;
      bool ended = !continues && (FState.IsSpace() || FState.IsFinished());
      int count = static_cast<int>(FCharacters.size());
      // The characters move into a list of their own size; FCharacters keeps
      // its room for the next part.
      TkwPDFTextCharacters characters(std::make_move_iterator(FCharacters.begin()),
                                      std::make_move_iterator(FCharacters.end()));
      parts.push_back(new TkwPDFTextWordPart(PartBounds(), std::move(characters), ended, wrapOffset));
      if (parts.size() == 1) ALeft = FWordMinX;
      if (!continues) break;
      wrapOffset += count;
    }
    if (parts.empty()) return nullptr;
    if (!parts.back()->FWordEnded && parts.size() > 1) parts.back()->FWordEnded = true;
    return new TkwPDFTextWord(std::move(parts));
  }

  // ---- lines ----
  // Same text character by character (the words have the same parts and character counts).
  static bool SameCharacters(const TkwPDFTextWord& A, const TkwPDFTextWord& B) {
    for (size_t i = 0; i < A.FWordPartList.size(); ++i) {
      const TkwPDFTextCharacters& a = A.FWordPartList[i]->Characters();
      const TkwPDFTextCharacters& b = B.FWordPartList[i]->Characters();
      if (a.size() != b.size()) return false;
      for (size_t k = 0; k < a.size(); ++k)
        if (a[k].Text != b[k].Text) return false;
    }
    return true;
  }

  // A word drawn again over itself (fake bold, a shadow, an outline drawn as
  // copies around the text, text drawn twice) counts once, wherever on the
  // page the copy was drawn: words are looked up by a hash of their
  // characters' text and the cell of their first part's corner; the
  // neighbouring cells are searched too, so that copies as far apart as
  // SameWord allows meet. Equal hashes are then compared in full.
  bool IsDuplicate(TkwPDFTextWord& AWord) {
    uint64_t text = 1469598103934665603ull;
    for (const TkwPDFTextWordPartRef& part : AWord.FWordPartList)
      for (const TkwPDFTextCharacter& c : part->Characters()) {
        for (char16_t u : c.Text) text = (text ^ u) * 1099511628211ull;
        text = (text ^ 0xFFFFu) * 1099511628211ull;  // the boundary between characters counts
      }
    const TkwPDFOrientedRect& first = AWord.FWordPartList.front()->Bounds();
    constexpr float kCell = kMaxDuplicateOffset, kLimit = 1e8f;
    if (!(std::fabs(first.Left) < kLimit && std::fabs(first.Top) < kLimit)) return false;
    auto cellX = static_cast<int64_t>(std::floor(first.Left / kCell));
    auto cellY = static_cast<int64_t>(std::floor(first.Top / kCell));
    auto key = [text](int64_t X, int64_t Y) {
      return (text ^ (static_cast<uint64_t>(X) * 0x9E3779B97F4A7C15ull)) * 1099511628211ull ^
             static_cast<uint64_t>(Y) * 0xC2B2AE3D27D4EB4Full;
    };
    for (int64_t dx = -1; dx <= 1; ++dx)
      for (int64_t dy = -1; dy <= 1; ++dy) {
        auto [it, end] = FWordsByTextAndPlace.equal_range(key(cellX + dx, cellY + dy));
        for (size_t checked = 0; it != end && checked < kMaxDuplicateCandidates; ++it, ++checked)
          if (SameWord(*it->second, AWord)) return true;
      }
    FWordsByTextAndPlace.emplace(key(cellX, cellY), &AWord);
    return false;
  }

  // Same parts of the same size at nearly the same places with the same
  // text, so that they overlap themselves: moved along the text by up to 0.4
  // of their height and half their width, across it by up to 0.2 of their
  // height (a point at least, kMaxDuplicateOffset at most). Dots of a leader
  // row stand further apart; tick labels drawn two points above each other
  // are two labels.
  static bool SameWord(const TkwPDFTextWord& A, const TkwPDFTextWord& B) {
    if (A.FWordPartList.size() != B.FWordPartList.size() || A.CharacterCount() != B.CharacterCount()) return false;
    for (size_t i = 0; i < A.FWordPartList.size(); ++i) {
      const TkwPDFOrientedRect& a = A.FWordPartList[i]->Bounds();
      const TkwPDFOrientedRect& b = B.FWordPartList[i]->Bounds();
      if (!(std::fabs(a.Width - b.Width) <= 1 && std::fabs(a.Height - b.Height) <= 1)) return false;
      float h = std::fabs(a.Height), w = std::fabs(a.Width);
      float along = std::max(std::min({0.4f * h, 0.5f * w, kMaxDuplicateOffset}), 1.0f);
      float across = std::max(std::min(0.2f * h, kMaxDuplicateOffset), 1.0f);
      TkwPointF d = TUtils::RotatePoint({b.Left - a.Left, b.Top - a.Top}, -a.Angle);
      if (!(std::fabs(d.X) <= along && std::fabs(d.Y) <= across)) return false;
    }
    return SameCharacters(A, B);
  }

  // Keeps the line being built; lines are numbered and stored once the page
  // is done and they are in reading order.
  void StoreLine() {
    TkwPDFTextLineItems items;
    items.reserve(FLineParts.size() + FLineWords.size());
    for (TkwPDFTextWordPartRef& part : FLineParts) items.push_back({std::move(part), nullptr});
    for (TkwPDFTextWordRef& word : FLineWords) items.push_back({word->FWordPartList.front(), std::move(word)});
    FRawLines.push_back(std::move(items));
    FLineWords.clear();
    FLineParts.clear();
    FLineXOffset = kLineStartOffset;
  }

  // Numbers the words line by line in reading order (a word belongs to the
  // line where it begins) and stores the lines.
  void StoreOrderedLines() {
    for (TkwPDFTextLineItems& items : kwOrderTextLines(std::move(FRawLines))) {
      std::vector<TkwPDFTextWordRef> words;
      std::vector<TkwPDFTextWordPartRef> parts;
      parts.reserve(items.size());
      for (TkwPDFTextLineItem& item : items) {
        if (TkwPDFTextWordRef& word = item.Word) {
          word->FIndex = FWordIndex;
          for (TkwPDFTextWordPartRef& part : word->FWordPartList) part->FWordIndex = FWordIndex;
          ++FWordIndex;
          FAllWords.push_back(word);
          words.push_back(std::move(word));
        }
        if (!parts.empty()) JoinIdeographs(*parts.back(), *item.Part);
        parts.push_back(std::move(item.Part));
      }
      FContent.FTextLines.Add(new TkwPDFTextLine(std::move(words), std::move(parts)));
    }
    FRawLines.clear();
  }

  // Ideographs are not spaced apart in text: a one-part word of them that
  // ended at a line start (another row's text was drawn in between, as ruby
  // is) runs on into the next part when that follows right after it.
  static void JoinIdeographs(TkwPDFTextWordPart& APrevious, const TkwPDFTextWordPart& ANext) {
    if (!APrevious.FWordEnded || APrevious.FWrapOffset != 0 || APrevious.FCharacters.empty() ||
        ANext.Characters().empty())
      return;
    const TkwPDFOrientedRect &a = APrevious.Bounds(), &b = ANext.Bounds();
    if (std::fabs(a.Angle - b.Angle) > 1e-3f) return;
    if (!TUtils::HasCJKMarker(APrevious.FCharacters.back().Text) || !TUtils::HasCJKMarker(ANext.Characters().front().Text))
      return;
    float c = std::cos(-a.Angle), s = std::sin(-a.Angle);
    float end = a.Left * c - a.Top * s + a.Width, start = b.Left * c - b.Top * s;
    float limit = 0.3f * std::max(a.Height, b.Height);
    if (start - end < limit && start - end > -limit) APrevious.FWordEnded = false;
  }

  // A word over several lines closes the current line; its middle parts are
  // lines of their own and its last part begins the next line.
  void BreakWrappedWord(TkwPDFTextWord& AWord) {
    StoreLine();
    const std::vector<TkwPDFTextWordPartRef>& parts = AWord.FWordPartList;
    for (size_t i = 1; i + 1 < parts.size(); ++i) FRawLines.push_back({{parts[i], nullptr}});
    FLineParts.push_back(parts.back());
    FLineXOffset = kLineStartOffset;
  }

  TkwPDFTextParserState& FState;
  TkwPointF FPageSize;
  TkwPDFRecognizedContent& FContent;
  std::vector<TkwPDFTextWordRef>& FAllWords;
  TkwPDFTextCharacters FCharacters;
  float FWordMinX = 0, FWordMaxX = 0, FWordMinY = 0, FWordMaxY = 0, FWordAngle = 0;
  std::vector<TkwPDFTextWordRef> FLineWords;
  std::vector<TkwPDFTextWordPartRef> FLineParts;
  // The page's words so far by text and place (see IsDuplicate); they stay
  // alive in the lines being built.
  std::unordered_multimap<uint64_t, TkwPDFTextWord*> FWordsByTextAndPlace;
  std::vector<TkwPDFTextLineItems> FRawLines;
  int FWordIndex = 1;
  float FLineXOffset = kLineStartOffset;
};

// ---- TkwPDFTextParser ----

TkwPDFTextParser::TkwPDFTextParser(TkwPointF APageSize, TkwPDFRecognizedContent& AContent)
    : FPageSize(APageSize), FContent(AContent) {}

const TkwPDFFontData& TkwPDFTextParser::GetFontData(TkwPDFObject* AFont) {
  auto it = FFontDataStorage.find(AFont);
  if (it != FFontDataStorage.end()) return it->second;
  TkwPDFFontData data;
  double ascent = 0.8, descent = -0.2;
  if (auto* font = dynamic_cast<TkwPDFCustomFont*>(AFont)) {
    const TkwPDFFontMetricsMetadata& m = font->Metrics();
    double em = m.FEmSize > 0 && std::isfinite(m.FEmSize) ? m.FEmSize : 1000;
    double a = m.FAscent / em, d = m.FDescent / em;
    // Figures that make no sensible line box are replaced by common ones.
    if (std::isfinite(a) && std::isfinite(d) && a - d > 0.3 && a - d < 3 && a > 0) {
      ascent = a;
      descent = std::min(d, 0.0);
    }
  }
  data.FAscent = ascent;
  data.FDescent = descent;
  data.FHeight = ascent - descent;
  return FFontDataStorage.emplace(AFont, data).first->second;
}

bool TkwPDFTextParser::AddBlock(const TkwPDFStringData& AString, const TkwPDFTextState& AState,
                                const TkwPDFTransformationMatrix& AMatrix) {
  size_t n = AString.Characters.size();
  if (n == 0 || AString.Advances.size() != n || AString.Widths.size() != n) return true;
  if (FCharacterCount + n > kMaxCharacters) return false;
  if (AString.Vertical) {
    if (!AddVerticalBlock(AString, AState, AMatrix)) return true;
    FCharacterCount += n;
    return true;
  }
  const TkwPDFFontData& font = GetFontData(AState.FFont.get());
  TkwPointF direction{AMatrix.A(), AMatrix.B()};
  float sx = std::hypot(direction.X, direction.Y);
  if (!(sx > 0) || !std::isfinite(sx)) return true;
  double determinant = AMatrix.Determinant();
  float sy = static_cast<float>(std::fabs(determinant) / sx);
  if (!std::isfinite(sy)) return true;
  TkwPDFTextBlock block;
  block.SetAngle(std::atan2(direction.Y, direction.X));
  float rise = static_cast<float>(AState.FRise);
  block.FLocation = AMatrix.Transform(TkwPointF{0, rise});
  if (!IsFinitePoint(block.FLocation)) return true;
  double th = AState.FHorizontalScaling / 100.0;
  block.FCharacterSpacing = static_cast<float>(AState.FCharacterSpacing * th * sx);
  float size = static_cast<float>(std::fabs(AState.FFontSize) * sy);
  block.FFontHeight = static_cast<float>(font.FHeight * size);
  block.FFontDescent = static_cast<float>(font.FDescent * size);
  // Mirrored text (negative determinant) hangs below its baseline.
  bool mirrored = determinant < 0;
  block.FCharLocations.reserve(n);
  block.FCharWidths.reserve(n);
  block.FCharacters.reserve(n);
  double x = 0;
  for (size_t i = 0; i < n; ++i) {
    const TkwPDFShownCharacter& shown = AString.Characters[i];
    TkwPointF origin = AMatrix.Transform(TkwPointF{static_cast<float>(x), rise});
    float width = static_cast<float>(AString.Widths[i] * th * sx);
    x += AString.Advances[i];
    TkwPDFTextCharacter c;
    c.FontSize = size;
    // A code the font gives no text for stays without text: its bytes read
    // as UTF-16 (composite fonts of the Identity ordering) are glyph numbers,
    // not characters, and would put stray letters into copied text.
    c.Text = ExpandLigatures(shown.Text);
    TkwPointF turned = block.Turn(origin);
    float top = mirrored ? turned.Y - block.FFontDescent : turned.Y + block.FFontHeight + block.FFontDescent;
    TkwPointF corner = TUtils::RotatePoint({turned.X, top}, block.FAngle);
    c.Bounds = {block.FAngle, block.FFontHeight, corner.X, corner.Y, width};
    block.FCharLocations.push_back(origin);
    block.FCharWidths.push_back(width);
    block.FCharacters.push_back(std::move(c));
  }
  FCharacterCount += n;
  FBlocks.push_back(std::move(block));
  return true;
}

// Vertical writing reads down a column: the block's direction is text
// space's -y, its characters' boxes are the em squares that begin at each
// pen position and run one advance down, and the column is one em wide,
// centred on the pen (glyph origins placed by their position vectors sit
// inside it). In the block's frame the column's right edge is the top.
bool TkwPDFTextParser::AddVerticalBlock(const TkwPDFStringData& AString, const TkwPDFTextState& AState,
                                        const TkwPDFTransformationMatrix& AMatrix) {
  size_t n = AString.Characters.size();
  TkwPointF down{-AMatrix.C(), -AMatrix.D()};
  float sv = std::hypot(down.X, down.Y);
  if (!(sv > 0) || !std::isfinite(sv)) return false;
  double determinant = AMatrix.Determinant();
  float sh = static_cast<float>(std::fabs(determinant) / sv);
  if (!std::isfinite(sh) || !(sh > 0)) return false;
  double th = AState.FHorizontalScaling / 100.0;
  float em = static_cast<float>(std::fabs(AState.FFontSize));
  float half = static_cast<float>(em * th / 2);
  TkwPDFTextBlock block;
  block.SetAngle(std::atan2(down.Y, down.X));
  block.FLocation = AMatrix.Transform(TkwPointF{-half, 0});
  if (!IsFinitePoint(block.FLocation)) return false;
  block.FCharacterSpacing = static_cast<float>(AState.FCharacterSpacing * sv);
  block.FFontHeight = 2 * half * sh;
  block.FFontDescent = 0;
  block.FCharLocations.reserve(n);
  block.FCharWidths.reserve(n);
  block.FCharacters.reserve(n);
  double pen = 0;
  for (size_t i = 0; i < n; ++i) {
    const TkwPDFShownCharacter& shown = AString.Characters[i];
    float y = static_cast<float>(pen);
    // The glyph's extent down the column: its advance without the TJ
    // adjustment and spacing, or one em when the font gives none.
    double advance = std::fabs(shown.VerticalAdvance * em / 1000.0);
    if (!(advance > 0) || !std::isfinite(advance)) advance = em;
    float length = static_cast<float>(advance * sv);
    pen += AString.Advances[i];
    TkwPDFTextCharacter c;
    c.FontSize = em * sh;
    c.Text = ExpandLigatures(shown.Text);
    TkwPointF start = AMatrix.Transform(TkwPointF{-half, y});
    TkwPointF corner = AMatrix.Transform(TkwPointF{half, y});
    c.Bounds = {block.FAngle, block.FFontHeight, corner.X, corner.Y, length};
    block.FCharLocations.push_back(start);
    block.FCharWidths.push_back(length);
    block.FCharacters.push_back(std::move(c));
  }
  FBlocks.push_back(std::move(block));
  return true;
}

void TkwPDFTextParser::Parse() {
  TkwPDFTextParserState state(FBlocks);
  TkwPDFPageTextLineBuilder builder(state, FPageSize, FContent, FContent.FWords);
  builder.Populate();
  FBlocks.clear();
}

}  // namespace kw
