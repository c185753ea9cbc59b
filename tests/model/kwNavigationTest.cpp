// Destinations, named destinations, actions, the outline tree, bookmarks and
// the opening action, on small fixtures.
#include <gtest/gtest.h>

#include "engine/document/kwPDFDocument.h"
#include "support/kwPDFTemplate.h"

using namespace kw;

namespace {

// Three pages of 600 x 800 points; object 20 holds destination arrays under
// test keys, 21 action dictionaries; the catalog has a name tree, an old
// "Dests" dictionary and an outline tree (30…).
const char* kNavigation =
    "1 0 obj << /Type /Catalog /Pages 2 0 R /Outlines 30 0 R /OpenAction 40 0 R\n"
    "  /Names << /Dests 10 0 R >> /Dests << /old [5 0 R /Fit] >> >> endobj\n"
    "2 0 obj << /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 600 800] >> endobj\n"
    "3 0 obj << /Type /Page /Parent 2 0 R >> endobj\n"
    "4 0 obj << /Type /Page /Parent 2 0 R >> endobj\n"
    "5 0 obj << /Type /Page /Parent 2 0 R >> endobj\n"
    // The name tree: two leaves with a key in common, a kid that lists itself.
    "10 0 obj << /Kids [11 0 R 12 0 R 10 0 R] >> endobj\n"
    "11 0 obj << /Names [(intro) [4 0 R /FitH 700] (dup) [3 0 R /Fit]] >> endobj\n"
    "12 0 obj << /Names [(dup) [5 0 R /Fit] (viaDict) 13 0 R (viaAction) 22 0 R] >> endobj\n"
    "13 0 obj << /D [5 0 R /XYZ 1 2 3] >> endobj\n"
    "20 0 obj <<\n"
    "  /xyzNulls [3 0 R /XYZ null null null] /xyzZoom0 [3 0 R /XYZ 10 20 0] /xyzTop [3 0 R /XYZ 50]\n"
    "  /xyzHigh [4 0 R /XYZ 5 5000 2] /noKind [3 0 R] /fitR [3 0 R /FitR 300 400 100 200]\n"
    "  /fitH [3 0 R /FitH 700] /fitHBare [3 0 R /FitH] /fitV [3 0 R /FitV 30 0 0] /fitB [4 0 R /FitB]\n"
    "  /fitBH [4 0 R /FitBH 10] /fitBV [4 0 R /FitBV 20] /byIndex [2 /Fit] /byIndexFar [7 /Fit]\n"
    "  /missingPage [99 0 R /Fit] /unknownKind [3 0 R /Zoom 2] /fitHFour [3 0 R /FitH 1 2]\n"
    "  /empty [] /named (intro) /namedOld /old /ref 13 0 R /refAction 22 0 R >> endobj\n"
    "21 0 obj << /uri << /S /URI /URI (https://example.org/a b) >>\n"
    "  /nextOne << /S /Named /N /NextPage /Next << /S /Named /N /LastPage >> >>\n"
    "  /nextTwo << /S /Named /N /FirstPage /Next [23 0 R << /S /URI /URI (x:y) >>] >>\n"
    "  /foreign << /Type /Annot /S /URI /URI (x:y) >> /unknown << /S /Dance >>\n"
    "  /js << /S /JavaScript /JS (app.alert\\(1\\)) >> /launch << /S /Launch /F (calc.exe) >>\n"
    "  /remote << /S /GoToR /F (other.pdf) /D [0 /Fit] >> /loop 24 0 R >> endobj\n"
    "22 0 obj << /S /GoTo /D [4 0 R /Fit] >> endobj\n"
    "23 0 obj << /S /Named /N /PrevPage >> endobj\n"
    "24 0 obj << /S /Named /N /NextPage /Next 25 0 R >> endobj\n"
    "25 0 obj << /S /Named /N /PrevPage /Next [24 0 R 25 0 R] >> endobj\n"
    // Outlines: A (open, 2 children: A1 closed by -3 with one child, A2 by
    // name), B (no Count) with a GoTo action, C leads nowhere; C's Next
    // returns to A.
    "30 0 obj << /Type /Outlines /First 31 0 R /Last 33 0 R /Count 3 >> endobj\n"
    "31 0 obj << /Title (A) /Parent 30 0 R /Next 32 0 R /First 34 0 R /Last 35 0 R /Count 2 /Dest [3 0 R /Fit]\n"
    "  /C [1 0 0] /F 3 >> endobj\n"
    "32 0 obj << /Title <FEFF00420020263A> /Parent 30 0 R /Prev 31 0 R /Next 33 0 R /A 22 0 R >> endobj\n"
    "33 0 obj << /Title (C) /Parent 30 0 R /Prev 32 0 R /Next 31 0 R /Dest [99 0 R /Fit] >> endobj\n"
    "34 0 obj << /Title (A1) /Parent 31 0 R /Next 35 0 R /First 36 0 R /Last 36 0 R /Count -3 /Dest (intro) >> endobj\n"
    "35 0 obj << /Title (A2) /Parent 31 0 R /Prev 34 0 R /Dest /old >> endobj\n"
    "36 0 obj << /Title (A1a) /Parent 34 0 R /Dest [4 0 R /Fit] /First 36 0 R >> endobj\n"
    "40 0 obj << /S /GoTo /D (viaDict) >> endobj\n";

std::unique_ptr<TkwPDFDocument> Load(const std::string& ABody) {
  auto doc = std::make_unique<TkwPDFDocument>();
  std::string file = kwtest::BuildPDF(ABody);
  doc->LoadFromStream(TkwBytes(file.begin(), file.end()));
  return doc;
}

TkwPDFDictionary* Object(TkwPDFDocument& ADoc, int32_t ANumber) {
  return kwAsDictionary(ADoc.Repository().GetObject(ANumber));
}

TkwPDFDestinationRef Destination(TkwPDFDocument& ADoc, const char* AKey) {
  TkwPDFDestinationInfoRef info = kwGetDestinationInfo(ADoc.Repository(), Object(ADoc, 20), AKey);
  return TkwPDFDestinationRef(info ? info->GetDestination(&ADoc.Catalog(), true) : nullptr);
}

struct TRecorder : IkwPDFInteractivityController {
  std::vector<std::string> Calls;
  void GoToFirstPage() override { Calls.push_back("first"); }
  void GoToLastPage() override { Calls.push_back("last"); }
  void GoToNextPage() override { Calls.push_back("next"); }
  void GoToPreviousPage() override { Calls.push_back("prev"); }
  void OpenURI(const std::string& AURI) override { Calls.push_back("uri " + AURI); }
  void ShowTarget(const TkwPDFTarget& ATarget) override { Calls.push_back("page " + std::to_string(ATarget.FPageIndex)); }
  void OpenFile(const std::string& AFileName, bool ALaunch) override {
    Calls.push_back((ALaunch ? "launch " : "file ") + AFileName);
  }
};

}  // namespace

TEST(Destinations, KindsGiveTheirTargets) {
  auto doc = Load(kNavigation);
  const float N = kwNotGiven;
  struct TCase {
    const char* Key;
    TkwPDFTargetMode Mode;
    int32_t Page;
    float X, Y, Zoom;
    double Width, Height;
  } cases[] = {
      {"xyzNulls", TkwPDFTargetMode::tmXYZ, 0, N, N, N, 0, 0},
      {"xyzZoom0", TkwPDFTargetMode::tmXYZ, 0, 10, 20, N, 0, 0},
      {"xyzTop", TkwPDFTargetMode::tmXYZ, 0, N, 50, N, 0, 0},
      {"xyzHigh", TkwPDFTargetMode::tmXYZ, 1, 5, 800, 2, 0, 0},  // the top is limited to the page height
      {"noKind", TkwPDFTargetMode::tmXYZ, 0, N, N, N, 0, 0},
      {"fitR", TkwPDFTargetMode::tmFitRectangle, 0, 100, 400, N, 200, 200},
      {"fitH", TkwPDFTargetMode::tmFitHorizontally, 0, N, 700, N, 0, 0},
      {"fitHBare", TkwPDFTargetMode::tmFitHorizontally, 0, N, N, N, 0, 0},
      {"fitV", TkwPDFTargetMode::tmFitVertically, 0, 30, N, N, 0, 0},
      {"fitB", TkwPDFTargetMode::tmFitBBox, 1, N, N, N, 0, 0},
      {"fitBH", TkwPDFTargetMode::tmFitBBoxHorizontally, 1, N, 10, N, 0, 0},
      {"fitBV", TkwPDFTargetMode::tmFitBBoxVertically, 1, 20, N, N, 0, 0},
      {"byIndex", TkwPDFTargetMode::tmFit, 2, N, N, N, 0, 0},  // an integer page is an index
      {"named", TkwPDFTargetMode::tmFitHorizontally, 1, N, 700, N, 0, 0},
      {"namedOld", TkwPDFTargetMode::tmFit, 2, N, N, N, 0, 0},
      {"ref", TkwPDFTargetMode::tmXYZ, 2, 1, 2, 3, 0, 0},
      {"refAction", TkwPDFTargetMode::tmFit, 1, N, N, N, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Key);
    TkwPDFDestinationRef destination = Destination(*doc, c.Key);
    ASSERT_NE(destination, nullptr);
    TkwPDFTarget t = destination->Target();
    EXPECT_EQ(t.FMode, c.Mode);
    EXPECT_EQ(t.FPageIndex, c.Page);
    EXPECT_EQ(t.FX, c.X);
    EXPECT_EQ(t.FY, c.Y);
    EXPECT_EQ(t.FZoom, c.Zoom);
    EXPECT_EQ(t.FWidth, c.Width);
    EXPECT_EQ(t.FHeight, c.Height);
  }
}

TEST(Destinations, BadArraysAndMissingPages) {
  auto doc = Load(kNavigation);
  EXPECT_FALSE(Destination(*doc, "missingPage")->Target().IsValid());
  EXPECT_FALSE(Destination(*doc, "byIndexFar")->Target().IsValid());
  EXPECT_EQ(Destination(*doc, "unknownKind"), nullptr);
  EXPECT_THROW(Destination(*doc, "empty"), EkwPDFException);
  EXPECT_THROW(Destination(*doc, "fitHFour"), EkwPDFException);
  // Written back as an array: page reference, kind, parameters (null when not given).
  EXPECT_EQ(kwPDFToString(Destination(*doc, "fitR")->ToArray().get()), "[3 0 R /FitR 100 200 300 400]");
  EXPECT_EQ(kwPDFToString(Destination(*doc, "xyzTop")->ToArray().get()), "[3 0 R /XYZ null 50 null]");
}

TEST(Destinations, NameTreeLookUps) {
  auto doc = Load(kNavigation);
  TkwPDFCustomTree& tree = doc->Catalog().Names().PageDestinations();
  EXPECT_EQ(tree.GetKeys(), (std::vector<std::string>{"intro", "dup", "viaDict", "viaAction"}));
  // The first leaf's value wins.
  EXPECT_EQ(kwFindNamedDestination(&doc->Catalog(), "dup")->Target().FPageIndex, 0);
  EXPECT_EQ(kwFindNamedDestination(&doc->Catalog(), "viaDict")->Target().FPageIndex, 2);
  EXPECT_EQ(kwFindNamedDestination(&doc->Catalog(), "viaAction")->Target().FPageIndex, 1);
  EXPECT_EQ(kwFindNamedDestination(&doc->Catalog(), "old")->Target().FPageIndex, 2);
  EXPECT_EQ(kwFindNamedDestination(&doc->Catalog(), "absent"), nullptr);
}

TEST(Actions, KindsNextChainsAndSafety) {
  auto doc = Load(kNavigation);
  TkwPDFDocumentRepository& repository = doc->Repository();
  TkwPDFDictionary* actions = Object(*doc, 21);
  auto run = [&](const char* AKey) {
    TRecorder recorder;
    if (TkwPDFActionRef action = kwGetActionEntry(repository, actions, AKey)) action->ExecuteAll(recorder);
    return recorder.Calls;
  };
  EXPECT_EQ(run("uri"), (std::vector<std::string>{"uri https://example.org/a b"}));
  EXPECT_EQ(run("nextOne"), (std::vector<std::string>{"next", "last"}));
  EXPECT_EQ(run("nextTwo"), (std::vector<std::string>{"first", "prev", "uri x:y"}));
  // A chain that returns to itself runs each action once.
  EXPECT_EQ(run("loop"), (std::vector<std::string>{"next", "prev"}));
  // Scripts are data: nothing is carried out. Programs and other files are
  // handed to the controller (which asks its user) and never opened here.
  EXPECT_TRUE(run("js").empty());
  EXPECT_EQ(run("launch"), (std::vector<std::string>{"launch calc.exe"}));
  EXPECT_EQ(run("remote"), (std::vector<std::string>{"file other.pdf"}));
  auto* js = dynamic_cast<TkwPDFJavaScriptAction*>(kwGetActionEntry(repository, actions, "js").get());
  ASSERT_NE(js, nullptr);
  EXPECT_EQ(js->Script(), "app.alert(1)");
  auto* launch = dynamic_cast<TkwPDFLaunchAction*>(kwGetActionEntry(repository, actions, "launch").get());
  ASSERT_NE(launch, nullptr);
  EXPECT_EQ(launch->FileName(), "calc.exe");
  auto* remote = dynamic_cast<TkwPDFRemoteGoToAction*>(kwGetActionEntry(repository, actions, "remote").get());
  ASSERT_NE(remote, nullptr);
  EXPECT_EQ(remote->FileName(), "other.pdf");
  EXPECT_EQ(kwGetActionEntry(repository, actions, "unknown"), nullptr);
  EXPECT_THROW(kwGetActionEntry(repository, actions, "foreign"), EkwPDFException);
  // The same numbered action is one object.
  EXPECT_EQ(kwGetAction(repository, 22), kwGetAction(repository, 22));
}

TEST(Outlines, TreeCountsCyclesAndStyles) {
  auto doc = Load(kNavigation);
  TkwPDFOutlines& outlines = doc->Catalog().Outlines();
  std::vector<TkwPDFOutline*> top = outlines.Children();
  ASSERT_EQ(top.size(), 3u);  // C's Next back to A ends the chain
  EXPECT_EQ(top[0]->Title(), u"A");
  EXPECT_EQ(top[1]->Title(), u"B \u263A");
  EXPECT_TRUE(top[0]->IsBold());
  EXPECT_TRUE(top[0]->IsItalic());
  EXPECT_EQ(top[0]->Color(), (std::vector<double>{1, 0, 0}));
  EXPECT_FALSE(top[0]->Closed());
  EXPECT_TRUE(top[1]->Closed());  // no Count
  std::vector<TkwPDFOutline*> a = top[0]->Children();
  ASSERT_EQ(a.size(), 2u);
  EXPECT_TRUE(a[0]->Closed());  // Count -3
  ASSERT_EQ(a[0]->Children().size(), 1u);
  EXPECT_TRUE(a[0]->Children()[0]->Children().empty());  // an item whose First is itself
  EXPECT_EQ(top[0]->Count(), 2);
  EXPECT_EQ(outlines.Count(), 5);
  auto page = [](TkwPDFOutline* AItem) {
    TkwPDFCustomDestination* d = AItem->ActualDestination();
    return d ? d->PageIndex() : -100;
  };
  EXPECT_EQ(page(top[0]), 0);
  EXPECT_EQ(page(top[1]), 1);  // through the GoTo action
  EXPECT_EQ(page(top[2]), -1);  // a page that is not in the document
  EXPECT_EQ(page(a[0]), 1);     // named, from the name tree
  EXPECT_EQ(page(a[1]), 2);     // named, from the old dictionary
  TkwPDFBookmarkList& bookmarks = doc->Catalog().Bookmarks();
  ASSERT_EQ(bookmarks.Count(), 3);
  EXPECT_EQ(bookmarks.GetItem(0)->Children().Count(), 2);
  EXPECT_EQ(bookmarks.GetItem(1)->GetOperation().FDestination->PageIndex(), 1);
  // Open or closed as the outline says: A has a positive count, B none, A1 a negative one.
  EXPECT_TRUE(bookmarks.GetItem(0)->Expanded());
  EXPECT_FALSE(bookmarks.GetItem(1)->Expanded());
  EXPECT_FALSE(bookmarks.GetItem(0)->Children().GetItem(0)->Expanded());
}

TEST(Outlines, DeletingAPageRemovesItsItems) {
  auto doc = Load(kNavigation);
  doc->Catalog().Bookmarks();
  doc->Catalog().Pages().Delete(1);
  std::vector<TkwPDFOutline*> top = doc->Catalog().Outlines().Children();
  ASSERT_EQ(top.size(), 2u);  // B led to the deleted page
  EXPECT_EQ(top[0]->Title(), u"A");
  EXPECT_EQ(top[1]->Title(), u"C");
  std::vector<TkwPDFOutline*> a = top[0]->Children();
  ASSERT_EQ(a.size(), 1u);  // A1 (named "intro") led there too, with its child
  EXPECT_EQ(a[0]->Title(), u"A2");
  EXPECT_EQ(top[0]->Count(), 1);
  EXPECT_EQ(doc->Catalog().Bookmarks().Count(), 2);
}

TEST(Outlines, DamagedTreesAreEmptyOrCut) {
  // A first child with "Prev" makes the tree unreadable: no outline, a warning.
  auto doc = Load(
      "1 0 obj << /Type /Catalog /Pages 2 0 R /Outlines 3 0 R >> endobj\n"
      "2 0 obj << /Type /Pages /Kids [] /Count 0 >> endobj\n"
      "3 0 obj << /First 4 0 R /Count 1 >> endobj\n"
      "4 0 obj << /Title (x) /Prev 4 0 R >> endobj\n");
  EXPECT_FALSE(doc->Catalog().Outlines().HasChildren());
  EXPECT_GT(doc->Warnings().Count(), 0u);
  // An outline whose root is its own first child, and an absurd count.
  auto self = Load(
      "1 0 obj << /Type /Catalog /Pages 2 0 R /Outlines 3 0 R >> endobj\n"
      "2 0 obj << /Type /Pages /Kids [] /Count 0 >> endobj\n"
      "3 0 obj << /First 3 0 R /Count 2147483647 >> endobj\n");
  EXPECT_FALSE(self->Catalog().Outlines().HasChildren());
}

TEST(OpenAction, DestinationOrAction) {
  auto doc = Load(kNavigation);
  TkwPDFInteractiveOperation operation = doc->Catalog().OpenAction();
  ASSERT_TRUE(operation.IsValid());
  TRecorder recorder;
  operation.Execute(recorder);
  EXPECT_EQ(recorder.Calls, (std::vector<std::string>{"page 2"}));
  auto array = Load(
      "1 0 obj << /Type /Catalog /Pages 2 0 R /OpenAction [3 0 R /Fit] >> endobj\n"
      "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 10 10] >> endobj\n"
      "3 0 obj << /Type /Page /Parent 2 0 R >> endobj\n");
  ASSERT_NE(array->Catalog().OpenAction().FDestination, nullptr);
  EXPECT_EQ(array->Catalog().OpenAction().FDestination->PageIndex(), 0);
}
