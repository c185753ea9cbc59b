#pragma once
// The registration data of a document's fonts: each font is registered with
// the platform (or given a substitute) once, however many pages and threads
// draw with it, and only a bounded number stay registered.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/model/kwPDFDocumentRepository.h"
#include "engine/fonts/kwPDFCustomFont.h"
#include "engine/fonts/kwPDFFontRegistrator.h"

namespace kw {

class TkwPDFFontDataStorage : public TkwPDFDocumentService, public IkwPDFDocumentSharedObjectListener {
public:
  // When more fonts than this are queued, all of them are released before
  // the next registration.
  static constexpr size_t kMaxQueuedFonts = 32;

  explicit TkwPDFFontDataStorage(
      std::shared_ptr<TkwPDFGDIFontSubstitutionHelper> AHelper = TkwPDFGDIFontSubstitutionHelper::Default());
  ~TkwPDFFontDataStorage() override;

  // The storage of the font's document (a process-wide one for a font
  // outside any document).
  static TkwPDFFontDataStorage& ForFont(const TkwPDFCustomFont& AFont);
  static TkwPDFFontDataStorage& ForRepository(TkwPDFDocumentRepository& ARepository);

  // Registers the font once (or computes its substitute) and returns the
  // data to draw it with. A program that cannot be built or that the
  // platform refuses falls back to a substitute and leaves a warning.
  TkwPDFFontRegistrationData Add(TkwPDFCustomFont* AFont);
  // The font registered for an object number.
  bool TryGetValue(int32_t ANumber, TkwPDFCustomFont*& AFont) const;
  // Unregisters and forgets a font; Clear does so for every font.
  void Delete(TkwPDFCustomFont* AFont);
  void Clear();

  size_t Count() const;
  // Fonts whose embedded program could not be used.
  size_t FallbackCount() const;
  std::vector<std::string> Warnings() const;

  void SharedObjectDestroyed(TkwPDFObject* AObject) override;

private:
  TkwPDFFontRegistrationData CreateData(TkwPDFCustomFont& AFont);
  void DeleteLocked(TkwPDFCustomFont* AFont, bool ADetach);

  std::map<TkwPDFCustomFont*, TkwPDFFontRegistrationData> FDictionary;
  std::map<std::pair<std::string, int32_t>, TkwPDFCustomFont*> FReferences;
  std::deque<TkwPDFCustomFont*> FQueue;
  TkwPDFCustomFont* FLastRegisteredFont = nullptr;
  TkwPDFFontRegistrationData FLastRegisteredFontData;
  std::shared_ptr<TkwPDFGDIFontSubstitutionHelper> FFontSubstitutionHelper;
  std::vector<std::string> FWarnings;
  size_t FFallbackCount = 0;
  mutable std::mutex FLock;
};

}  // namespace kw
