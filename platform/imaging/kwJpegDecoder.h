#pragma once
// JPEG decoding with libjpeg-turbo: rows of gray, RGB or CMYK bytes, top to
// bottom, with DCT scaling on decode; and the JPEG header facts the PDF image
// pipeline needs.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kw::platform {

struct JpegHeaderInfo {
  int Width = 0;
  int Height = 0;       // as the start-of-frame says (0 when it defers to a DNL marker)
  int Components = 0;   // of the start-of-frame
  bool Progressive = false;
  bool HasAdobeMarker = false;
  int AdobeTransform = -1;  // the APP14 "Adobe" transform byte, -1 without the segment
};

// Walks the markers up to the first start-of-frame. False when the data are
// not a JPEG stream or a marker is malformed.
bool ReadJpegHeaderInfo(const uint8_t* AData, size_t ASize, JpegHeaderInfo& AInfo);

// Sets the height field of the first start-of-frame (SOF0-3, 5-7, 9-11) to
// AHeight. Markers are walked from the start; each must begin with 0xFF
// (false otherwise); SOI and EOI have no length. False when no frame is found.
bool PatchJpegFrameHeight(std::vector<uint8_t>& AData, uint16_t AHeight);

// How four-component (CMYK or YCCK) rows come out.
enum class JpegCmykOutput {
  // As the PDF image pipeline expects: every byte inverted when the transform
  // of the Adobe segment is 0 or 2 or there is no Adobe segment (Adobe's
  // inverted CMYK then reads as plain CMYK); as stored otherwise.
  Pipeline,
  // The component values as stored (YCCK converted to CMYK by libjpeg).
  AsStored,
};

struct JpegDecodeOptions {
  // DCT scaling: the smallest scale n/8 (n = 1..8) whose output is at least
  // this size in both directions; 0 for the full size.
  int MinWidth = 0;
  int MinHeight = 0;
  JpegCmykOutput Cmyk = JpegCmykOutput::Pipeline;
  // When the frame height is 0 (or the header cannot be read), this height is
  // patched into a copy of the header and decoding is tried once more.
  int FallbackHeight = 0;
};

// A decoder reading rows one after another. Output: 1 byte per pixel (gray),
// 3 (red, green, blue) or 4 (cyan, magenta, yellow, black, see
// JpegCmykOutput); other component counts are passed through as stored.
// Corrupt data never crash it: decoding stops at the error with the rows
// decoded so far, and Error() tells why.
class JpegDecoder {
public:
  // AData must stay valid while the decoder lives (unless a height patch copies it).
  JpegDecoder(const uint8_t* AData, size_t ASize, const JpegDecodeOptions& AOptions = {});
  ~JpegDecoder();
  JpegDecoder(const JpegDecoder&) = delete;
  JpegDecoder& operator=(const JpegDecoder&) = delete;

  // Reads the header and starts decompression; false (see Error()) when the
  // data cannot be decoded or the size is above kMaxImagePixels.
  bool Start();
  const JpegHeaderInfo& Header() const;
  int Width() const;       // output size after DCT scaling
  int Height() const;
  int Components() const;  // bytes per output pixel
  int RowBytes() const { return Width() * Components(); }
  int RowsRead() const;

  // Decodes up to ACount rows into ABuffer (rows AStride bytes apart) and
  // returns how many were written; fewer at the end or after an error.
  int ReadRows(uint8_t* ABuffer, int AStride, int ACount);

  bool Failed() const;
  const std::string& Error() const;

  struct Impl;

private:
  std::unique_ptr<Impl> FImpl;
};

// Decodes a whole JPEG into rows of Width x Components bytes (no padding).
// On a decoding error the rows decoded so far are kept (the rest zero) and
// AError is set; on a failure before the first row the result is empty.
struct DecodedJpeg {
  int Width = 0;
  int Height = 0;
  int Components = 0;
  int RowsDecoded = 0;
  std::vector<uint8_t> Pixels;
  std::string Error;
};
DecodedJpeg DecodeJpeg(const uint8_t* AData, size_t ASize, const JpegDecodeOptions& AOptions = {});

}  // namespace kw::platform
