#include <cmath>
#include <cstdio>
#include <iostream>

#include "engine/security/kwPDFEncryptionInfo.h"
#include "tools/cli/kwCli.h"

namespace kw::cli {
namespace {

std::string FormatDate(TkwDateTime AValue) {
  int y, m, d, h, n, s;
  TkwPDFUtils::DecodeDateTime(AValue, y, m, d, h, n, s);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d, h, n, s);
  return buf;
}

// Up to two decimals, trailing zeros dropped.
std::string FormatPoints(double AValue) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.2f", std::round(AValue * 100) / 100);
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

const char* YesNo(bool AValue) { return AValue ? "yes" : "no"; }

}  // namespace

int RunInfo(const TArgs& AArgs) {
  TDocumentPtr document = OpenDocument(AArgs);
  if (AArgs.Has("--outline") || AArgs.Has("--links")) {
    if (AArgs.Has("--outline")) PrintOutline(*document);
    if (AArgs.Has("--links")) PrintLinks(*document, SelectedPages(AArgs, document->WalkedPageCount()));
    return ecOK;
  }
  TkwPDFDocumentInformation& info = document->Information();
  std::cout << "PDF version: " << TkwPDFUtils::ConvertToStr(info.Version) << "\n";
  // Listing pages walks the page tree: then the count is the pages found.
  const bool listPages = AArgs.Has("--pages");
  std::cout << "Pages: " << (listPages ? document->WalkedPageCount() : document->PageCount()) << "\n";
  TkwPDFEncryptionInfo* encryption = document->Repository().Encryption();
  std::cout << "Encrypted: " << (encryption ? "yes (" + encryption->Description() + ")" : std::string("no")) << "\n";
  TkwPDFDocumentPermissions p = encryption ? encryption->PermissionSet() : kwAllPermissions;
  auto allowed = [&](TkwPDFDocumentPermission AP) { return YesNo((p & kwPermission(AP)) != 0); };
  std::cout << "Permissions: print:" << allowed(TkwPDFDocumentPermission::pdpAllowPrint)
            << " copy:" << allowed(TkwPDFDocumentPermission::pdpAllowCopyContent)
            << " change:" << allowed(TkwPDFDocumentPermission::pdpAllowEditContent)
            << " notes:" << allowed(TkwPDFDocumentPermission::pdpAllowAddOrModifyTextAnnotations) << "\n";
  auto text = [](const char* AKey, const std::u16string& AValue) {
    if (!AValue.empty()) std::cout << AKey << ": " << TkwPDFUtils::ToUTF8(AValue) << "\n";
  };
  text("Title", info.Title());
  text("Author", info.Author());
  text("Subject", info.Subject());
  text("Keywords", info.Keywords());
  text("Creator", info.Application());
  text("Producer", info.Producer());
  if (info.CreationDate() != kwInvalidDate) std::cout << "CreationDate: " << FormatDate(info.CreationDate()) << "\n";
  if (info.ModificationDate() != kwInvalidDate) std::cout << "ModDate: " << FormatDate(info.ModificationDate()) << "\n";
  std::cout << "Objects: " << document->Repository().ObjectCount() << "\n";
  if (document->Repository().IsRecovered()) std::cout << "Recovered: yes\n";
  if (listPages) {
    for (int index : SelectedPages(AArgs, document->WalkedPageCount())) {
      TkwPDFPage* page = document->PageInfo(index);
      TkwPDFRectangle bounds = page->Bounds();
      std::cout << "Page " << index + 1 << " size: " << FormatPoints(std::fabs(bounds.Width())) << " x "
                << FormatPoints(std::fabs(bounds.Height())) << " pts\n";
      std::cout << "Page " << index + 1 << " rot: " << page->NormalizedRotation() << "\n";
    }
  }
  if (AArgs.Has("--warnings")) {
    // A check of the whole file: every object is read, so that what is
    // damaged anywhere is listed, not only what opening needed.
    TkwPDFDocumentRepository& repository = document->Repository();
    for (int32_t number : repository.References().Keys()) {
      try {
        // Streams are decoded too (up to the image codecs), so that damaged
        // filter data is listed.
        if (TkwPDFStream* stream = kwAsStream(repository.GetObject(number))) stream->UncompressData(true, true);
      } catch (EkwPDFError& e) {
        e.AtPlace(number, -1);
        document->Warnings().Add("Object unreadable", e);
      }
    }
  }
  // Last, so that what reading the pages repaired is counted too.
  std::cout << "Warnings: " << document->Warnings().Count() << "\n";
  if (AArgs.Has("--warnings")) PrintWarnings(std::cout, *document);
  return ecOK;
}

}  // namespace kw::cli
