/*
 * Builds a multi-page TIFF in memory: libtiff is opened on a MemoryFile through client I/O
 * callbacks when the first page is added, and each AddPage writes one directory of 8-bit RGB or
 * RGBA strips, LZW-compressed with horizontal differencing, at the given resolution. Finish closes
 * libtiff, which flushes everything into the vector, and hands the bytes over; SaveToFile writes
 * them to disk. A page is counted only after its directory is written.
 */
#include "platform/imaging/kwTiffWriter.h"

#include <algorithm>
#include <cstring>

#include <tiffio.h>

#include "platform/graphics/kwBitmap.h"
#include "platform/graphics/kwGraphicsError.h"
#include "platform/graphics/kwQtPrivate.h"
#include "platform/imaging/kwImageEncoders.h"

namespace kw::platform {

namespace {

// A growable in-memory file for libtiff's client I/O.
struct MemoryFile {
  std::vector<uint8_t> Bytes;
  uint64_t Position = 0;
};

tsize_t ReadProc(thandle_t AHandle, tdata_t ABuffer, tsize_t ASize) {
  auto* f = static_cast<MemoryFile*>(AHandle);
  // Reads at or past the end return 0 bytes; others are clamped to what remains.
  if (f->Position >= f->Bytes.size()) return 0;
  tsize_t n = tsize_t(std::min<uint64_t>(uint64_t(ASize), f->Bytes.size() - f->Position));
  std::memcpy(ABuffer, f->Bytes.data() + f->Position, size_t(n));
  f->Position += uint64_t(n);
  return n;
}

tsize_t WriteProc(thandle_t AHandle, tdata_t ABuffer, tsize_t ASize) {
  auto* f = static_cast<MemoryFile*>(AHandle);
  uint64_t end = f->Position + uint64_t(ASize);
  // Writing past the end, as after a seek beyond it, grows the vector and zero-fills any gap.
  if (end > f->Bytes.size()) f->Bytes.resize(size_t(end));
  std::memcpy(f->Bytes.data() + f->Position, ABuffer, size_t(ASize));
  f->Position = end;
  return ASize;
}

toff_t SeekProc(thandle_t AHandle, toff_t AOffset, int AWhence) {
  auto* f = static_cast<MemoryFile*>(AHandle);
  // SEEK_SET uses base 0; seeking beyond the end is allowed and only a negative target fails.
  int64_t base = AWhence == SEEK_CUR ? int64_t(f->Position) : AWhence == SEEK_END ? int64_t(f->Bytes.size()) : 0;
  int64_t target = base + int64_t(AOffset);
  if (target < 0) return toff_t(-1);
  f->Position = uint64_t(target);
  return toff_t(target);
}

// Nothing to close: the bytes remain in the MemoryFile for Finish.
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t AHandle) { return toff_t(static_cast<MemoryFile*>(AHandle)->Bytes.size()); }
// Returning 0 tells libtiff the data cannot be mapped, so it reads through ReadProc.
int MapProc(thandle_t, tdata_t*, toff_t*) { return 0; }
void UnmapProc(thandle_t, tdata_t, toff_t) {}

void SilentHandler(const char*, const char*, va_list) {}

}  // namespace

struct TiffWriter::Impl {
  MemoryFile File;
  TIFF* Tiff = nullptr;
  int Pages = 0;
};

TiffWriter::TiffWriter() : FImpl(std::make_unique<Impl>()) {}

TiffWriter::~TiffWriter() {
  // Closing an unfinished TIFF releases libtiff's handle; its bytes are dropped with the Impl.
  if (FImpl->Tiff) TIFFClose(FImpl->Tiff);
}

void TiffWriter::AddPage(const Bitmap& ABitmap, double ADpi) {
  if (ABitmap.IsNull()) throw GraphicsError("TIFF writer: null bitmap");
  Impl& d = *FImpl;
  if (!d.Tiff) {
    // libtiff's warning handler is process-wide, so this silences warnings from every TIFF use,
    // not only this writer.
    TIFFSetWarningHandler(SilentHandler);
    d.Tiff = TIFFClientOpen("memory", "w", &d.File, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc,
                            UnmapProc);
    if (!d.Tiff) throw GraphicsError("TIFF writer: cannot open the file");
  }
  QImage image = ABitmap.GetImpl().Image;
  bool alpha = image.hasAlphaChannel();
  // A format with an alpha channel is written as RGBA only if some pixel is not fully opaque;
  // converting to ARGB32 first gives straight alpha values to check.
  if (alpha) {
    QImage straight = image.convertToFormat(QImage::Format_ARGB32);
    alpha = false;
    for (int y = 0; y < straight.height() && !alpha; ++y) {
      auto* row = reinterpret_cast<const QRgb*>(straight.constScanLine(y));
      for (int x = 0; x < straight.width(); ++x)
        if (qAlpha(row[x]) != 255) {
          alpha = true;
          break;
        }
    }
  }
  // Both formats store samples in R, G, B(, A) byte order, as contiguous planar config expects;
  // RGBA8888 alpha is not premultiplied, hence the unassociated alpha tag below.
  image = image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
  if (image.isNull()) throw GraphicsError("TIFF writer: conversion failed");
  TIFF* t = d.Tiff;
  int samples = alpha ? 4 : 3;
  TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(image.width()));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(image.height()));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(samples));
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  if (alpha) {
    uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, uint16_t(1), &extra);
  }
  TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(t, TIFFTAG_XRESOLUTION, float(ADpi));
  TIFFSetField(t, TIFFTAG_YRESOLUTION, float(ADpi));
  TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  // The page index counts from 0; the total is written as 0 since it is unknown while pages are
  // still being added.
  TIFFSetField(t, TIFFTAG_PAGENUMBER, uint16_t(d.Pages), uint16_t(0));
  // Passing 0 lets libtiff choose its default rows per strip for this width.
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
  // Each row is copied into a buffer of exactly width times samples bytes, dropping Qt's line
  // padding and giving TIFFWriteScanline the writable buffer it takes.
  std::vector<uint8_t> row(size_t(image.width()) * size_t(samples));
  for (int y = 0; y < image.height(); ++y) {
    std::memcpy(row.data(), image.constScanLine(y), row.size());
    if (TIFFWriteScanline(t, row.data(), uint32_t(y), 0) < 0) throw GraphicsError("TIFF writer: cannot write a row");
  }
  // Writing the directory ends this page; fields set afterwards belong to the next one.
  if (!TIFFWriteDirectory(t)) throw GraphicsError("TIFF writer: cannot write the page");
  ++d.Pages;
}

int TiffWriter::PageCount() const { return FImpl->Pages; }

std::vector<uint8_t> TiffWriter::Finish() {
  Impl& d = *FImpl;
  // Without any page there is no TIFF and the result is empty.
  if (!d.Tiff) return {};
  TIFFClose(d.Tiff);
  d.Tiff = nullptr;
  return std::move(d.File.Bytes);
}

bool TiffWriter::SaveToFile(const std::string& APath) {
  std::vector<uint8_t> bytes = Finish();
  // No pages means no bytes, which reports false without creating a file.
  return !bytes.empty() && WriteFileBytes(APath, bytes);
}

}  // namespace kw::platform
