#pragma once
// What recognition makes of a page: images with their rectangles, and words
// split into parts (one per line a word occupies) gathered into text lines in
// reading order. Everything here is immutable once recognition has built it,
// so any number of threads may read it.
#include <mutex>
#include <string>
#include <vector>

#include "engine/model/kwPDFObject.h"
#include "engine/render/kwPDFDecodedImage.h"
#include "engine/text/kwPDFText.h"

namespace kw {

class TkwPDFRecognizedObject : public TkwPDFReferencedObject {
public:
  // What a hit on the object selects: 3 an image, 4 a text line.
  virtual int HitCode() const = 0;
};

// An image drawn on the page. Recognition notes only where it is; its
// pixels are decoded when someone asks for them.
class TkwPDFImage : public TkwPDFRecognizedObject {
public:
  TkwPDFImage(const TkwPDFRectangle& ABounds, TkwPDFObject* ADocumentImage)
      : FBounds(ABounds), FDocumentImage(ADocumentImage) {}
  int HitCode() const override { return 3; }
  // The rectangle in page space (relative to the crop box).
  const TkwPDFRectangle& Bounds() const { return FBounds; }
  // The image (an image XObject, or one made of an inline image's data).
  TkwPDFObject* DocumentImage() const { return FDocumentImage.get(); }
  // The image's pixels at its own size, decoded on the first request and
  // kept; nullptr when it cannot be decoded. Safe from any thread.
  TkwPDFDecodedImageRef Bitmap() const;

private:
  TkwPDFRectangle FBounds;
  TkwPDFObjectRef FDocumentImage;
  mutable std::mutex FBitmapLock;
  mutable bool FBitmapTried = false;
  mutable TkwPDFDecodedImageRef FBitmap;
};
using TkwPDFImageRef = TkwPDFRef<TkwPDFImage>;

// The characters of one word on one line.
class TkwPDFTextWordPart : public TkwPDFReferencedObject {
public:
  TkwPDFTextWordPart(TkwPDFOrientedRect ABounds, TkwPDFTextCharacters ACharacters, bool AWordEnded, int AWrapOffset)
      : FBounds(ABounds), FCharacters(std::move(ACharacters)), FWordEnded(AWordEnded), FWrapOffset(AWrapOffset) {}
  const TkwPDFOrientedRect& Bounds() const { return FBounds; }
  const TkwPDFTextCharacters& Characters() const { return FCharacters; }
  // The word ends with this part (a space follows it in text).
  bool WordEnded() const { return FWordEnded; }
  int WordIndex() const { return FWordIndex; }
  // Characters of the word before this part, on earlier lines.
  int WrapOffset() const { return FWrapOffset; }
  // The characters' text, a space after a part that ends its word.
  std::u16string Text() const;

private:
  friend class TkwPDFPageTextLineBuilder;
  TkwPDFOrientedRect FBounds;
  TkwPDFTextCharacters FCharacters;
  bool FWordEnded;
  int FWordIndex = 0;
  int FWrapOffset;
};
using TkwPDFTextWordPartRef = TkwPDFRef<TkwPDFTextWordPart>;

class TkwPDFTextWord : public TkwPDFReferencedObject {
public:
  explicit TkwPDFTextWord(std::vector<TkwPDFTextWordPartRef> AParts) : FWordPartList(std::move(AParts)) {}
  const std::vector<TkwPDFTextWordPartRef>& WordParts() const { return FWordPartList; }
  // 1-based across the page.
  int Index() const { return FIndex; }
  // All characters of all parts, in order.
  TkwPDFTextCharacters Characters() const;
  int CharacterCount() const;
  std::vector<TkwPDFOrientedRect> BoundsList() const;
  // The characters' text (a hyphen ending a part that continues on the next
  // line kept).
  std::u16string Text() const;

private:
  friend class TkwPDFPageTextLineBuilder;
  std::vector<TkwPDFTextWordPartRef> FWordPartList;
  int FIndex = 0;
};
using TkwPDFTextWordRef = TkwPDFRef<TkwPDFTextWord>;

class TkwPDFTextLine : public TkwPDFRecognizedObject {
public:
  TkwPDFTextLine(std::vector<TkwPDFTextWordRef> AWords, std::vector<TkwPDFTextWordPartRef> AParts);
  int HitCode() const override { return 4; }
  // Whole words that start on this line.
  const std::vector<TkwPDFTextWordRef>& Words() const { return FWordList; }
  // Every word part on this line, in order.
  const std::vector<TkwPDFTextWordPartRef>& WordParts() const { return FWordPartList; }
  // The union of the parts' rectangles, in the direction of the first part.
  const TkwPDFOrientedRect& Bounds() const { return FBounds; }
  std::u16string Text() const;

private:
  std::vector<TkwPDFTextWordRef> FWordList;
  std::vector<TkwPDFTextWordPartRef> FWordPartList;
  TkwPDFOrientedRect FBounds;
};
using TkwPDFTextLineRef = TkwPDFRef<TkwPDFTextLine>;

class TkwPDFTextLineList {
public:
  const std::vector<TkwPDFTextLineRef>& Items() const { return FItems; }
  size_t Count() const { return FItems.size(); }
  TkwPDFTextLine* operator[](size_t AIndex) const { return FItems[AIndex].get(); }
  void Add(TkwPDFTextLineRef ALine) { FItems.push_back(std::move(ALine)); }
  // The line under a point: a line whose part holds the point exactly
  // (horizontal tolerance AExpansion.X) wins at once; otherwise the last line
  // that holds it with both tolerances of AExpansion. nullptr when none.
  TkwPDFTextLine* Find(TkwPointF APoint, TkwPointF AExpansion) const;
  // The character boundary nearest to the point on the line under it
  // (Invalid when no line is there).
  TkwPDFPageTextPosition FindStartTextPosition(TkwPointF APoint, TkwPointF AExpansion) const;

private:
  std::vector<TkwPDFTextLineRef> FItems;
};

// Turns positions back into text.
class TkwPDFRecognizedTextUtils {
public:
  // The text between two positions (end exclusive) over the lines, a line
  // break (CR LF) after each line that contributed unless the range ends in it.
  static std::u16string ConvertToString(const TkwPDFTextLineList& ALines, TkwPDFPageTextPosition AStart,
                                        TkwPDFPageTextPosition AEnd);
  // The whole text of one line.
  static std::u16string ConvertToString(const TkwPDFTextLine& ALine);
};

// The recognized content of one page.
class TkwPDFRecognizedContent : public TkwPDFReferencedObject {
public:
  // The images, last drawn first.
  const std::vector<TkwPDFImageRef>& Images() const { return FImages; }
  const TkwPDFTextLineList& Lines() const { return FTextLines; }
  // All words in index order: word i is Words()[i - 1].
  const std::vector<TkwPDFTextWordRef>& Words() const { return FWords; }
  TkwPDFTextWord* Word(int AIndex) const {
    return AIndex >= 1 && static_cast<size_t>(AIndex) <= FWords.size() ? FWords[AIndex - 1].get() : nullptr;
  }
  // The page's text, lines separated by CR LF.
  std::u16string Text() const;
  // The first and the end position of the page's text.
  TkwPDFPageTextPosition StartPosition() const;
  TkwPDFPageTextPosition EndPosition() const;

private:
  friend class TkwPDFTextParser;
  friend class TkwPDFPageTextLineBuilder;
  friend class TkwPDFDocumentContentRecognizer;
  std::vector<TkwPDFImageRef> FImages;
  TkwPDFTextLineList FTextLines;
  std::vector<TkwPDFTextWordRef> FWords;
};
using TkwPDFRecognizedContentRef = TkwPDFRef<TkwPDFRecognizedContent>;

}  // namespace kw
