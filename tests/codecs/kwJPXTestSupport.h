#pragma once
// Helpers of the JPEG 2000 tests: netpbm images, and codestreams made and
// decoded by the opj_compress / opj_decompress peers (tests skip without them).
#include <cstdint>
#include <string>
#include <vector>

namespace kwtest {

struct TNetpbm {
  int Width = 0, Height = 0, Channels = 0;
  std::vector<uint8_t> Pixels;
};

// Reads P5, P6 and P7 files of 8-bit samples; Width 0 when unreadable.
TNetpbm ReadNetpbm(const std::string& APath);
void WriteNetpbm(const std::string& APath, const TNetpbm& AImage);
std::vector<uint8_t> ReadFileBytes(const std::string& APath);
// A smooth picture with some noise (what wavelets are for), reproducible.
TNetpbm SamplePicture(int AWidth, int AHeight, int AChannels);
// The largest difference between two images of the same size and channels;
// -1 when their shapes differ.
int MaxDifference(const TNetpbm& A, const TNetpbm& B);
// A fresh directory for one test's files.
std::string ScratchDir(const std::string& AName);
bool HasOpenJpegTools();

}  // namespace kwtest
