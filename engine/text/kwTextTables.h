#pragma once
// The Unicode tables of the text area, generated at build time from the
// Unicode character database by kwTextTablesGenerator.py.
#include <cstddef>
#include <cstdint>

namespace kw {

// A run of code units of one collapsed bidirectional class (ordinal of TkwBiDiCharacterClass).
struct TkwBiDiRange {
  uint16_t First, Last;
  uint8_t Class;
};
struct TkwCodePair {
  uint16_t From, To;
};
// A code unit and the letters it reads as (none for a combining mark).
struct TkwFolding {
  uint16_t Code;
  uint8_t Count;
  uint16_t Letters[4];
};

extern const TkwBiDiRange kwBiDiRanges[];
extern const size_t kwBiDiRangeCount;
extern const TkwCodePair kwBiDiBrackets[];  // sorted by From
extern const size_t kwBiDiBracketCount;
extern const TkwCodePair kwUpperCase[];     // sorted by From
extern const size_t kwUpperCaseCount;
extern const TkwFolding kwFoldings[];       // sorted by Code
extern const size_t kwFoldingCount;

}  // namespace kw
