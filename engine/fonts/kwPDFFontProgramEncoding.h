#pragma once
// Connects the font programs to the font dictionaries: the encoding an
// embedded program carries, for simple fonts whose encoding defers to it.

namespace kw {

// Installs the reader of embedded programs' encodings (Type 1 and bare CFF programs).
void kwRegisterFontProgramEncodingReader();

}  // namespace kw
