// Turns a PDF template into a file: kw-build-pdf TEMPLATE OUTPUT [TRAILER-ENTRIES]
#include <fstream>
#include <iostream>
#include <iterator>

#include "support/kwPDFTemplate.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: kw-build-pdf TEMPLATE OUTPUT [TRAILER-ENTRIES]\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "cannot read " << argv[1] << "\n";
    return 1;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  kwtest::TPDFOptions options;
  // Without a third argument the trailer names object 1 as /Root and object 9 as /Info, so a
  // template numbered differently needs its own entries.
  options.TrailerEntries = argc > 3 ? argv[3] : "/Root 1 0 R /Info 9 0 R";
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << kwtest::BuildPDF(text, options);
  // The exit code comes from the stream state after writing, so an output that could not be opened
  // or written returns 1.
  return out ? 0 : 1;
}
