// The document's interaction state: made with every catalog, told every
// change set, page states with their annotations on request.
#include <gtest/gtest.h>

#include "engine/document/kwPDFDocument.h"
#include "engine/render/kwPDFExportParameters.h"
#include "support/kwPDFTemplate.h"

using namespace kw;

namespace {

const char* kAnnotated =
    "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
    "2 0 obj << /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 200 200] >> endobj\n"
    "3 0 obj << /Type /Page /Parent 2 0 R /Annots [5 0 R 6 0 R] >> endobj\n"
    "4 0 obj << /Type /Page /Parent 2 0 R >> endobj\n"
    "5 0 obj << /Type /Annot /Subtype /Text /Rect [10 20 30 40] /NM (note-1) >> endobj\n"
    "6 0 obj << /Type /Annot /Subtype /Square /Rect [50 50 40 60] /NM (box) >> endobj\n";

TkwBytes Bytes() {
  std::string file = kwtest::BuildPDF(kAnnotated);
  return TkwBytes(file.begin(), file.end());
}

// A viewer's state: counts what it is told.
class TCountingState : public TkwPDFDocumentState {
public:
  using TkwPDFDocumentState::TkwPDFDocumentState;
  void Update(TkwPDFDocumentChanges AChanges) override {
    TkwPDFDocumentState::Update(AChanges);
    Updates.push_back(AChanges);
  }
  std::vector<TkwPDFDocumentChanges> Updates;
};

}  // namespace

TEST(DocumentState, PageStatesListTheAnnotationsOfTheirPage) {
  TkwPDFDocument document;
  document.LoadFromStream(Bytes());
  TkwPDFDocumentState& state = document.State();
  EXPECT_FALSE(state.IsEmpty());
  EXPECT_EQ(state.Catalog(), &document.Catalog());
  TkwPDFPageStateRef page = state.GetPageState(0);
  EXPECT_EQ(page, state.GetPageState(0));  // made once
  EXPECT_EQ(page->Page(), document.PageInfo(0));
  const auto& annotations = page->AnnotationStates();
  ASSERT_EQ(annotations.size(), 2u);
  EXPECT_EQ(annotations[0]->Name(), u"note-1");
  EXPECT_EQ(annotations[0]->Rect(), TkwPDFRectangle(10, 20, 30, 40));
  EXPECT_EQ(annotations[1]->Name(), u"box");
  EXPECT_EQ(annotations[1]->Rect(), TkwPDFRectangle(40, 50, 50, 60));
  EXPECT_EQ(annotations[1]->PageState(), page.get());
  EXPECT_TRUE(state.GetPageState(1)->AnnotationStates().empty());
  EXPECT_THROW(state.GetPageState(2), EkwPDFArgumentException);
}

TEST(DocumentState, ReceivesEveryChangeSetAndIsMadeAnewWithEachCatalog) {
  TkwPDFDocument document;
  TCountingState* current = nullptr;
  int created = 0;
  document.OnCreateState = [&](TkwPDFCatalog* ACatalog) {
    ++created;
    current = new TCountingState(ACatalog);
    return TkwPDFDocumentStateRef(current);
  };
  document.LoadFromStream(Bytes());
  ASSERT_EQ(&document.State(), current);
  TCountingState* loaded = current;
  loaded->SetRotationAngle(TkwPDFRotationAngle::raPlus90);
  TkwPDFExportParameters parameters(&document.State());
  EXPECT_EQ(parameters.DocumentState, &document.State());
  EXPECT_EQ(parameters.Angle, TkwPDFRotationAngle::raPlus90);

  TkwPDFPageStateRef before = loaded->GetPageState(1);
  loaded->Updates.clear();
  document.Pages().Delete(0);
  ASSERT_FALSE(loaded->Updates.empty());
  EXPECT_TRUE(loaded->Updates.back().Contains(TkwPDFDocumentChange::dcLayout));
  // Indexes moved: the page states are made again.
  EXPECT_TRUE(loaded->PageStates().empty());
  EXPECT_EQ(loaded->GetPageState(0)->Page(), before->Page());

  const int createdBefore = created;
  document.LoadFromStream(Bytes());
  EXPECT_GT(created, createdBefore);  // made anew (the old state went with its catalog)
  EXPECT_EQ(&document.State(), current);
  EXPECT_EQ(document.State().RotationAngle(), TkwPDFRotationAngle::ra0);
}
