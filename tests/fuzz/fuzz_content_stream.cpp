// Content streams: the command parser on the raw bytes, then the same bytes
// as the content of a small page (with a font, an image, a form, a shading,
// a pattern and an ExtGState to name) drawn at low resolution, so that every
// operator runs with hostile operands.
#include "engine/content/kwPDFCommand.h"
#include "engine/document/kwPDFDocumentExport.h"
#include "kwFuzzDocument.h"
#include "platform/graphics/kwBitmap.h"
#include "platform/graphics/kwPaintThreads.h"

using namespace kw;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kw::platform::EnsurePaintRuntime();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (kwfuzz::TooLarge(ASize, 16 * 1024)) return 0;
  const TkwBytes content(AData, AData + ASize);
  kwfuzz::Tolerate([&] {
    TkwPDFCommandListRef list(new TkwPDFCommandList());
    list->Parse(nullptr, content, nullptr);
  });

  const std::string stream(content.begin(), content.end());
  const std::string pdf = kwfuzz::BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R /Resources 5 0 R >>",
      kwfuzz::StreamObject("", stream),
      "<< /Font << /F1 6 0 R >> /XObject << /Im1 7 0 R /Fm1 8 0 R >> /ExtGState << /G1 << /CA 0.5 /ca 0.5 /LW 2 "
      "/BM /Multiply >> >> /Shading << /Sh1 9 0 R >> /Pattern << /P1 << /PatternType 2 /Shading 9 0 R >> >> "
      "/ColorSpace << /CS1 [/Indexed /DeviceRGB 1 <FF000000FF00>] >> >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      kwfuzz::StreamObject("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
                           "/BitsPerComponent 8",
                           std::string("\x00\x40\x80\xff", 4)),
      // The form names the page's resources: a form that draws itself ends
      // at the interpreter's nesting bound.
      kwfuzz::StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources 5 0 R",
                           "0 0 5 5 re f /Fm1 Do Q"),
      "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Function << /FunctionType 2 /Domain [0 1] "
      "/C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>",
  });
  std::unique_ptr<TkwPDFDocument> document =
      kwfuzz::OpenDocument(reinterpret_cast<const uint8_t*>(pdf.data()), pdf.size());
  if (!document) return 0;
  kwfuzz::Tolerate([&] {
    if (TkwPDFPage* page = document->Pages().Items(0)) {
      platform::Bitmap bitmap;
      TkwPDFDocumentExport::RenderPageAtScale(*page, 0.5, TkwPDFRotationAngle::ra0, bitmap, nullptr);
    }
  });
  return 0;
}
