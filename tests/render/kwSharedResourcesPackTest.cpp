// Objects two pages share (an image both pages name in resources of their
// own, or one resources dictionary both pages point to) stay usable when one
// page is packed: the other page draws them afterwards, or at the same time
// on another thread. Run under the address sanitizer build to see a fault
// as a report rather than as luck.
#include <gtest/gtest.h>

#include <thread>

#include "engine/document/kwPDFDocument.h"
#include "engine/document/kwPDFDocumentExport.h"
#include "platform/graphics/kwPaintThreads.h"
#include "support/kwPDFTemplate.h"

using namespace kw;

namespace {

// Pages 3 and 4 have resources of their own naming image 10; pages 5 and 6
// share resources dictionary 7, which names the same image. The image is a
// dark grey (0x10) 1 x 1 picture drawn over the whole 10 x 10 page.
const char* kSharing =
    "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
    "2 0 obj << /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 /MediaBox [0 0 10 10] >> endobj\n"
    "3 0 obj << /Type /Page /Parent 2 0 R /Contents 8 0 R /Resources << /XObject << /Im 10 0 R >> >> >> endobj\n"
    "4 0 obj << /Type /Page /Parent 2 0 R /Contents 8 0 R /Resources << /XObject << /Im 10 0 R >> >> >> endobj\n"
    "5 0 obj << /Type /Page /Parent 2 0 R /Contents 8 0 R /Resources 7 0 R >> endobj\n"
    "6 0 obj << /Type /Page /Parent 2 0 R /Contents 8 0 R /Resources 7 0 R >> endobj\n"
    "7 0 obj << /XObject << /Im 10 0 R >> >> endobj\n"
    "8 0 obj << /Length @LENGTH >>\nstream\nq 10 0 0 10 0 0 cm /Im Do Q\nendstream\nendobj\n"
    "10 0 obj << /Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8"
    " /ColorSpace /DeviceGray /Length 1 >>\nstream\n\x10\nendstream\nendobj\n";

uint32_t CentreOf(TkwPDFDocument& ADoc, int AIndex) {
  platform::Bitmap bitmap;
  TkwPDFDocumentExport::RenderPageAtScale(*ADoc.Pages().Items(AIndex), 1, TkwPDFRotationAngle::ra0, bitmap);
  return bitmap.GetPixel(5, 5) & 0xFFFFFFu;
}

}  // namespace

TEST(SharedResources, PackingOnePageLeavesTheOthersDrawable) {
  platform::EnsurePaintRuntime();
  TkwPDFDocument doc;
  std::string file = kwtest::BuildPDF(kSharing);
  doc.LoadFromStream(TkwBytes(file.begin(), file.end()));
  for (int first : {0, 2}) {
    EXPECT_EQ(CentreOf(doc, first), 0x101010u);
    doc.Pages().Items(first)->Pack();
    EXPECT_EQ(CentreOf(doc, first + 1), 0x101010u) << "page " << first + 2;
    EXPECT_EQ(CentreOf(doc, first), 0x101010u) << "page " << first + 1 << " drawn again";
  }
}

TEST(SharedResources, PackingWhileAnotherThreadDraws) {
  platform::EnsurePaintRuntime();
  TkwPDFDocument doc;
  std::string file = kwtest::BuildPDF(kSharing);
  doc.LoadFromStream(TkwBytes(file.begin(), file.end()));
  std::atomic<bool> wrong{false};
  std::thread drawer([&] {
    for (int round = 0; round < 2000; ++round)
      if (CentreOf(doc, 1 + 2 * (round % 2)) != 0x101010u) wrong = true;
  });
  for (int round = 0; round < 2000; ++round) {
    doc.Pages().Items(2 * (round % 2))->Pack();
    CentreOf(doc, 2 * (round % 2));
  }
  drawer.join();
  EXPECT_FALSE(wrong);
}
