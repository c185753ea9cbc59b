#include "engine/text/kwPDFRecognizedObject.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/base/kwPDFExceptions.h"
#include "engine/render/kwPDFDocumentImage.h"
#include "engine/render/kwPDFImageDataStorage.h"

namespace kw {
namespace {

// Appends a part's characters from AFrom to ATo (indexes into the part).
void AppendCharacters(TkwBiDiStringBuilder& ABuilder, const TkwPDFTextWordPart& APart, int AFrom, int ATo) {
  const TkwPDFTextCharacters& chars = APart.Characters();
  AFrom = std::max(AFrom, 0);
  ATo = std::min<int>(ATo, static_cast<int>(chars.size()));
  for (int i = AFrom; i < ATo; ++i) ABuilder.Append(chars[i].Text);
}

void AppendPart(TkwBiDiStringBuilder& ABuilder, const TkwPDFTextWordPart& APart) {
  AppendCharacters(ABuilder, APart, 0, static_cast<int>(APart.Characters().size()));
  if (APart.WordEnded()) ABuilder.Append(u' ');
}

}  // namespace

TkwPDFDecodedImageRef TkwPDFImage::Bitmap() const {
  std::lock_guard lock(FBitmapLock);
  if (FBitmapTried) return FBitmap;
  FBitmapTried = true;
  auto* image = dynamic_cast<TkwPDFDocumentImage*>(FDocumentImage.get());
  if (!image || image->Width() <= 0 || image->Height() <= 0) return nullptr;
  try {
    TkwPDFImageParameters parameters;
    parameters.Width = image->Width();
    parameters.Height = image->Height();
    parameters.ShouldInterpolate = false;
    FBitmap = TkwPDFImageDataStorage::GetImage(*image, parameters);
  } catch (const EkwPDFError&) {
    FBitmap = nullptr;  // an image that cannot be read has no pixels to give
  }
  return FBitmap;
}

std::u16string TkwPDFTextWordPart::Text() const {
  TkwBiDiStringBuilder builder;
  AppendPart(builder, *this);
  return builder.EndCurrentLineAndGetString();
}

TkwPDFTextCharacters TkwPDFTextWord::Characters() const {
  TkwPDFTextCharacters result;
  for (const TkwPDFTextWordPartRef& part : FWordPartList)
    result.insert(result.end(), part->Characters().begin(), part->Characters().end());
  return result;
}

int TkwPDFTextWord::CharacterCount() const {
  int n = 0;
  for (const TkwPDFTextWordPartRef& part : FWordPartList) n += static_cast<int>(part->Characters().size());
  return n;
}

std::vector<TkwPDFOrientedRect> TkwPDFTextWord::BoundsList() const {
  std::vector<TkwPDFOrientedRect> result;
  for (const TkwPDFTextWordPartRef& part : FWordPartList) result.push_back(part->Bounds());
  return result;
}

std::u16string TkwPDFTextWord::Text() const {
  std::u16string text;
  for (const TkwPDFTextWordPartRef& part : FWordPartList)
    for (const TkwPDFTextCharacter& c : part->Characters()) text += c.Text.empty() ? u" " : c.Text;
  return text;
}

TkwPDFTextLine::TkwPDFTextLine(std::vector<TkwPDFTextWordRef> AWords, std::vector<TkwPDFTextWordPartRef> AParts)
    : FWordList(std::move(AWords)), FWordPartList(std::move(AParts)) {
  if (FWordPartList.empty()) return;
  // The union is taken in the frame of the first part's direction.
  float angle = FWordPartList.front()->Bounds().Angle;
  float minX = std::numeric_limits<float>::max(), minY = minX, maxX = -minX, maxY = -minX;
  // The corners of each part turned into that frame; a part of the same
  // direction is an upright box there (no list of corners, no sine per part).
  for (const TkwPDFTextWordPartRef& part : FWordPartList) {
    const TkwPDFOrientedRect& b = part->Bounds();
    if (b.Angle == angle) {
      TkwPointF q = TkwPDFBaseTextUtils::RotatePoint({b.Left, b.Top}, -angle);
      minX = std::min({minX, q.X, q.X + b.Width});
      maxX = std::max({maxX, q.X, q.X + b.Width});
      minY = std::min({minY, q.Y, q.Y - b.Height});
      maxY = std::max({maxY, q.Y, q.Y - b.Height});
      continue;
    }
    for (TkwPointF p : b.Corners()) {
      TkwPointF q = TkwPDFBaseTextUtils::RotatePoint(p, -angle);
      minX = std::min(minX, q.X);
      maxX = std::max(maxX, q.X);
      minY = std::min(minY, q.Y);
      maxY = std::max(maxY, q.Y);
    }
  }
  TkwPointF corner = TkwPDFBaseTextUtils::RotatePoint({minX, maxY}, angle);
  FBounds = {angle, maxY - minY, corner.X, corner.Y, maxX - minX};
}

std::u16string TkwPDFTextLine::Text() const { return TkwPDFRecognizedTextUtils::ConvertToString(*this); }

// ---- TkwPDFTextLineList ----

TkwPDFTextLine* TkwPDFTextLineList::Find(TkwPointF APoint, TkwPointF AExpansion) const {
  TkwPDFTextLine* candidate = nullptr;
  auto inPart = [&](const TkwPDFTextLine& ALine, float AVertical, float AHorizontal) {
    return std::any_of(ALine.WordParts().begin(), ALine.WordParts().end(), [&](const TkwPDFTextWordPartRef& P) {
      return P->Bounds().Contains(APoint, AVertical, AHorizontal);
    });
  };
  for (const TkwPDFTextLineRef& line : FItems) {
    if (line->Bounds().Contains(APoint, 0, AExpansion.X) && inPart(*line, 0, AExpansion.X)) return line.get();
    if (line->Bounds().Contains(APoint, AExpansion.Y, AExpansion.X) && inPart(*line, AExpansion.Y, AExpansion.X))
      candidate = line.get();
  }
  return candidate;
}

TkwPDFPageTextPosition TkwPDFTextLineList::FindStartTextPosition(TkwPointF APoint, TkwPointF AExpansion) const {
  TkwPDFTextLine* line = Find(APoint, AExpansion);
  if (!line) return TkwPDFPageTextPosition::Invalid();
  // The nearest character boundary along the line's direction.
  TkwPDFPageTextPosition best = TkwPDFPageTextPosition::Invalid();
  float bestDistance = std::numeric_limits<float>::max();
  for (const TkwPDFTextWordPartRef& part : line->WordParts()) {
    const TkwPDFTextCharacters& chars = part->Characters();
    for (size_t i = 0; i < chars.size(); ++i) {
      const TkwPDFOrientedRect& r = chars[i].Bounds;
      TkwPointF p = TkwPDFBaseTextUtils::RotatePoint(APoint, -r.Angle);
      TkwPointF c = TkwPDFBaseTextUtils::RotatePoint({r.Left, r.Top}, -r.Angle);
      float mid = c.X + r.Width / 2;
      // Left half: the boundary before the character; right half: after it.
      float edge = p.X < mid ? c.X : c.X + r.Width;
      float distance = std::fabs(p.X - edge) + std::fabs(p.Y - (c.Y - r.Height / 2)) * 0.01f;
      if (distance < bestDistance) {
        bestDistance = distance;
        best = {part->WordIndex(), part->WrapOffset() + static_cast<int>(i) + (p.X < mid ? 0 : 1)};
      }
    }
  }
  return best;
}

// ---- TkwPDFRecognizedTextUtils ----

std::u16string TkwPDFRecognizedTextUtils::ConvertToString(const TkwPDFTextLineList& ALines, TkwPDFPageTextPosition AStart,
                                                          TkwPDFPageTextPosition AEnd) {
  TkwBiDiStringBuilder builder;
  if (!AStart.IsValid() || !AEnd.IsValid() || AEnd < AStart) return {};
  bool first = true;
  for (const TkwPDFTextLineRef& line : ALines.Items()) {
    bool contributed = false;
    for (const TkwPDFTextWordPartRef& part : line->WordParts()) {
      int word = part->WordIndex();
      if (word < AStart.WordIndex || word > AEnd.WordIndex) continue;
      int begin = part->WrapOffset(), count = static_cast<int>(part->Characters().size());
      int from = word == AStart.WordIndex ? std::max(AStart.Offset - begin, 0) : 0;
      int to = word == AEnd.WordIndex ? std::min(AEnd.Offset - begin, count) : count;
      if (from >= to) continue;
      if (!contributed && !first) builder.AppendLine();
      contributed = true;
      AppendCharacters(builder, *part, from, to);
      if (part->WordEnded() && to == count && word != AEnd.WordIndex) builder.Append(u' ');
    }
    if (contributed) first = false;
  }
  return builder.EndCurrentLineAndGetString();
}

std::u16string TkwPDFRecognizedTextUtils::ConvertToString(const TkwPDFTextLine& ALine) {
  TkwBiDiStringBuilder builder;
  for (const TkwPDFTextWordPartRef& part : ALine.WordParts()) AppendPart(builder, *part);
  return builder.EndCurrentLineAndGetString();
}

// ---- TkwPDFRecognizedContent ----

std::u16string TkwPDFRecognizedContent::Text() const {
  TkwBiDiStringBuilder builder;
  for (size_t i = 0; i < FTextLines.Count(); ++i) {
    if (i > 0) builder.AppendLine();
    for (const TkwPDFTextWordPartRef& part : FTextLines[i]->WordParts()) AppendPart(builder, *part);
  }
  return builder.EndCurrentLineAndGetString();
}

TkwPDFPageTextPosition TkwPDFRecognizedContent::StartPosition() const {
  return FWords.empty() ? TkwPDFPageTextPosition::Invalid() : TkwPDFPageTextPosition{1, 0};
}

TkwPDFPageTextPosition TkwPDFRecognizedContent::EndPosition() const {
  if (FWords.empty()) return TkwPDFPageTextPosition::Invalid();
  return {static_cast<int>(FWords.size()), FWords.back()->CharacterCount()};
}

}  // namespace kw
