#pragma once
// What a change to the document touched, collected until it is reported.
#include <cstdint>

namespace kw {

enum class TkwPDFDocumentChange : uint8_t { dcModified, dcData, dcLayout, dcAttachments, dcOutlines, dcInteractiveLayer };

class TkwPDFDocumentChanges {
public:
  constexpr TkwPDFDocumentChanges() = default;
  constexpr TkwPDFDocumentChanges(std::initializer_list<TkwPDFDocumentChange> AChanges) {
    for (auto c : AChanges) FBits |= Bit(c);
  }
  constexpr bool Contains(TkwPDFDocumentChange AChange) const { return FBits & Bit(AChange); }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr TkwPDFDocumentChanges& operator|=(TkwPDFDocumentChanges AOther) {
    FBits |= AOther.FBits;
    return *this;
  }
  constexpr bool operator==(const TkwPDFDocumentChanges&) const = default;
  constexpr uint8_t Bits() const { return FBits; }

private:
  static constexpr uint8_t Bit(TkwPDFDocumentChange AChange) { return uint8_t(1u << static_cast<unsigned>(AChange)); }
  uint8_t FBits = 0;
};

// The change sets that model objects report.
inline constexpr TkwPDFDocumentChanges kwPropertyChanged{TkwPDFDocumentChange::dcModified, TkwPDFDocumentChange::dcData};
inline constexpr TkwPDFDocumentChanges kwLayoutChanged{TkwPDFDocumentChange::dcModified, TkwPDFDocumentChange::dcLayout};
inline constexpr TkwPDFDocumentChanges kwInteractiveLayerChanged{TkwPDFDocumentChange::dcModified,
                                                                  TkwPDFDocumentChange::dcInteractiveLayer};

}  // namespace kw
