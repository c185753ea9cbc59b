#pragma once
// Opening a fuzzed file as a document, and the first pages the targets visit.
#include <algorithm>
#include <memory>

#include "engine/document/kwPDFDocument.h"
#include "engine/model/kwPDFPage.h"
#include "kwFuzzSupport.h"

namespace kwfuzz {

// Whole-file targets look at this many pages at most.
constexpr int kMaxPages = 3;

// The document, or null when it cannot be opened. A password is offered once
// (the empty one is tried by the engine itself).
inline std::unique_ptr<kw::TkwPDFDocument> OpenDocument(const uint8_t* AData, size_t ASize) {
  auto document = std::make_unique<kw::TkwPDFDocument>();
  document->PasswordAttemptsLimit = 1;
  bool offered = false;
  document->OnGetPassword = [&](kw::TkwPDFDocument&, std::u16string& APassword) {
    if (offered) return false;
    offered = true;
    APassword = u"user";
    return true;
  };
  try {
    document->LoadFromStream(kw::TkwBytes(AData, AData + ASize));
  } catch (const kw::EkwPDFError&) {
    return nullptr;
  }
  document->OnGetPassword = nullptr;
  return document;
}

inline int PagesToVisit(kw::TkwPDFDocument& ADocument) {
  int count = 0;
  Tolerate([&] { count = ADocument.WalkedPageCount(); });
  return std::min(count, kMaxPages);
}

}  // namespace kwfuzz
