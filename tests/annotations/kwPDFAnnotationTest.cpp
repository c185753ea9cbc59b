// Annotations of a page: classes by subtype, the visibility rule, the
// appearance chosen, links, borders, widget characteristics, and their
// drawing after the page content.
#include <gtest/gtest.h>

#include "engine/annotations/kwPDFAnnotation.h"
#include "engine/document/kwPDFDocument.h"
#include "engine/document/kwPDFDocumentExport.h"
#include "platform/graphics/kwPaintThreads.h"
#include "support/kwPDFTemplate.h"

using namespace kw;

namespace {

// One page of 100 x 100 points, content a black bar at the bottom; forms 20
// (red), 21 (blue), 22 (green) fill their 20 x 20 box.
const char* kAnnotated =
    "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
    "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 100 100] >> endobj\n"
    "3 0 obj << /Type /Page /Parent 2 0 R /Contents 4 0 R\n"
    "  /Annots [10 0 R 11 0 R 12 0 R 13 0 R 14 0 R 15 0 R 16 0 R 17 0 R 18 0 R 19 0 R 23 0 R 24 0 R 26 0 R] >> endobj\n"
    "4 0 obj << /Length @LENGTH >>\nstream\nq 0 0 100 5 re W n 0 g 0 0 100 100 re f\nendstream\nendobj\n"
    "10 0 obj << /Type /Annot /Subtype /Square /Rect [10 10 30 30] /AP << /N 20 0 R >> /F 4 >> endobj\n"
    "11 0 obj << /Subtype /Square /Rect [50 50 70 70] /F 2 /AP << /N 21 0 R >> >> endobj\n"
    "12 0 obj << /Subtype /Square /Rect [50 10 70 30] /F 32 /AP << /N 21 0 R >> >> endobj\n"
    "13 0 obj << /Subtype /Widget /Rect [10 50 30 70] /AS /Yes /AP << /N << /Off 22 0 R /Yes 20 0 R >> >>\n"
    "  /H /T /MK << /BG [0 0 1] /R 450 /CA (4) /IF << /S /A >> >> /BS << /S /D /W 2 /D [8 2] >> >> endobj\n"
    "14 0 obj << /Subtype /Widget /Rect [75 75 95 95] /AS /Maybe /AP << /N << /Off 22 0 R /A 21 0 R /On 20 0 R >> >> >> endobj\n"
    "15 0 obj << /Subtype /Link /Rect [80 10 60 30] /Border [0 0 2 [3]] /A << /S /URI /URI (https://example.org/) >> >> endobj\n"
    "16 0 obj << /Subtype /Link /Rect [0 0 5 5] /Border [0 0 1] /A << /S /GoTo /D [3 0 R /Fit] >> >> endobj\n"
    "17 0 obj << /Subtype /Foo /Rect [0 0 5 5] >> endobj\n"
    "18 0 obj << /Rect [0 0 5 5] >> endobj\n"
    "19 0 obj << /Subtype /Ink /Rect [0 0 0 10] /AP 5 >> endobj\n"
    "20 0 obj << /Subtype /Form /BBox [0 0 20 20] /Length @LENGTH >>\nstream\n1 0 0 rg 0 0 20 20 re f\nendstream\nendobj\n"
    "21 0 obj << /BBox [0 0 20 20] /Length @LENGTH >>\nstream\n0 0 1 rg 0 0 20 20 re f\nendstream\nendobj\n"
    "22 0 obj << /BBox [0 0 20 20] /Length @LENGTH >>\nstream\n0 1 0 rg 0 0 20 20 re f\nendstream\nendobj\n"
    "23 0 obj << /Subtype /Text /Rect [0 0 5 5] /Border [0 0 -1] >> endobj\n"
    "24 0 obj << /Subtype /Stamp /Rect [40 80 50 90] /AP 20 0 R >> endobj\n"
    "26 0 obj << /Subtype /Circle /Rect [35 35 45 45] /AP << /N 27 0 R >> >> endobj\n"
    "27 0 obj << /BBox [0 0 0 20] /Length @LENGTH >>\nstream\n1 0 0 rg 0 0 20 20 re f\nendstream\nendobj\n";

// Parses the fixture into a new document. Each test loads its own copy, so edits such as the
// border style changes in one test never reach another.
std::unique_ptr<TkwPDFDocument> Load() {
  auto doc = std::make_unique<TkwPDFDocument>();
  std::string file = kwtest::BuildPDF(kAnnotated);
  doc->LoadFromStream(TkwBytes(file.begin(), file.end()));
  return doc;
}

// Reads the first page's annotation list fresh on each call. The tests index into this list. It
// leaves out object 17 (unknown /Foo) and object 18 (no subtype), so index 7 is object 19, index 8
// is object 23, index 9 is object 24 and index 10 is object 26.
std::vector<TkwPDFAnnotationRef> Annotations(TkwPDFDocument& ADoc) {
  return kwGetPageAnnotations(*ADoc.Catalog().Pages().GetPage(0)->Data());
}

// Fetches entry AIndex as class T. The call to at throws std::out_of_range for an index past the
// end. The dynamic_cast gives null when the entry is another class, so a wrong index shows up as a
// null pointer and not as a wrong object.
template <class T>
T* At(const std::vector<TkwPDFAnnotationRef>& AList, size_t AIndex) {
  return dynamic_cast<T*>(AList.at(AIndex).get());
}

}  // namespace

TEST(Annotations, ClassesBySubtypeAndVisibility) {
  auto doc = Load();
  std::vector<TkwPDFAnnotationRef> list = Annotations(*doc);
  std::vector<std::string> kinds;
  // Records each annotation's subtype name in list order, so the expected vector below also pins
  // down the order of the /Annots array.
  for (const auto& a : list) kinds.push_back(a->GetTypeName());
  // Unknown and missing subtypes give nothing.
  EXPECT_EQ(kinds, (std::vector<std::string>{"Square", "Square", "Square", "Widget", "Widget", "Link", "Link", "Ink",
                                             "Text", "Stamp", "Circle"}));
  // Flags follow the PDF annotation flags: /F 4 is Print, /F 2 is Hidden, /F 32 is NoView. Index 5
  // (object 15) has no /F, so it is shown but not printed. Index 7 (object 19) has Rect [0 0 0
  // 10], which is zero wide.
  struct TCase {
    size_t Index;
    bool Visible, Printable;
  } cases[] = {
      {0, true, true},    // Print flag alone changes nothing on screen
      {1, false, false},  // Hidden
      {2, false, false},  // NoView (not printed either: no Print flag)
      {5, true, false},   // left > right is normalized
      {7, false, false},  // zero width
  };
  for (const TCase& c : cases) {
    // Tags any failure with the case's list index, so a mismatch names the annotation it came
    // from.
    SCOPED_TRACE(c.Index);
    EXPECT_EQ(list[c.Index]->IsVisible(), c.Visible);
    EXPECT_EQ(list[c.Index]->IsPrintable(), c.Printable);
  }
  // Object 15 gives Rect [80 10 60 30]. Its corners are swapped into left 60, bottom 10, right 80,
  // top 30.
  EXPECT_EQ(list[5]->Rect(), TkwPDFRectangle(60, 10, 80, 30));
  // An "AP" of the wrong type is no appearance.
  EXPECT_EQ(list[7]->Appearance(), nullptr);
  // A malformed "Border" aborts the first reading of the keys.
  EXPECT_THROW(list[8]->Rect(), EkwPDFAbortException);
}

TEST(Annotations, AppearanceStateChoosesTheForm) {
  auto doc = Load();
  std::vector<TkwPDFAnnotationRef> list = Annotations(*doc);
  // Object 13: its /AS is /Yes, and its normal appearance has the states /Off (form 22) and /Yes
  // (form 20).
  auto* yes = At<TkwPDFWidgetAnnotation>(list, 3);
  // Object 14: its /AS is /Maybe, which is not a key of its normal appearance. That appearance
  // holds /Off (22), /A (21) and /On (20).
  auto* maybe = At<TkwPDFWidgetAnnotation>(list, 4);
  auto normal = TkwPDFAnnotationAppearanceState::asNormal;
  // Without a state name, the call uses the annotation's own /AS, so /Yes selects form 20.
  EXPECT_EQ(yes->GetAppearanceForm(normal)->Number(), 20);
  // A named state overrides /AS. "Off" selects form 22.
  EXPECT_EQ(yes->GetAppearanceForm(normal, "Off")->Number(), 22);
  // The on name is the state that is not Off, here "Yes".
  EXPECT_EQ(yes->GetOnAppearanceName(), "Yes");
  // A state the appearance lacks draws the default form: "On" over the first other.
  EXPECT_EQ(maybe->GetAppearanceForm(normal)->Number(), 20);
  // Object 14 has no /D (down) appearance at all. Yet asking for one still returns form 20, the
  // same default the missing normal state falls back to.
  EXPECT_EQ(maybe->EnsureAppearanceForm(TkwPDFAnnotationAppearanceState::asDown)->Number(), 20);
  // The state names come back in the order they appear in the /N dictionary.
  EXPECT_EQ(yes->Appearance()->GetNames(), (std::vector<std::string>{"Off", "Yes"}));
  // "AP" that is a stream is the normal appearance.
  EXPECT_EQ(list[9]->GetAppearanceForm(normal)->Number(), 20);
  // A stream /AP supplies only the normal appearance, so no down form exists.
  EXPECT_EQ(list[9]->GetAppearanceForm(TkwPDFAnnotationAppearanceState::asDown), nullptr);
}

TEST(Annotations, LinksBordersAndWidgetKeys) {
  auto doc = Load();
  std::vector<TkwPDFAnnotationRef> list = Annotations(*doc);
  // Index 5 is object 15 (URI action). Index 6 is object 16 (GoTo action with the destination [3 0
  // R /Fit]).
  auto* uri = At<TkwPDFLinkAnnotation>(list, 5);
  auto* goTo = At<TkwPDFLinkAnnotation>(list, 6);
  // A URI link's hint is its address. A GoTo link has an empty hint.
  EXPECT_EQ(uri->Hint(), "https://example.org/");
  EXPECT_EQ(goTo->Hint(), "");
  TkwRectF b = uri->Bounds();
  // Bounds come from the normalized rectangle 60..80 by 10..30. Top holds the larger y, 30, and
  // Bottom holds the smaller, 10.
  EXPECT_EQ(std::vector<float>({b.Left, b.Top, b.Right, b.Bottom}), std::vector<float>({60, 30, 80, 10}));
  // The destination names page object 3, the document's only page, so it resolves to page index 0.
  EXPECT_EQ(goTo->InteractiveOperation().FDestination->PageIndex(), 0);
  // A URI action carries no destination.
  EXPECT_EQ(uri->InteractiveOperation().FDestination, nullptr);

  // In /Border [0 0 2 [3]], the third element is the line width, 2. The fourth element is the dash
  // array [3].
  EXPECT_EQ(uri->Border()->LineWidth(), 2);
  EXPECT_EQ(uri->Border()->LineStyle().FPattern, std::vector<double>{3});
  // Writing the border back out reproduces the array it was read from.
  EXPECT_EQ(kwPDFToString(uri->Border()->ToArray().get()), "[0 0 2 [3]]");
  // Object 16's /Border [0 0 1] matches the PDF default border, so it counts as default.
  EXPECT_TRUE(goTo->Border()->IsDefault());

  auto* widget = At<TkwPDFWidgetAnnotation>(list, 3);
  // Object 13's /H /T gives the toggle highlighting mode.
  EXPECT_EQ(widget->HighlightingMode(), TkwPDFAnnotationHighlightingMode::ahmToggle);
  // Object 14 has no /H entry, and its mode reads as none.
  EXPECT_EQ(At<TkwPDFWidgetAnnotation>(list, 4)->HighlightingMode(), TkwPDFAnnotationHighlightingMode::ahmNone);
  TkwPDFWidgetAppearanceCharacteristics& mk = widget->AppearanceCharacteristics();
  // /R 450 comes back as 90, which is a whole turn (360) less.
  EXPECT_EQ(mk.RotationAngle(), 90);
  EXPECT_EQ(mk.Caption(), u"4");
  // The background components are taken from /MK /BG [0 0 1].
  EXPECT_EQ(widget->BackgroundColor().Components(), (std::vector<double>{0, 0, 1}));
  EXPECT_EQ(mk.IconFit().ScalingCircumstances(), TkwPDFIconScalingCircumstances::iscNever);  // no "SW"
  // /IF << /S /A >> selects anamorphic scaling.
  EXPECT_EQ(mk.IconFit().ScalingType(), TkwPDFIconScalingType::istAnamorphic);
  // The box is the /BBox of form 20, the form chosen by the widget's /AS /Yes.
  EXPECT_EQ(widget->GetAppearanceBBox(), TkwPDFRectangle(0, 0, 20, 20));
  // Read from /BS << /S /D /W 2 /D [8 2] >>: dashed style, width 2, dash array [8 2].
  TkwPDFAnnotationBorderStyle& bs = widget->BorderStyle();
  EXPECT_EQ(bs.Style(), TkwPDFBorderStyle::bsDash);
  EXPECT_EQ(widget->BorderWidth(), 2);
  // Changing the width rescales the dash pattern in proportion. [8 2] at width 2 is 4 and 1
  // widths, so at width 3 it becomes 12 and 3.
  bs.SetWidth(3);
  EXPECT_EQ(bs.LineStyle().FPattern, (std::vector<double>{12, 3}));
  // Switching to dots replaces the pattern with one width on and one width off. At width 3 that is
  // [3 3].
  bs.SetStyle(TkwPDFBorderStyle::bsDot);
  EXPECT_EQ(bs.LineStyle().FPattern, (std::vector<double>{3, 3}));
  EXPECT_EQ(bs.Style(), TkwPDFBorderStyle::bsDot);
}

TEST(Annotations, IconFitPositionsAreChecked) {
  // Builds an /IF dictionary with /A set from the chosen text and /SW /B, then reads it into a
  // fresh icon fit. Any other text gets an empty /A array.
  auto read = [](const std::string& AText) {
    TkwPDFDictionaryRef dict(new TkwPDFDictionary);
    std::vector<double> a;
    // 1.2 lies outside the 0..1 range allowed for a position fraction.
    if (AText == "bad") a = {0.5, 1.2};
    if (AText == "good") a = {0.25, 1};
    dict->AddDoubleArray("A", a);
    dict->AddName("SW", "B");
    TkwPDFRef<TkwPDFIconFit> fit(new TkwPDFIconFit);
    fit->Read(dict.get());
    return fit;
  };
  // The out-of-range vertical position makes Read throw EkwPDFAbortException.
  EXPECT_THROW(read("bad"), EkwPDFAbortException);
  TkwPDFRef<TkwPDFIconFit> fit = read("good");
  EXPECT_EQ(fit->HorizontalPosition(), 0.25f);
  EXPECT_EQ(fit->VerticalPosition(), 1.0f);
  // /SW /B scales the icon only when it is bigger than the annotation rectangle.
  EXPECT_EQ(fit->ScalingCircumstances(), TkwPDFIconScalingCircumstances::iscBiggerThanAnnotationRectangle);
}

TEST(Annotations, AppearancesAreDrawnAfterTheContent) {
  auto doc = Load();
  // The paint runtime must be set up before a bitmap is created or drawn into.
  platform::EnsurePaintRuntime();
  platform::Bitmap bitmap;
  // At scale 1 the 100 x 100 point page gives 100 x 100 pixels, one pixel per point, unrotated.
  TkwPDFDocumentExport::RenderPageAtScale(*doc->Pages().Items(0), 1, TkwPDFRotationAngle::ra0, bitmap, nullptr,
                                          nullptr);
  // Bitmap rows run top-down while PDF y runs upward, so PDF y maps to row 99 - y. The mask drops
  // the alpha byte, leaving the RGB value to compare.
  auto at = [&](int X, int Y) { return bitmap.GetPixel(X, 99 - Y) & 0xFFFFFFu; };
  EXPECT_EQ(at(2, 2), 0x000000u);   // the content, whose clip is not left to the annotations
  EXPECT_EQ(at(20, 20), 0xFF0000u);  // visible square
  EXPECT_EQ(at(60, 60), 0xFFFFFFu);  // hidden
  EXPECT_EQ(at(60, 20), 0xFFFFFFu);  // no view
  // Object 13's /AS /Yes draws form 20, which is red, over its box at 10..30 by 50..70.
  EXPECT_EQ(at(20, 60), 0xFF0000u);  // widget in state Yes
  EXPECT_EQ(at(85, 85), 0xFF0000u);  // missing state: the default form "On"
  EXPECT_EQ(at(45, 85), 0xFF0000u);  // "AP" as a stream
  EXPECT_EQ(at(40, 40), 0xFFFFFFu);  // a form box without width is not drawn
}

TEST(Annotations, AnnotationsInHiddenOptionalContentAreNotDrawn) {
  const char* body =
      "1 0 obj << /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [5 0 R 6 0 R]"
      " /D << /ON [5 0 R] /OFF [6 0 R] >> >> >> endobj\n"
      "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 100 100] >> endobj\n"
      "3 0 obj << /Type /Page /Parent 2 0 R /Annots [10 0 R 11 0 R] >> endobj\n"
      "5 0 obj << /Type /OCG /Name (Shown) >> endobj\n"
      "6 0 obj << /Type /OCG /Name (Hidden) >> endobj\n"
      "10 0 obj << /Subtype /Square /Rect [10 10 30 30] /OC 5 0 R /AP << /N 20 0 R >> >> endobj\n"
      "11 0 obj << /Subtype /Square /Rect [50 50 70 70] /OC << /Type /OCMD /OCGs 6 0 R >> /AP << /N 20 0 R >> >> endobj\n"
      "20 0 obj << /BBox [0 0 20 20] /Length @LENGTH >>\nstream\n1 0 0 rg 0 0 20 20 re f\nendstream\nendobj\n";
  // The page has no /Contents, so only the annotations can put colour on it.
  TkwPDFDocument doc;
  std::string file = kwtest::BuildPDF(body);
  doc.LoadFromStream(TkwBytes(file.begin(), file.end()));
  platform::EnsurePaintRuntime();
  platform::Bitmap bitmap;
  TkwPDFDocumentExport::RenderPageAtScale(*doc.Pages().Items(0), 1, TkwPDFRotationAngle::ra0, bitmap, nullptr,
                                          nullptr);
  // Row 79 is PDF y 20, inside object 10. Its /OC is group 5, which the default configuration
  // lists under /ON, so the red square is drawn.
  EXPECT_EQ(bitmap.GetPixel(20, 79) & 0xFFFFFFu, 0xFF0000u);  // group on
  // Row 39 is PDF y 60, inside object 11. Its membership dictionary names group 6, which /D lists
  // under /OFF, so the square stays white.
  EXPECT_EQ(bitmap.GetPixel(60, 39) & 0xFFFFFFu, 0xFFFFFFu);  // membership of a group that is off
}
