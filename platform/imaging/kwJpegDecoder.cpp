/*
 * Decodes JPEG data from memory with libjpeg, row by row. JpegDecoder::Start, which ReadRows also
 * calls on first use, reads the header summary, starts decompression through TryStart, and may
 * retry on a copy whose frame height is patched to a fallback. Failures are recorded in Failed and
 * Error rather than thrown. A libjpeg error returns to the most recent setjmp on Errors.Jump, so
 * each stretch of libjpeg calls runs under its own setjmp in the function making them. DecodeJpeg
 * runs the whole flow into one zero-filled buffer.
 */
#include "platform/imaging/kwJpegDecoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "platform/graphics/kwGraphicsError.h"

#include "platform/imaging/kwJpegErrorManager.h"

namespace kw::platform {

namespace {

// Ignoring emit_message keeps warnings from being printed, and decoding carries on after them.
void OnMessage(j_common_ptr, int) {}  // warnings (corrupt data, premature end) are not fatal

}  // namespace

struct JpegDecoder::Impl {
  const uint8_t* Data = nullptr;
  size_t Size = 0;
  std::vector<uint8_t> Patched;  // a copy with the frame height patched
  JpegDecodeOptions Options;
  JpegHeaderInfo Header;
  jpeg_decompress_struct Info{};
  JpegErrorManager Errors{};
  bool Created = false;
  bool Started = false;
  bool Failed = false;
  bool Invert = false;
  std::string Error;
  int Rows = 0;

  ~Impl() {
    if (Created) jpeg_destroy_decompress(&Info);
  }

  void Fail(const std::string& AMessage) {
    Failed = true;
    Error = AMessage;
  }

  // The setjmp frames below hold no C++ objects with destructors.
  bool TryStart(const uint8_t* AData, size_t ASize) {
    // On a retry, the decompressor from the first attempt is destroyed before a new one is
    // created.
    if (Created) {
      jpeg_destroy_decompress(&Info);
      Created = false;
    }
    Info.err = jpeg_std_error(&Errors.Base);
    Errors.Base.error_exit = OnJpegError;
    Errors.Base.emit_message = OnMessage;
    // An error raised by any libjpeg call below lands here, with setjmp returning nonzero.
    if (setjmp(Errors.Jump)) {
      Fail(Errors.Message);
      return false;
    }
    jpeg_create_decompress(&Info);
    Created = true;
    jpeg_mem_src(&Info, AData, (unsigned long)ASize);
    jpeg_read_header(&Info, TRUE);
    // The 64-bit product cannot overflow, and the limit is checked on the header size before
    // decompression starts.
    if (int64_t(Info.image_width) * Info.image_height > kMaxImagePixels) {
      Fail("JPEG image size exceeds the pixel limit");
      return false;
    }
    switch (Info.num_components) {
      case 1: Info.out_color_space = JCS_GRAYSCALE; break;
      case 3: Info.out_color_space = JCS_RGB; break;
      case 4: Info.out_color_space = JCS_CMYK; break;
      // Any other component count decodes raw, with no colour conversion.
      default: Info.out_color_space = JCS_UNKNOWN; Info.jpeg_color_space = JCS_UNKNOWN; break;
    }
    // The smallest n/8 scale that still meets both minimums is chosen. For 4000x3000 with a
    // minimum of 800x600, n = 1 gives 500x375 and n = 2 gives 1000x750, so 2/8 is used; when no n
    // below 8 fits, the image decodes at full size.
    if (Options.MinWidth > 0 || Options.MinHeight > 0) {
      unsigned n = 1;
      for (; n < 8; ++n) {
        uint64_t w = (uint64_t(Info.image_width) * n + 7) / 8;
        uint64_t h = (uint64_t(Info.image_height) * n + 7) / 8;
        if (w >= uint64_t(Options.MinWidth) && h >= uint64_t(Options.MinHeight)) break;
      }
      Info.scale_num = n;
      Info.scale_denom = 8;
    }
    jpeg_calc_output_dimensions(&Info);
    // The limit is checked again on the scaled output size.
    if (int64_t(Info.output_width) * Info.output_height > kMaxImagePixels) {
      Fail("JPEG image size exceeds the pixel limit");
      return false;
    }
    jpeg_start_decompress(&Info);
    return true;
  }

  int Read(uint8_t* ABuffer, int AStride, int ACount) {
    // Locals changed after setjmp are indeterminate after a longjmp unless volatile; this keeps
    // the count of rows read before the error.
    volatile int done = 0;  // read after a longjmp
    if (setjmp(Errors.Jump)) {
      Fail(Errors.Message);
      Rows += done;
      return done;
    }
    while (done < ACount && Info.output_scanline < Info.output_height) {
      JSAMPROW row = ABuffer + ptrdiff_t(done) * AStride;
      if (jpeg_read_scanlines(&Info, &row, 1) != 1) break;
      done = done + 1;
    }
    Rows += done;
    return done;
  }
};

JpegDecoder::JpegDecoder(const uint8_t* AData, size_t ASize, const JpegDecodeOptions& AOptions)
    : FImpl(std::make_unique<Impl>()) {
  FImpl->Data = AData;
  FImpl->Size = ASize;
  FImpl->Options = AOptions;
}

JpegDecoder::~JpegDecoder() = default;

bool JpegDecoder::Start() {
  Impl& d = *FImpl;
  // Repeated calls return the first outcome without decoding again.
  if (d.Started) return !d.Failed;
  d.Started = true;
  if (!d.Data || d.Size == 0) {
    d.Fail("empty JPEG data");
    return false;
  }
  bool haveHeader = ReadJpegHeaderInfo(d.Data, d.Size, d.Header);
  bool ok = false;
  // When the header parses and reports height 0, the first attempt is skipped and the code goes
  // straight to patching; an unparsed header still lets libjpeg try.
  if (!haveHeader || d.Header.Height != 0) ok = d.TryStart(d.Data, d.Size);
  // The upper limit matches the 16-bit frame height field, so the uint16_t cast below cannot
  // truncate.
  if (!ok && d.Options.FallbackHeight > 0 && d.Options.FallbackHeight <= 65535) {
    d.Patched.assign(d.Data, d.Data + d.Size);
    if (PatchJpegFrameHeight(d.Patched, uint16_t(d.Options.FallbackHeight))) {
      // The first attempt's failure is cleared so that the retry's outcome alone decides.
      d.Failed = false;
      d.Error.clear();
      ReadJpegHeaderInfo(d.Patched.data(), d.Patched.size(), d.Header);
      ok = d.TryStart(d.Patched.data(), d.Patched.size());
    }
  }
  if (!ok) {
    // This branch is reached without a recorded failure only when the first attempt was skipped
    // and no patch could be applied.
    if (!d.Failed) d.Fail("JPEG frame height is 0");
    return false;
  }
  int transform = d.Header.AdobeTransform;
  // Inversion applies to 4-component output in Pipeline mode when the Adobe transform is 0, 2 or
  // absent (negative); ReadRows then inverts every byte it returns.
  d.Invert = d.Info.output_components == 4 && d.Options.Cmyk == JpegCmykOutput::Pipeline &&
             (transform == 0 || transform == 2 || transform < 0);
  return true;
}

const JpegHeaderInfo& JpegDecoder::Header() const { return FImpl->Header; }
// These report 0 until a decompressor has been created.
int JpegDecoder::Width() const { return FImpl->Created ? int(FImpl->Info.output_width) : 0; }
int JpegDecoder::Height() const { return FImpl->Created ? int(FImpl->Info.output_height) : 0; }
int JpegDecoder::Components() const { return FImpl->Created ? FImpl->Info.output_components : 0; }
int JpegDecoder::RowsRead() const { return FImpl->Rows; }
bool JpegDecoder::Failed() const { return FImpl->Failed; }
const std::string& JpegDecoder::Error() const { return FImpl->Error; }

int JpegDecoder::ReadRows(uint8_t* ABuffer, int AStride, int ACount) {
  if (!Start() || ACount <= 0) return 0;
  int rows = FImpl->Read(ABuffer, AStride, ACount);
  if (FImpl->Invert) {
    int bytes = RowBytes();
    for (int y = 0; y < rows; ++y) {
      uint8_t* row = ABuffer + ptrdiff_t(y) * AStride;
      for (int i = 0; i < bytes; ++i) row[i] = uint8_t(255 - row[i]);
    }
  }
  return rows;
}

DecodedJpeg DecodeJpeg(const uint8_t* AData, size_t ASize, const JpegDecodeOptions& AOptions) {
  DecodedJpeg result;
  JpegDecoder decoder(AData, ASize, AOptions);
  if (!decoder.Start()) {
    result.Error = decoder.Error();
    return result;
  }
  result.Width = decoder.Width();
  result.Height = decoder.Height();
  result.Components = decoder.Components();
  // The buffer is zero-filled, so rows left undecoded after a failure stay zero; RowsDecoded says
  // how many rows are valid.
  result.Pixels.assign(size_t(decoder.RowBytes()) * size_t(result.Height), 0);
  result.RowsDecoded = decoder.ReadRows(result.Pixels.data(), decoder.RowBytes(), result.Height);
  if (decoder.Failed()) result.Error = decoder.Error();
  return result;
}

}  // namespace kw::platform
