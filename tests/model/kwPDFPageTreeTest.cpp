#include <gtest/gtest.h>

#include <thread>

#include "engine/document/kwPDFDocument.h"
#include "support/kwPDFTemplate.h"

using namespace kw;

namespace {

std::unique_ptr<TkwPDFDocument> Load(const std::string& ATemplate, const kwtest::TPDFOptions& AOptions = {}) {
  auto doc = std::make_unique<TkwPDFDocument>();
  doc->LoadFromStream(kwtest::BuildPDFBytes(ATemplate, AOptions));
  return doc;
}

// A catalog and a root node with the given entries and kids.
std::string Tree(const std::string& ARootEntries, const std::string& AKids) {
  return "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
         "2 0 obj << /Type /Pages " + ARootEntries + " /Kids [" + AKids + "] >> endobj\n";
}

}  // namespace

TEST(PageTree, AttributesAreInherited) {
  auto doc = Load(Tree("/MediaBox [0 0 612 792] /Rotate 90 /Resources 9 0 R", "3 0 R 4 0 R") +
                  "3 0 obj << /Type /Pages /Parent 2 0 R /CropBox [10 10 300 400] /Kids [5 0 R 6 0 R] >> endobj\n"
                  "4 0 obj << /Type /Page /Parent 2 0 R /Rotate -90 /MediaBox [0 0 200 100] >> endobj\n"
                  "5 0 obj << /Type /Page /Parent 3 0 R >> endobj\n"
                  "6 0 obj << /Type /Page /Parent 3 0 R /Rotate 450 /Resources << /Font << >> >> >> endobj\n"
                  "9 0 obj << /Font << /F1 10 0 R >> >> endobj\n");
  ASSERT_EQ(doc->PageCount(), 3);
  TkwPDFPage* p5 = doc->PageInfo(0);
  TkwPDFPage* p6 = doc->PageInfo(1);
  TkwPDFPage* p4 = doc->PageInfo(2);
  // A CropBox on a Pages node is inherited by the pages below it, not by their siblings.
  EXPECT_EQ(p5->Bounds(), TkwPDFRectangle(10, 10, 300, 400));
  EXPECT_EQ(p5->MediaBox(), TkwPDFRectangle(0, 0, 612, 792));
  EXPECT_EQ(p5->RotationAngle(), 90);
  EXPECT_EQ(p5->Size().X, 390);  // rotated: the crop box's height
  EXPECT_EQ(p6->CropBox(), TkwPDFRectangle(10, 10, 300, 400));
  EXPECT_EQ(p6->NormalizedRotation(), 90);
  EXPECT_EQ(p4->NormalizedRotation(), 270);
  EXPECT_EQ(p4->Bounds(), TkwPDFRectangle(0, 0, 200, 100));
  // Resources: inherited by number and shared; a page's own replace them.
  EXPECT_EQ(p5->Resources(), p4->Resources());
  EXPECT_NE(p6->Resources(), p5->Resources());
  EXPECT_TRUE(doc->Repository().IsSharedResources(p5->Resources()));
}

TEST(PageTree, MalformedTreesLoadWhatIsThere) {
  // Kids pointing back at an ancestor, a direct dictionary, a missing object,
  // the same page twice, and a Count that lies: page 4 under node 3, then twice under the root.
  auto doc = Load(Tree("/Count 99 /MediaBox [0 0 10 10]", "3 0 R << /Type /Page >> 77 0 R 4 0 R 4 0 R 2 0 R") +
                  "3 0 obj << /Type /Pages /Kids [2 0 R 3 0 R 4 0 R] >> endobj\n"
                  "4 0 obj << /Type /Page >> endobj\n");
  EXPECT_EQ(doc->PageCount(), 3);

  // A root that is really a page.
  auto single = Load("1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                     "2 0 obj << /Type /Page /MediaBox [0 0 50 60] >> endobj\n");
  ASSERT_EQ(single->PageCount(), 1);
  EXPECT_EQ(single->PageInfo(0)->Size().Y, 60);

  // No box anywhere: empty bounds, size 0 x 0.
  auto boxless = Load(Tree("", "3 0 R") + "3 0 obj << /Type /Page >> endobj\n");
  EXPECT_TRUE(boxless->PageInfo(0)->Bounds().IsNull());
  EXPECT_EQ(boxless->PageInfo(0)->Size().X, 0);

}

// Has a warning whose message contains AText.
bool Warned(const TkwPDFDocument& ADocument, const std::string& AText) {
  for (const TkwPDFWarning& w : ADocument.Warnings().Items())
    if (w.Message.find(AText) != std::string::npos) return true;
  return false;
}

TEST(PageTree, KidsWithoutTheirTypeAreReadAsOtherReadersReadThem) {
  // Kid 3 has no type, kid 4 a damaged one, kid 5 no type but kids of its
  // own (a node), kid 8 is missing, kid 9 is typed Pages but lists no kids
  // (a leaf, so a page) and kid 10 is an empty node: five pages, each with
  // its own box.
  auto doc = Load(Tree("", "3 0 R 4 0 R 5 0 R 8 0 R 9 0 R 10 0 R") +
                  "3 0 obj << /MediaBox [0 0 30 30] >> endobj\n"
                  "4 0 obj << /Type /Pag /MediaBox [0 0 40 40] >> endobj\n"
                  "5 0 obj << /Kids [6 0 R 7 0 R] /MediaBox [0 0 50 50] >> endobj\n"
                  "6 0 obj << /Type /Page >> endobj\n7 0 obj << /Type /Page /MediaBox [0 0 70 70] >> endobj\n"
                  "9 0 obj << /Type /Pages /MediaBox [0 0 90 90] >> endobj\n"
                  "10 0 obj << /Type /Pages /Kids [] /MediaBox [0 0 11 11] >> endobj\n");
  ASSERT_EQ(doc->PageCount(), 5);
  std::vector<float> widths;
  for (int i = 0; i < doc->PageCount(); ++i) widths.push_back(doc->PageInfo(i)->Size().X);
  EXPECT_EQ(widths, (std::vector<float>{30, 40, 50, 70, 90}));
  EXPECT_TRUE(Warned(*doc, "Page tree kid without a type; read as a page"));
  EXPECT_TRUE(Warned(*doc, "Page tree kid of type Pag; read as a page"));
  EXPECT_TRUE(Warned(*doc, "Page tree kid of type Pages; read as a page"));
}

TEST(PageTree, ATreeThatYieldsNoPageGivesWayToThePageObjectsInFileOrder) {
  // Page objects 9 and 4 stand in the file in that order; 7 is a node, not a page.
  const std::string pages = "9 0 obj << /Type /Page /MediaBox [0 0 90 90] >> endobj\n"
                            "7 0 obj << /Type /Pages /Kids [] >> endobj\n"
                            "4 0 obj << /Type /Page /MediaBox [0 0 40 40] >> endobj\n";
  auto widths = [](const TkwPDFDocument& ADocument) {
    std::vector<float> w;
    for (int i = 0; i < ADocument.PageCount(); ++i) w.push_back(ADocument.PageInfo(i)->Size().X);
    return w;
  };
  struct TCase {
    const char* Name;
    std::string Body;
    kwtest::TPDFOptions Options;
  } cases[] = {
      // The root's kids are all missing (its Count still claims two).
      {"kids missing", Tree("/Count 2", "20 0 R 21 0 R") + pages, {}},
      // The catalog's Pages leads to something that is no node.
      {"pages not a node", "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n2 0 obj << /Type /Font >> endobj\n" + pages, {}},
      // No cross-reference data and a catalog without Pages: the scan finds the pages.
      {"no Pages, scanned", "1 0 obj << /Type /Catalog >> endobj\n" + pages, {.AppendXRef = false}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto doc = Load(c.Body, c.Options);
    EXPECT_EQ(widths(*doc), (std::vector<float>{90, 40}));
    EXPECT_TRUE(Warned(*doc, "page objects found in the file are shown in file order"));
  }
  // A catalog without Pages in an intact file, and no page object anywhere:
  // nothing to show, the file does not open.
  EXPECT_THROW(Load("1 0 obj << /Type /Catalog >> endobj\n"), EkwPDFException);
}

TEST(PageTree, DeepAndCyclicTreesAreBounded) {
  std::string body = "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n";
  const int depth = 400;
  for (int i = 0; i < depth; ++i)
    body += std::to_string(i + 2) + " 0 obj << /Type /Pages /Kids [" + std::to_string(i + 3) + " 0 R] >> endobj\n";
  body += std::to_string(depth + 2) + " 0 obj << /Type /Page /MediaBox [0 0 1 1] >> endobj\n";
  auto doc = Load(body);
  // Deeper than the tree is read: the walk stops there, and the page is
  // found among the file's page objects instead.
  EXPECT_EQ(doc->PageCount(), 1);
  EXPECT_EQ(doc->Catalog().Pages().FindByNumber(depth + 2), doc->PageInfo(0));
}

TEST(PageTree, PagesAndNodesListedTwiceAreReadEachTime) {
  // Kids [3 3 4]: three pages, as other readers show them; node 5 listed
  // twice gives its page twice.
  auto doc = Load(Tree("/MediaBox [0 0 10 10]", "3 0 R 3 0 R 4 0 R 5 0 R 5 0 R") +
                  "3 0 obj << /Type /Page >> endobj\n4 0 obj << /Type /Page /Rotate 90 >> endobj\n"
                  "5 0 obj << /Type /Pages /Kids [6 0 R] >> endobj\n6 0 obj << /Type /Page /Rotate 180 >> endobj\n");
  ASSERT_EQ(doc->PageCount(), 5);
  std::vector<int> rotations;
  for (int i = 0; i < doc->PageCount(); ++i) rotations.push_back(doc->PageInfo(i)->NormalizedRotation());
  EXPECT_EQ(rotations, (std::vector<int>{0, 0, 90, 180, 180}));
  EXPECT_EQ(doc->Catalog().Pages().FindByNumber(3), doc->PageInfo(0));
  doc->Pages().Delete(0);
  EXPECT_EQ(doc->Catalog().Pages().FindByNumber(3), doc->PageInfo(0));  // the other entry
}

TEST(Page, CoordinateConversions) {
  auto doc = Load(Tree("/MediaBox [0 0 612 792]", "3 0 R 4 0 R") + "3 0 obj << /Type /Page >> endobj\n" +
                  "4 0 obj << /Type /Page /Rotate 90 >> endobj\n");
  TkwPDFPage* page = doc->PageInfo(0);
  TkwPointF dpi{72, 72}, scale{1, 1};
  TkwRectF origin{0, 0, 0, 0};
  TkwPointF p = page->FromUserSpace(TkwPointF{0, 0}, dpi, scale, origin, TkwPDFRotationAngle::ra0);
  EXPECT_FLOAT_EQ(p.X, 0);
  EXPECT_FLOAT_EQ(p.Y, 792);
  TkwPointF v = page->ToUserSpace(TkwPointF{0, 792}, dpi, scale, origin, TkwPDFRotationAngle::ra0);
  EXPECT_FLOAT_EQ(v.X, 0);
  EXPECT_FLOAT_EQ(v.Y, 0);
  // Round trips at every view rotation, at 144 dpi and zoom 1.5, offset view.
  TkwRectF view{30, 40, 0, 0};
  for (TkwPDFPage* pg : {doc->PageInfo(0), doc->PageInfo(1)})
    for (auto angle : {TkwPDFRotationAngle::ra0, TkwPDFRotationAngle::raPlus90, TkwPDFRotationAngle::raMinus90,
                       TkwPDFRotationAngle::ra180}) {
      TkwPointF point{100, 200};
      TkwPointF u = pg->ToUserSpace(point, {144, 144}, {1.5f, 1.5f}, view, angle);
      TkwPointF back = pg->FromUserSpace(u, {144, 144}, {1.5f, 1.5f}, view, angle);
      EXPECT_NEAR(back.X, 100, 1e-3);
      EXPECT_NEAR(back.Y, 200, 1e-3);
    }
  EXPECT_EQ(doc->PageInfo(1)->CalculateRotationAngle(TkwPDFRotationAngle::raPlus90), 0);
  // A view rectangle (y down) becomes a page rectangle (y up) the right way up.
  TkwPDFRectangle r = page->FromUserSpace(TkwRectF{10, 20, 110, 70});
  EXPECT_EQ(r, TkwPDFRectangle(10, 722, 110, 772));
}

TEST(Page, RotatingByADelta) {
  auto doc = Load(Tree("/MediaBox [0 0 10 10] /Rotate 180", "3 0 R 4 0 R") +
                  "3 0 obj << /Type /Page /Rotate 90 >> endobj\n4 0 obj << /Type /Page /Rotate 0 >> endobj\n");
  TkwPDFPage* a = doc->PageInfo(0);
  TkwPDFPage* b = doc->PageInfo(1);
  a->RotateBy(TkwPDFRotationAngle::raPlus90);
  EXPECT_EQ(a->RotationAngle(), 180);
  b->RotateBy(TkwPDFRotationAngle::raMinus90);
  EXPECT_EQ(b->RotationAngle(), -90);
  EXPECT_EQ(b->NormalizedRotation(), 270);
  b->RotateBy(TkwPDFRotationAngle::ra0);  // back to the parent's rotation
  EXPECT_EQ(b->RotationAngle(), 180);
  EXPECT_TRUE(doc->Modified());
}

TEST(Page, ContentsJoinEveryStreamWithASpace) {
  auto doc = Load(Tree("/MediaBox [0 0 10 10]", "3 0 R") +
                  "3 0 obj << /Type /Page /Contents [4 0 R 6 0 R 5 0 R] >> endobj\n"
                  "4 0 obj << /Length @LENGTH >>\nstream\nq\nendstream\nendobj\n"
                  "5 0 obj << /Length @LENGTH >>\nstream\nQ\nendstream\nendobj\n"
                  "6 0 obj (not a stream) endobj\n");
  TkwBytes data = doc->PageInfo(0)->Data()->CommandsData();
  EXPECT_EQ(std::string(data.begin(), data.end()), "q Q ");
  doc->PageInfo(0)->Pack();
  EXPECT_EQ(doc->PageInfo(0)->Data()->CommandsData().size(), 4u);  // read again after packing
}

TEST(PageList, MovingAndDeletingPages) {
  std::string kids, objects;
  for (int i = 0; i < 6; ++i) {
    kids += std::to_string(i + 3) + " 0 R ";
    objects += std::to_string(i + 3) + " 0 obj << /Type /Page /MediaBox [0 0 " + std::to_string(i + 1) + " 1] >> endobj\n";
  }
  auto doc = Load(Tree("", kids) + objects);
  auto order = [&] {
    std::string s;
    for (int i = 0; i < doc->PageCount(); ++i) s += std::to_string(static_cast<int>(doc->PageInfo(i)->Bounds().FRight) - 1);
    return s;
  };
  doc->Pages().Move(std::vector<int>{3, 5}, 0);
  EXPECT_EQ(order(), "350124");
  doc->Pages().Move(0, 99);  // clamped to the end
  EXPECT_EQ(order(), "501243");
  doc->Pages().Delete(std::vector<int>{0, 0});
  EXPECT_EQ(order(), "1243");
  EXPECT_THROW(doc->PageInfo(4), EkwPDFArgumentException);
  EXPECT_THROW(doc->Pages().Move(std::vector<int>{9}, 0), EkwPDFArgumentException);
}

TEST(PageTree, SharedNodesAreBoundedWithAWarning) {
  // Every node lists the next one twice: reading each path would take 2^40
  // steps. The reading stops at the bound on nodes and pages, with a warning.
  std::string body = "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n";
  for (int i = 0; i < 40; ++i)
    body += std::to_string(i + 2) + " 0 obj << /Type /Pages /Kids [" + std::to_string(i + 3) + " 0 R " +
            std::to_string(i + 3) + " 0 R] >> endobj\n";
  body += "42 0 obj << /Type /Page /MediaBox [0 0 1 1] >> endobj\n";
  auto doc = Load(body);
  EXPECT_GT(doc->PageCount(), 0);
  EXPECT_LT(doc->PageCount(), TkwPDFPageList::kMaxVisits);
  size_t bound = 0;
  for (const TkwPDFWarning& w : doc->Warnings().Items()) bound += w.Message.find("nodes and pages") != std::string::npos;
  EXPECT_EQ(bound, 1u);
}

TEST(PageTree, ThePlausibleCountStandsUntilAPageIsAskedFor) {
  // Count 2 while the tree holds 3 pages: opening reads only the root; the
  // first page asked for walks the tree, the walk's count wins, with a warning.
  const std::string pages = "3 0 obj << /Type /Page >> endobj\n4 0 obj << /Type /Page /Rotate 90 >> endobj\n"
                            "5 0 obj << /Type /Pages /Kids [6 0 R] >> endobj\n6 0 obj << /Type /Page >> endobj\n";
  struct TCase {
    const char* Count;
    int Opened, Walked;
    bool Warned;
  } cases[] = {{"/Count 3", 3, 3, false}, {"/Count 2", 2, 3, true}, {"/Count 5", 5, 3, true},
               {"/Count 0", 3, 3, false}, {"/Count -1", 3, 3, false}, {"/Count 999", 3, 3, false},
               {"", 3, 3, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Count);
    auto doc = Load(Tree(std::string(c.Count) + " /MediaBox [0 0 10 10]", "3 0 R 4 0 R 5 0 R") + pages);
    EXPECT_EQ(doc->PageCount(), c.Opened);
    size_t before = doc->Warnings().Count();
    EXPECT_EQ(doc->PageInfo(1)->NormalizedRotation(), 90);
    EXPECT_EQ(doc->PageCount(), c.Walked);
    EXPECT_EQ(doc->Warnings().Count() - before, c.Warned ? 1u : 0u);
    EXPECT_EQ(doc->Catalog().Pages().FindByNumber(6), doc->PageInfo(2));
  }

  // A kid without a type met by the walk after open is a page too, with a warning.
  auto doc = Load(Tree("/Count 2", "3 0 R 4 0 R") +
                  "3 0 obj << /MediaBox [0 0 1 1] >> endobj\n4 0 obj << /Type /Page >> endobj\n");
  EXPECT_EQ(doc->PageCount(), 2);
  EXPECT_EQ(doc->PageInfo(0)->Number(), 3);
  EXPECT_EQ(doc->PageCount(), 2);
  bool warned = false;
  for (const TkwPDFWarning& w : doc->Warnings().Items())
    warned = warned || (w.Message.find("read as a page") != std::string::npos && w.ObjectNumber == 3);
  EXPECT_TRUE(warned);
}

TEST(PageTree, ThreadsAskingForPagesAtOnceWalkTheTreeOnce) {
  std::string kids, objects;
  for (int i = 0; i < 200; ++i) {
    kids += std::to_string(i + 3) + " 0 R ";
    objects += std::to_string(i + 3) + " 0 obj << /Type /Page /MediaBox [0 0 " + std::to_string(i + 1) + " 1] >> endobj\n";
  }
  auto doc = Load(Tree("/Count 200", kids) + objects);
  ASSERT_FALSE(doc->Catalog().Pages().IsWalked());
  std::vector<std::thread> threads;
  std::vector<TkwPDFPage*> seen(4 * 200);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) seen[size_t(t * 200 + i)] = doc->PageInfo((i + t * 50) % 200);
    });
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < 4; ++t)
    for (int i = 0; i < 200; ++i) {
      TkwPDFPage* page = seen[size_t(t * 200 + i)];
      EXPECT_EQ(page, doc->PageInfo((i + t * 50) % 200));
      EXPECT_EQ(page->Bounds().FRight, (i + t * 50) % 200 + 1);
    }
  EXPECT_EQ(doc->PageCount(), 200);
}

TEST(PageTree, WalkingPageByPageFindsWhatTheWholeWalkFinds) {
  // Trees read both ways: one page at a time (as a viewer does, showing the
  // first pages before the rest is read) and whole at the first page asked for.
  const std::string nested =
      "3 0 obj << /Type /Pages /MediaBox [0 0 300 400] /Kids [5 0 R 6 0 R] >> endobj\n"
      "4 0 obj << /Type /Page /Rotate 90 >> endobj\n5 0 obj << /Type /Page >> endobj\n"
      "6 0 obj << /Type /Pages /Rotate 180 /Kids [7 0 R 3 0 R] >> endobj\n7 0 obj << /Type /Page >> endobj\n";
  struct TCase {
    const char* Name;
    std::string File;
  } cases[] = {
      {"nested, inherited, a cycle back to a node", Tree("/Count 4 /MediaBox [0 0 10 10]", "3 0 R 4 0 R 3 0 R") + nested},
      {"a Count that says too few", Tree("/Count 2", "3 0 R 4 0 R") + nested},
      {"a Count that says too many", Tree("/Count 5", "4 0 R 5 0 R") + nested},
      {"an unreadable kid and a direct one",
       Tree("/Count 3", "4 0 R 8 0 R << /Type /Page >> 5 0 R") + nested + "8 0 obj << /MediaBox [0 0 1 1] >> endobj\n"},
      {"a node without kids, and an empty one",
       Tree("/Count 3", "4 0 R 8 0 R 9 0 R 5 0 R") + nested + "8 0 obj << /Type /Pages /MediaBox [0 0 1 1] >> endobj\n" +
           "9 0 obj << /Type /Pages /Kids [] >> endobj\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto whole = Load(c.File);
    auto stepped = Load(c.File);
    int declared = stepped->PageCount();
    ASSERT_FALSE(stepped->IsPageTreeWalked());
    TkwPDFPage* first = stepped->PageWalkingTo(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(stepped->WalkPagesFurther(0), 1);  // only as far as the first page
    EXPECT_EQ(stepped->PageCount(), declared);
    std::vector<TkwPDFPage*> pages;
    for (TkwPDFPage* p; (p = stepped->PageWalkingTo(int(pages.size()))) != nullptr;) pages.push_back(p);
    EXPECT_TRUE(stepped->IsPageTreeWalked());
    ASSERT_EQ(int(pages.size()), whole->WalkedPageCount());
    EXPECT_EQ(stepped->PageCount(), whole->PageCount());
    EXPECT_EQ(pages.front(), first);
    for (size_t i = 0; i < pages.size(); ++i) {
      TkwPDFPage* expected = whole->PageInfo(int(i));
      EXPECT_EQ(pages[i]->Number(), expected->Number());
      EXPECT_EQ(pages[i]->Bounds(), expected->Bounds());
      EXPECT_EQ(pages[i]->RotationAngle(), expected->RotationAngle());
      EXPECT_EQ(stepped->Catalog().Pages().IndexOf(pages[i]), int(i));
    }
    EXPECT_EQ(stepped->Warnings().Count(), whole->Warnings().Count());
  }

  // A whole walk asked for halfway goes on from where the steps stopped.
  auto doc = Load(cases[0].File);
  TkwPDFPage* second = doc->PageWalkingTo(1);
  EXPECT_EQ(doc->WalkPagesFurther(0), 2);
  EXPECT_EQ(doc->PageInfo(1), second);
  EXPECT_EQ(doc->PageCount(), Load(cases[0].File)->WalkedPageCount());
  EXPECT_EQ(doc->PageWalkingTo(doc->PageCount()), nullptr);
  EXPECT_EQ(doc->PageWalkingTo(-1), nullptr);

  // Looking a page up by number or for its index reads only as far as that
  // page (an opening action to the first page); a page not in the tree, all of it.
  doc = Load(cases[0].File);
  TkwPDFPageList& pages = doc->Catalog().Pages();
  TkwPDFPage* page5 = pages.FindByNumber(5);
  ASSERT_NE(page5, nullptr);
  EXPECT_EQ(pages.IndexOf(page5), 0);
  EXPECT_EQ(doc->WalkPagesFurther(0), 1);
  EXPECT_FALSE(doc->IsPageTreeWalked());
  TkwPDFPage* page4 = pages.FindByNumber(4);
  EXPECT_EQ(pages.IndexOf(page4), 2);
  EXPECT_EQ(doc->WalkPagesFurther(0), 3);
  EXPECT_EQ(pages.FindByNumber(99), nullptr);
  EXPECT_TRUE(doc->IsPageTreeWalked());
  EXPECT_EQ(pages.FindByNumber(5), page5);  // the first of the pages listed twice
  EXPECT_EQ(pages.IndexOf(page4), 2);
}

TEST(PageTree, APageIsFoundByTheCountsWithoutWalkingTheTree) {
  // Root: node 3 (two pages, turned), page 4, node 7 (page 8 and node 9 with page 10).
  const std::string file = Tree("/Count 6 /MediaBox [0 0 10 20]", "3 0 R 4 0 R 7 0 R") +
                           "3 0 obj << /Type /Pages /Count 2 /Rotate 90 /Kids [5 0 R 6 0 R] >> endobj\n"
                           "4 0 obj << /Type /Page /MediaBox [0 0 40 40] >> endobj\n"
                           "5 0 obj << /Type /Page >> endobj\n6 0 obj << /Type /Page >> endobj\n"
                           "7 0 obj << /Type /Pages /Count 3 /CropBox [1 1 5 5] /Kids [8 0 R 9 0 R] >> endobj\n"
                           "8 0 obj << /Type /Page >> endobj\n"
                           "9 0 obj << /Type /Pages /Count 2 /Kids [10 0 R 10 0 R] >> endobj\n"
                           "10 0 obj << /Type /Page /Rotate 180 >> endobj\n";
  auto doc = Load(file);
  TkwPDFPage* last = doc->PageInfo(5);
  TkwPDFPage* second = doc->PageInfo(1);
  EXPECT_FALSE(doc->IsPageTreeWalked());
  EXPECT_EQ(doc->PageCount(), 6);
  EXPECT_EQ(last->Number(), 10);
  EXPECT_EQ(last->NormalizedRotation(), 180);
  EXPECT_EQ(last->Bounds(), TkwPDFRectangle(1, 1, 5, 5));  // the CropBox of node 7
  EXPECT_EQ(last->MediaBox(), TkwPDFRectangle(0, 0, 10, 20));
  EXPECT_EQ(second->Number(), 6);
  EXPECT_EQ(second->NormalizedRotation(), 90);
  EXPECT_EQ(doc->PageInfo(5), last);
  EXPECT_EQ(doc->PageInfo(3)->Number(), 8);
  EXPECT_EQ(doc->PageInfo(4)->Number(), 10);  // listed twice: two pages
  EXPECT_NE(doc->PageInfo(4), last);
  EXPECT_FALSE(doc->IsPageTreeWalked());
  // The walk afterwards keeps the pages handed out, at their places.
  EXPECT_EQ(doc->Catalog().Pages().IndexOf(last), 5);
  EXPECT_EQ(doc->WalkedPageCount(), 6);
  EXPECT_THROW(doc->PageInfo(6), EkwPDFArgumentException);
  EXPECT_EQ(doc->PageInfo(1), second);
  EXPECT_EQ(doc->PageInfo(5), last);
  EXPECT_EQ(doc->Warnings().Count(), 0u);

  // Counts that do not add up, or kids the walk reads in its own way: the
  // first page asked for walks the tree, which finds what a walk finds.
  const std::string pages = "5 0 obj << /Type /Page >> endobj\n6 0 obj << /Type /Page /Rotate 90 >> endobj\n";
  struct TCase {
    const char* Name;
    std::string File;
  } cases[] = {
      {"a node's count lies", Tree("/Count 3", "3 0 R 6 0 R") + "3 0 obj << /Type /Pages /Count 1 /Kids [5 0 R 5 0 R] >> endobj\n" + pages},
      {"the root's count lies", Tree("/Count 3", "5 0 R 6 0 R") + pages},
      {"a node without a count", Tree("/Count 3", "3 0 R 6 0 R") + "3 0 obj << /Type /Pages /Kids [5 0 R 5 0 R] >> endobj\n" + pages},
      {"a missing kid", Tree("/Count 2", "5 0 R 77 0 R 6 0 R") + pages},
      {"a direct kid", Tree("/Count 2", "5 0 R << /Type /Page >> 6 0 R") + pages},
      {"an untyped kid", Tree("/Count 2", "5 0 R 8 0 R") + pages + "8 0 obj << /Rotate 90 >> endobj\n"},
      {"a cycle", Tree("/Count 2", "6 0 R 3 0 R") + "3 0 obj << /Type /Pages /Count 1 /Kids [2 0 R 5 0 R] >> endobj\n" + pages},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto whole = Load(c.File);
    const int walked = whole->WalkedPageCount();
    auto asked = Load(c.File);
    ASSERT_FALSE(asked->IsPageTreeWalked());
    TkwPDFPage* page = asked->PageInfo(1);
    EXPECT_TRUE(asked->IsPageTreeWalked());
    EXPECT_EQ(asked->PageCount(), walked);
    EXPECT_EQ(page->Number(), whole->PageInfo(1)->Number());
    EXPECT_EQ(page->NormalizedRotation(), whole->PageInfo(1)->NormalizedRotation());
    EXPECT_EQ(asked->Warnings().Count(), whole->Warnings().Count());
  }

  // A count that lies below a node not on the way is found out by the walk
  // only: the walk's pages win, the page handed out before stays valid.
  auto lying = Load(Tree("/Count 3", "3 0 R 6 0 R") + "3 0 obj << /Type /Pages /Count 2 /Kids [5 0 R] >> endobj\n" + pages);
  TkwPDFPage* early = lying->PageInfo(2);
  EXPECT_EQ(early->Number(), 6);
  EXPECT_EQ(lying->WalkedPageCount(), 2);
  EXPECT_EQ(lying->PageInfo(1)->Number(), 6);
  EXPECT_EQ(early->NormalizedRotation(), 90);
  EXPECT_TRUE(Warned(*lying, "The page tree's Count says 3 pages; 2 were found"));
}
