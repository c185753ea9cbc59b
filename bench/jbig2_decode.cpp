// Decodes an embedded JBIG2 stream (and its globals) with the engine's
// decoder: bench_jbig2_decode STREAM [GLOBALS|-] [OUT.pbm] [REPEAT].
// Writes the page as a PBM (1 = black) when OUT is given and prints the
// CPU milliseconds per decode (the machine may be shared: wall time would
// count the waiting). bench/jbig2-decode.sh runs it against jbig2dec.
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/codecs/kwJBIG2Image.h"

namespace {

kw::TkwBytes ReadFile(const std::string& APath) {
  std::ifstream in(APath, std::ios::binary);
  return kw::TkwBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s STREAM [GLOBALS|-] [OUT.pbm] [REPEAT]\n", argv[0]);
    return 2;
  }
  const kw::TkwBytes data = ReadFile(argv[1]);
  const kw::TkwBytes globals = argc > 2 && std::string(argv[2]) != "-" ? ReadFile(argv[2]) : kw::TkwBytes();
  const int repeat = argc > 4 ? std::max(1, std::atoi(argv[4])) : 1;
  try {
    kw::TkwJBIG2Image image;
    const std::clock_t start = std::clock();
    for (int i = 0; i < repeat; ++i) {
      kw::TkwJBIG2Image each;
      each.DecodePage(data, globals);
      if (i + 1 == repeat) image = std::move(each);
    }
    const double ms = 1000.0 * double(std::clock() - start) / CLOCKS_PER_SEC / repeat;
    for (const auto& w : image.Warnings()) std::fprintf(stderr, "warning: %s\n", w.c_str());
    if (argc > 3 && std::string(argv[3]) != "-") {
      const kw::TkwJBIG2Bitmap& page = image.Page();
      std::ofstream out(argv[3], std::ios::binary);
      out << "P4\n" << page.Width() << " " << page.Height() << "\n";
      out.write(reinterpret_cast<const char*>(page.Data().data()), std::streamsize(page.Data().size()));
    }
    std::printf("%.3f\n", ms);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error: %s\n", e.what());
    return 1;
  }
  return 0;
}
