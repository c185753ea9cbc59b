#pragma once
// The decoded images of one document, shared by every thread that renders
// its pages: a cache bounded by bytes (least recently used first out) that
// keeps each image at the largest size asked for, and a decoding budget
// that bounds the bytes all concurrent decodes may hold at once, so several
// threads decoding large images do not multiply the memory ceiling.
// Broken images are remembered (nothing is painted, one warning each).
#include <condition_variable>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/kwPDFDecodedImage.h"
#include "engine/render/kwPDFDocumentImage.h"
#include "engine/render/kwPDFImageDecoder.h"

namespace kw {

class TkwPDFDocumentRepository;

// A model object only so that the repository can hold it with the document's
// model: it lives in the resolved-object table under a reserved slot.
class TkwPDFImageDataStorage : public TkwPDFObject {
public:
  static constexpr uint64_t kDefaultCapacity = uint64_t(300) << 20;      // 300 MB of cached bitmaps
  static constexpr uint64_t kDefaultDecodeBudget = uint64_t(1) << 30;    // 1 GiB held by decodes at once

  explicit TkwPDFImageDataStorage(uint64_t ACapacity = kDefaultCapacity,
                                  uint64_t ADecodeBudget = kDefaultDecodeBudget);
  ~TkwPDFImageDataStorage() override;

  // The storage of a document, made on first use and freed with its model;
  // one process-wide storage serves images without a document.
  static TkwPDFRef<TkwPDFImageDataStorage> Of(TkwPDFDocumentRepository* ARepository);

  // The image's bitmap for a request, from the storage of its document:
  // null when it cannot be drawn. Thread-safe.
  static TkwPDFDecodedImageRef GetImage(TkwPDFDocumentImage& AImage, const TkwPDFImageParameters& AParameters);

  // As above in this storage. Inline images and images made from bytes are
  // decoded each time (they have no identity in the document); XObjects are
  // cached.
  TkwPDFDecodedImageRef Get(TkwPDFDocumentImage& AImage, const TkwPDFImageParameters& AParameters);

  void Clear();
  void ReleaseLinks() override { Clear(); }
  uint64_t Capacity() const;
  // Bounds the cache anew (least recently used images go at once): a program
  // that renders each page once keeps only what pages share.
  void SetCapacity(uint64_t ABytes);
  uint64_t Size() const;
  size_t Count() const;
  // The largest number of bytes concurrent decodes have held at once.
  uint64_t PeakDecodeBytes() const;
  // What went wrong with images of the document, one line per image.
  std::vector<std::string> Warnings() const;

private:
  struct TItem {
    TkwPDFDocumentImageRef Image;  // keeps the key alive
    TkwPDFDecodedImageRef Data;    // null: the image cannot be drawn
    TkwImageSize Size;
    std::list<const TkwPDFDocumentImage*>::iterator Recent;
  };

  bool ReserveBudget(uint64_t ABytes);
  void ReleaseBudget(uint64_t ABytes);
  void AddWarning(const TkwPDFDocumentImage& AImage, const std::string& AMessage);
  void Store(TkwPDFDocumentImage& AImage, TkwPDFDecodedImageRef AData, TkwImageSize ASize);
  void Remove(const TkwPDFDocumentImage* AImage);

  uint64_t FCapacity;  // under FLock
  const uint64_t FDecodeBudget;
  mutable std::mutex FLock;  // the cache and the warnings
  std::unordered_map<const TkwPDFDocumentImage*, TItem> FItems;
  std::list<const TkwPDFDocumentImage*> FRecent;  // least recently used first
  uint64_t FSize = 0;
  std::vector<std::string> FWarnings;

  mutable std::mutex FBudgetLock;
  std::condition_variable FBudgetFree;
  uint64_t FInFlight = 0;
  uint64_t FPeak = 0;
};

}  // namespace kw
