#pragma once
// A page: its place in the tree, its geometry and coordinate conversions,
// its lock, and its dictionary-backed data (contents, annotations) made on
// first use and released again by Pack.
#include <mutex>

#include "engine/base/kwPDFUtils.h"
#include "engine/model/kwPDFPageTreeObject.h"

namespace kw {

class TkwPDFCommandList;

// A model object backed by one stream.
class TkwPDFStreamObject : public TkwPDFObject {
public:
  using TkwPDFObject::TkwPDFObject;
  TkwPDFStream* Stream() const { return FStream.get(); }
  void SetStream(TkwPDFStream* AStream) { FStream = AStream; }
  // The stream's data decrypted, still encoded.
  TkwBytes DecryptedData() const { return FStream ? FStream->DecryptedData() : TkwBytes{}; }
  // The stream's data through every filter.
  TkwBytes DecodedData() const { return FStream ? FStream->UncompressData(true) : TkwBytes{}; }
  // Replaces the bytes (decoded) or creates a new stream holding them.
  void SetData(TkwBytes AData);

protected:
  void DoRead(TkwPDFDictionary* ADictionary) override;
  TkwPDFRef<TkwPDFStream> FStream;
};

// The content streams of a page, in order.
class TkwPDFPageContents : public TkwPDFObject {
public:
  using TkwPDFObject::TkwPDFObject;
  std::string GetTypeName() const override { return "Contents"; }
  // Reads the page dictionary's "Contents" value.
  void ReadContents(TkwPDFBase* AValue);
  const std::vector<TkwPDFRef<TkwPDFStreamObject>>& ContentList() const { return FContentList; }
  // The decoded data of each stream, each followed by one space.
  TkwBytes CommandsData() const;
  // Drops every stream and installs one holding AData.
  void ReplaceData(TkwBytes AData);

private:
  void AddStream(TkwPDFStream* AStream);
  std::vector<TkwPDFRef<TkwPDFStreamObject>> FContentList;
};

// The part of a page that lives in its dictionary.
class TkwPDFPageData : public TkwPDFObject {
public:
  using TkwPDFObject::TkwPDFObject;
  std::string GetTypeName() const override { return "Page"; }
  TkwPDFDictionary* Dictionary() const { return FDictionary.get(); }
  TkwPDFPageContents& Contents() { return *FContents; }
  TkwBytes CommandsData() const { return FContents->CommandsData(); }
  void ReplaceCommands(TkwBytes AData);
  // The content parsed into commands with the page's effective resources,
  // on first use.
  TkwPDFCommandList* Commands();
  void ClearCommands();
  // The page's annotations ("Annots"), in order, made on first use by the
  // classes registered with the object factory under kAnnotationKeyPrefix
  // and the subtype (the annotations area does so); elements of no known
  // subtype are skipped.
  std::vector<TkwPDFObjectRef> Annotations();
  static constexpr const char* kAnnotationKeyPrefix = "Annot/";

  // Commands live above the model (engine/content): the content area
  // registers the parser that Commands() runs (kwRegisterContentParser, done
  // by kwRegisterModelClasses). The model keeps the list it returns without
  // knowing its type: Owner keeps it alive, List is what Commands() hands out.
  struct TParsedContent {
    TkwPDFRef<TkwPDFReferencedObject> Owner;
    TkwPDFCommandList* List = nullptr;
  };
  using TContentParser = TParsedContent (*)(TkwPDFPageData& APageData);
  static void SetContentParser(TContentParser AParser);

  // The page's transparency group (its "Group" entry), read on first use by
  // the reader the content area registers (the group class lives there);
  // null when the page has none or no reader is registered.
  TkwPDFObject* Group();
  using TGroupReader = TkwPDFObjectRef (*)(TkwPDFPageData& APageData, TkwPDFBase* AGroup);
  static void SetGroupReader(TGroupReader AReader);

protected:
  void DoRead(TkwPDFDictionary* ADictionary) override;

private:
  TkwPDFDictionaryRef FDictionary;
  TkwPDFRef<TkwPDFPageContents> FContents{new TkwPDFPageContents(this)};
  TParsedContent FCommands;
  std::mutex FCommandsLock;
  std::vector<TkwPDFObjectRef> FAnnotations;
  bool FAnnotationsLoaded = false;
  std::mutex FAnnotationsLock;
  TkwPDFObjectRef FGroup;
  bool FGroupRead = false;
};

class TkwPDFPage : public TkwPDFPageTreeObject {
public:
  TkwPDFPage(TkwPDFObject* AParent, TkwPDFDeferredObjectInfo AInfo);
  // A new page with the given boxes and rotation and empty page data.
  TkwPDFPage(TkwPDFObject* AParent, const TkwPDFRectangle& AMediaBox, const TkwPDFRectangle& ACropBox,
             int32_t ARotationAngle);
  ~TkwPDFPage() override;
  std::string GetTypeName() const override { return "FakePage"; }
  int PageCount() const override { return 1; }

  // The page's data, read from its dictionary on first use.
  TkwPDFPageData* Data();
  // The effective CropBox, or the effective MediaBox when the CropBox is empty.
  TkwPDFRectangle Bounds() const;
  // Width and height of Bounds, swapped for a rotation of 90 or 270.
  TkwPointF Size() const;
  int NormalizedRotation() const { return TkwPDFUtils::NormalizeRotate(RotationAngle()); }

  int CalculateRotationAngle(TkwPDFRotationAngle AAngle) const;
  TkwPointF GetTopLeft(TkwPDFRotationAngle AAngle) const;
  // View coordinates (pixels at ADPI and AScaleFactor, origin ABounds'
  // top-left) to page points from the lower-left corner of Bounds, and back.
  TkwPointF FromUserSpace(TkwPointF APoint, TkwPointF ADPI, TkwPointF AScaleFactor, const TkwRectF& ABounds,
                          TkwPDFRotationAngle AAngle) const;
  TkwPDFRectangle FromUserSpace(const TkwRectF& ARect, TkwPointF ADPI, TkwPointF AScaleFactor,
                                const TkwRectF& ABounds, TkwPDFRotationAngle AAngle) const;
  TkwPointF ToUserSpace(TkwPointF APoint, TkwPointF ADPI, TkwPointF AScaleFactor, const TkwRectF& ABounds,
                        TkwPDFRotationAngle AAngle) const;
  TkwRectF ToUserSpace(const TkwPDFRectangle& ARect, TkwPointF ADPI, TkwPointF AScaleFactor,
                       const TkwRectF& ABounds, TkwPDFRotationAngle AAngle) const;
  // The rectangle with top and bottom measured from the top of the page.
  TkwPDFRectangle FromUserSpace(const TkwRectF& ARect) const;

  // Turns the page by the view rotation; ra0 makes it take its parent's rotation.
  void RotateBy(TkwPDFRotationAngle AAngle);
  // Moves this page within the document.
  void Move(int ANewIndex);
  // Releases the cached page data (and the resources' lists) under the page lock.
  void Pack();

  // What text recognition made of the page (engine/text keeps it here
  // without the model knowing its type); read and set under the page lock,
  // released by Pack and PackRecognizedContent.
  TkwPDFRef<TkwPDFReferencedObject>& RecognizedContentSlot() { return FRecognizedContent; }
  void PackRecognizedContent();

  // Runs AProc under the page lock; with ATryOnly, returns false at once
  // when another thread holds it.
  bool RunLocked(const std::function<void()>& AProc, bool ATryOnly = false);
  bool Locked() const { return FLockDepth.load() > 0; }

  double DisplayDuration() const { return FDisplayDuration; }
  TkwDateTime LastModified() const { return FLastModified; }
  int32_t PreferredZoomFactor() const { return FPreferredZoomFactor; }
  int32_t StructParents() const { return FStructParents; }
  const TkwBytes& ID() const { return FID; }
  std::function<void(TkwPDFPage*)> OnPack;

protected:
  void DoRead(TkwPDFDictionary* ADictionary) override;

private:
  TkwPointF PageFactor(TkwPointF ADPI) const;
  TkwPDFDeferredObjectInfo FInfo;
  TkwPDFRef<TkwPDFPageData> FData;
  TkwPDFRef<TkwPDFReferencedObject> FRecognizedContent;
  std::mutex FDataLock;
  std::recursive_mutex FLock;
  std::atomic<int> FLockDepth{0};
  double FDisplayDuration = -1;
  TkwDateTime FLastModified = kwInvalidDate;
  int32_t FPreferredZoomFactor = kwInvalidValue;
  int32_t FStructParents = kwInvalidValue;
  TkwBytes FID;
};

}  // namespace kw
