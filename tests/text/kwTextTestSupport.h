#pragma once
// Small documents for the text tests: pages from content streams with three
// fonts: F1 Helvetica (WinAnsi), F2 Helvetica whose codes 1 and 2 are the
// glyphs "fi" and "f_f_i" (every code 500 units wide), F3 Helvetica whose ToUnicode map turns A-D into
// Hebrew letters, E, F into two CJK ideographs and G into a form feed; F4 a vertical CID font
// (Identity-V, two-byte codes 1-5: three ideographs, a kana and "A"; code 5
// 500 units wide with its own W2 metrics, the rest the DW and DW2 defaults).
#include <memory>
#include <string>
#include <vector>

#include "engine/document/kwPDFDocument.h"
#include "support/kwPDFTemplate.h"

namespace kwtest {

// AObjects: further objects of the file (numbered from 100).
inline std::unique_ptr<kw::TkwPDFDocument> TextDocument(const std::vector<std::string>& AContents,
                                                        const std::string& APageEntries = "",
                                                        const std::string& AObjects = "") {
  std::string kids, pages;
  int number = 10;
  for (const std::string& content : AContents) {
    kids += std::to_string(number) + " 0 R ";
    pages += std::to_string(number) + " 0 obj << /Type /Page /Parent 2 0 R /Contents " + std::to_string(number + 1) +
             " 0 R " + APageEntries + " >> endobj\n" + std::to_string(number + 1) +
             " 0 obj << /Length @LENGTH >>\nstream\n" + content + "\nendstream\nendobj\n";
    number += 2;
  }
  std::string widths;  // every code of F2 500 units wide
  for (int i = 1; i <= 122; ++i) widths += "500 ";
  std::string body =
      "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
      "2 0 obj << /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(AContents.size()) +
      " /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R /F2 4 0 R /F3 5 0 R /F4 7 0 R >> >> >> endobj\n"
      "3 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >> endobj\n"
      "4 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Type /Encoding"
      " /Differences [1 /fi /f_f_i] >> /FirstChar 1 /LastChar 122 /Widths [" + widths + "] >> endobj\n"
      "5 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 6 0 R >> endobj\n"
      "6 0 obj << /Length @LENGTH >>\nstream\n"
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /T def\n"
      "1 begincodespacerange <00> <FF> endcodespacerange\n"
      "7 beginbfchar <41> <05DD> <42> <05D5> <43> <05DC> <44> <05E9> <45> <4E2D> <46> <6587> <47> <000C> endbfchar\n"
      "endcmap CMapName currentdict /CMap defineresource pop end end\nendstream\nendobj\n"
      "7 0 obj << /Type /Font /Subtype /Type0 /BaseFont /Vertical /Encoding /Identity-V"
      " /DescendantFonts [8 0 R] /ToUnicode 9 0 R >> endobj\n"
      "8 0 obj << /Type /Font /Subtype /CIDFontType2 /BaseFont /Vertical /CIDSystemInfo << /Registry (Adobe)"
      " /Ordering (Identity) /Supplement 0 >> /DW 1000 /W [5 [500]] /DW2 [880 -1000] /W2 [5 [-600 250 880]] >> endobj\n"
      "9 0 obj << /Length @LENGTH >>\nstream\n"
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /V def\n"
      "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
      "5 beginbfchar <0001> <7E26> <0002> <66F8> <0003> <304D> <0004> <4E2D> <0005> <0041> endbfchar\n"
      "endcmap CMapName currentdict /CMap defineresource pop end end\nendstream\nendobj\n" +
      pages + AObjects;
  auto doc = std::make_unique<kw::TkwPDFDocument>();
  std::string file = BuildPDF(body);
  doc->LoadFromStream(kw::TkwBytes(file.begin(), file.end()));
  return doc;
}

}  // namespace kwtest
