#pragma once
// A page's recognized content, made on first request under the page's lock
// and kept on the page until the page is packed.
#include "engine/model/kwPDFPage.h"
#include "engine/text/kwPDFRecognizedObject.h"

namespace kw {

// The page's recognized content (text lines, words, images); an empty
// content when the page cannot be read.
TkwPDFRecognizedContentRef kwGetRecognizedContent(TkwPDFPage& APage);
// Releases it (holders of a reference keep theirs).
inline void kwPackRecognizedContent(TkwPDFPage& APage) { APage.PackRecognizedContent(); }

}  // namespace kw
