/*
 * Builds fonts by looking up a face name first in the private registry and then among the
 * installed faces. Installed programs are loaded once per process into a shared cache keyed by
 * file path and face index. A Font holds a shared, immutable Impl that its copies share; a null
 * Font has none, and then every accessor returns an empty string, false, zero or an empty vector.
 * Synthetic bold and italic are decided here, by comparing the requested style with the program's
 * own.
 */
#include "platform/fonts/kwFont.h"

#include <map>
#include <mutex>

#include "platform/fonts/kwFontPrivate.h"
#include "platform/fonts/kwInstalledFonts.h"

namespace kw::platform {

namespace {

// Installed faces read once per process, by file and index.
std::shared_ptr<const FaceData> LoadInstalledFace(const InstalledFace& AFace) {
  // Both statics are made once and never destroyed. The mutex covers only the lookup and the
  // insertion; reading and inspecting the file run unlocked.
  static std::mutex mutex;
  static auto* cache = new std::map<std::string, std::shared_ptr<const FaceData>>;
  // For example, face 1 of "fonts/set.ttc" has the key "fonts/set.ttc#1".
  std::string key = AFace.FilePath + "#" + std::to_string(AFace.Index);
  {
    std::lock_guard lock(mutex);
    auto it = cache->find(key);
    if (it != cache->end()) return it->second;
  }
  std::vector<uint8_t> bytes = InstalledFonts::ReadFaceData(AFace);
  auto face = std::make_shared<FaceData>();
  face->Data = QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
  face->FaceName = AFace.Family;
  // A refused program is not cached, so the next request for it reads the file again; the null
  // result makes Create return a null font.
  if (!InspectFaceData(*face)) return nullptr;
  face->Id = NewFaceId();
  // The installed face's own weight and slant replace the values that InspectFaceData derived,
  // which are only 400 or 700.
  face->Weight = AFace.Weight;
  face->Italic = AFace.Italic;
  std::lock_guard lock(mutex);
  // When another thread stored the same key while this one was loading, emplace keeps the entry
  // already there and returns it.
  return cache->emplace(key, std::move(face)).first->second;
}

}  // namespace

Font::Font() = default;

Font Font::Create(std::string_view AFaceName, int AWeight, bool AItalic) {
  auto impl = std::make_shared<Impl>();
  impl->RequestedName = std::string(AFaceName);
  // A registered face wins over any installed face of that name, and the requested weight and
  // slant do not choose among registrations.
  if (auto face = FindRegisteredFace(AFaceName)) {
    impl->Face = std::move(face);
    impl->Registered = true;
  } else if (auto installed = InstalledFonts::Match(AFaceName, AWeight, AItalic)) {
    impl->Face = LoadInstalledFace(*installed);
  }
  if (!impl->Face) return Font();
  // For example, asking for weight 700 from a program of weight 400 sets synthetic bold; asking
  // for 500 from the same program does not.
  impl->SyntheticBold = AWeight >= 600 && impl->Face->Weight < 600;
  impl->SyntheticItalic = AItalic && !impl->Face->Italic;
  Font font;
  font.FImpl = std::move(impl);
  return font;
}

std::string Font::FaceName() const { return FImpl ? FImpl->RequestedName : std::string(); }
std::string Font::FamilyName() const { return FImpl ? FImpl->Face->FamilyName : std::string(); }
bool Font::IsRegistered() const { return FImpl && FImpl->Registered; }
bool Font::SyntheticBold() const { return FImpl && FImpl->SyntheticBold; }
bool Font::SyntheticItalic() const { return FImpl && FImpl->SyntheticItalic; }
int Font::GlyphCount() const { return FImpl ? FImpl->Face->GlyphCount : 0; }

std::vector<uint16_t> Font::GlyphIndices(const std::vector<std::string>& ANames,
                                         const std::vector<char32_t>& AChars) const {
  return FImpl ? LookUpGlyphs(*FImpl->Face, ANames, AChars) : std::vector<uint16_t>();
}

std::vector<double> Font::GlyphAdvances(const std::vector<uint16_t>& AGlyphs) const {
  return FImpl ? LookUpAdvances(*FImpl->Face, AGlyphs) : std::vector<double>();
}

}  // namespace kw::platform
