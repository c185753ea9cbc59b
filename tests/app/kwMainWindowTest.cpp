// The main window on the offscreen platform: the ribbon's items and states
// before and after loading, the page editors, the zoom box and slider, the
// close question, link warnings, search progress and the page exports. The
// user's answers come from a prompts object of the test.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "app/viewer/kwPDFViewer.h"
#include "app/window/kwRibbon.h"
#include "app/window/kwUserPrompts.h"
#include "app/window/kwZoomText.h"
#include "app/window/kwZoomTrackBar.h"
#include "app/window/uExportToBitmaps.h"
#include "app/window/uPDFViewer.h"
#include "app/window/uTipDialog.h"
#include "support/kwPDFTemplate.h"

using namespace kw;

namespace {

// Most tests load this sample. It has three pages (the page editors end at 3), and the export test
// shows its third page is turned a quarter.
const QString kSample = PAGELARK_SOURCE_DIR "/resources/samples/pagelark-sample.pdf";

// Answers the window's questions as the test says and records what was asked.
class TTestPrompts : public TkwUserPrompts {
public:
  // Ask returns this only when the message box offers it as a button; otherwise it returns Ok. So
  // a plain notice with just an Ok button gets Ok whatever Answer is.
  QMessageBox::StandardButton Answer = QMessageBox::No;
  // Every message box text in call order. Tests use its size to count how many boxes a command
  // raised.
  QStringList Questions;  // the texts of all message boxes
  // Returned as-is by the folder and save-file choosers. An empty string is what a canceled
  // chooser gives, as the PNG export test's last step relies on.
  QString Folder, SaveFile;
  // Runs in place of showing a dialog. The default accepts at once; tests swap it out to set a
  // dialog's fields before accepting or to reject it.
  std::function<int(QDialog&)> OnExecute = [](QDialog&) { return int(QDialog::Accepted); };
  // URLs the window asked the system to open. They are recorded here instead of being opened.
  QList<QUrl> Opened;
  // The last dialog passed to Execute, so a test can inspect it after the command that showed it
  // returns.
  QDialog* LastDialog = nullptr;

  QMessageBox::StandardButton Ask(QWidget*, const QString&, const QString& AText, QMessageBox::Icon,
                                  QMessageBox::StandardButtons AButtons) override {
    Questions << AText;
    return AButtons.testFlag(Answer) ? Answer : QMessageBox::Ok;
  }
  QString ChooseFolder(QWidget*, const QString&) override { return Folder; }
  QString ChooseSaveFile(QWidget*, const QString&, const QString&, const QString&, const QString&) override {
    return SaveFile;
  }
  // An empty name, the result a canceled file chooser gives, so no test opens a file this way.
  QString ChooseOpenFile(QWidget*, const QString&, const QString&) override { return QString(); }
  int Execute(QDialog& ADialog) override {
    LastDialog = &ADialog;
    return OnExecute(ADialog);
  }
  // Reports success for every URL, so the window never takes the path for a failed open.
  bool OpenUrl(const QUrl& AUrl) override {
    Opened << AUrl;
    return true;
  }
};

struct TWindow {
  TfrmPDFViewer Window;
  TTestPrompts* Prompts;
  TWindow() {
    // The window takes ownership of the prompts object. The raw pointer stays valid as long as
    // Window lives, and TWindow destroys both together.
    auto prompts = std::make_unique<TTestPrompts>();
    Prompts = prompts.get();
    // The prompts are installed in the constructor, before any command runs, so no question can
    // reach a real message box.
    Window.SetPrompts(std::move(prompts));
  }
  TkwPDFViewer& Viewer() { return *Window.Viewer(); }
  // A failed ASSERT here ends only this helper and not the test that calls it.
  void LoadSample() { ASSERT_TRUE(Window.OpenFile(kSample)); }
};

// The commands of a ribbon group by their captions.
QStringList GroupItems(TkwRibbonGroup* AGroup) {
  // Lists the captions of buttons that carry a default action, in the order findChildren returns
  // them. Buttons without an action are skipped.
  QStringList items;
  for (QToolButton* b : AGroup->findChildren<QToolButton*>())
    if (b->defaultAction()) items << b->defaultAction()->text();
  return items;
}

// Finds the first button, across all tabs and groups, whose action caption matches. Returns
// nullptr when no button has that caption.
QToolButton* RibbonButton(TfrmPDFViewer& AWindow, const QString& ACaption) {
  for (TkwRibbonTab* tab : AWindow.Ribbon()->Tabs())
    for (TkwRibbonGroup* group : tab->Groups())
      for (QToolButton* b : group->findChildren<QToolButton*>())
        if (b->defaultAction() && b->defaultAction()->text() == ACaption) return b;
  return nullptr;
}

// Lists the captions in the menu's order, skipping separators and actions that have no text.
QStringList MenuItems(QMenu* AMenu) {
  QStringList items;
  for (QAction* a : AMenu->actions())
    if (!a->isSeparator() && !a->text().isEmpty()) items << a->text();
  return items;
}

// Builds a document of APages pages. Their objects are numbered from 10 upward (ManyPages(2) lists
// "10 0 R 11 0 R"). Every page shares content stream 3, a blue square, and inherits the US Letter
// MediaBox from the page tree.
std::vector<uint8_t> ManyPages(int APages) {
  std::string kids, objects;
  for (int i = 0; i < APages; ++i) {
    kids += std::to_string(10 + i) + " 0 R ";
    objects += std::to_string(10 + i) + " 0 obj\n<< /Type /Page /Parent 2 0 R /Contents 3 0 R >>\nendobj\n";
  }
  return kwtest::BuildPDFBytes("1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                               "2 0 obj\n<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(APages) +
                               " /MediaBox [0 0 612 792] >>\nendobj\n"
                               "3 0 obj\n<< /Length @LENGTH >>\nstream\n0 0 1 rg 100 100 300 300 re f\nendstream\nendobj\n" +
                               objects);
}

// The number of pages (image file directories) of a TIFF file.
int TiffPageCount(const std::string& AFileName) {
  // Reads the whole file into memory. The header check and every IFD offset below are checked
  // against its size.
  std::ifstream in(AFileName, std::ios::binary);
  std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A TIFF header is 8 bytes: the byte order, a 2-byte marker, and the 4-byte offset of the first
  // IFD.
  if (d.size() < 8) return -1;
  // 'I' marks little-endian byte order; anything else is read as big-endian.
  bool little = d[0] == 'I';
  auto u16 = [&](size_t o) { return little ? d[o] | d[o + 1] << 8 : d[o] << 8 | d[o + 1]; };
  auto u32 = [&](size_t o) {
    return little ? uint32_t(d[o] | d[o + 1] << 8 | d[o + 2] << 16 | uint32_t(d[o + 3]) << 24)
                  : uint32_t(uint32_t(d[o]) << 24 | d[o + 1] << 16 | d[o + 2] << 8 | d[o + 3]);
  };
  int pages = 0;
  // Follows the chain of IFDs from the offset stored at byte 4 until an offset of 0. The cap of
  // 100 ends a chain that loops back on itself.
  for (uint32_t ifd = u32(4); ifd != 0 && pages < 100; ++pages) {
    if (ifd + 2 > d.size()) return -1;
    // An IFD is a 2-byte entry count, 12 bytes per entry, then the 4-byte next offset. For
    // example, an IFD at 8 with 10 entries has its next offset at 8 + 2 + 120 = 130.
    size_t next = ifd + 2 + 12 * size_t(u16(ifd));
    if (next + 4 > d.size()) return -1;
    ifd = u32(next);
  }
  return pages;
}

}  // namespace

TEST(MainWindowZoomText, ParsesPercentagesNumbersAndFallsBack) {
  struct TCase {
    const char* Text;
    int Expected;
  } cases[] = {{"150%", 150}, {"120%%", 120}, {"150", 150}, {"33.5", 34}, {"32.5", 32}, {"33.4", 33},
               {"abc", 77},   {"", 77},       {"%", 77},    {"1e300", 77}, {"15 0", 77}, {"700", 700}};
  // 77 is the fallback for text that is not a number. "120%%" still gives 120. Halves round to
  // even, so 33.5 gives 34 and 32.5 gives 32. "1e300" is out of range and falls back. The parser
  // does not clamp, so 700 stays 700.
  for (const TCase& c : cases) EXPECT_EQ(kwParseZoomText(c.Text, 77), c.Expected) << c.Text;
}

TEST(MainWindowZoomText, TheSliderHasTwoRangesAndKeepsEveryPercentage) {
  // 10 % is the start of the track, and 100 % sits halfway to 500 %, so the two ranges 10..100 and
  // 100..500 each get half of the track.
  EXPECT_EQ(TkwZoomTrackBar::ToTrack(10), 0);
  EXPECT_EQ(TkwZoomTrackBar::ToTrack(100) * 2, TkwZoomTrackBar::ToTrack(500));  // 100 in the middle
  // Every whole percentage from 10 to 500 survives the round trip through the track, so neither
  // range skips a value.
  for (int z = 10; z <= 500; ++z) ASSERT_EQ(TkwZoomTrackBar::FromTrack(TkwZoomTrackBar::ToTrack(z)), z);
  TkwZoomTrackBar bar;
  // Out-of-range positions clamp: 3 gives 10, and 9999 gives 500.
  bar.SetPosition(3);
  EXPECT_EQ(bar.Position(), 10);
  bar.SetPosition(9999);
  EXPECT_EQ(bar.Position(), 500);
}

TEST(MainWindow, RibbonHoldsTheCommandsWithTheirCaptions) {
  TWindow w;
  TkwRibbon* ribbon = w.Window.Ribbon();
  // The home tab comes first and the interaction tab second.
  ASSERT_EQ(ribbon->Tabs().size(), 2);
  EXPECT_EQ(ribbon->TabBar()->tabText(0), "主页");
  EXPECT_EQ(ribbon->TabBar()->tabText(1), "交互");
  struct TGroup {
    int Tab;
    QString Caption;
    QStringList Items;
  } groups[] = {
      {0, "文件", {"打开", "保存", "保存到", "结束", "&打印"}},
      {0, "查找", {"查找"}},
      {0, "工具栏", {"选择工具", "手工具", "全部选择"}},
      {0, "导航", {"上一页", "下一页", "导航", "旋转视图"}},
      {0, "查看", {"单页连续", "放大", "缩小", "缩放"}},
      {0, "导出", {"TIFF", "PNG"}},
      {1, "设置", {"仅读"}},
      {1, "当前数据", {"导出", "导入", "重置"}},
      {1, "赞赏码", {"微信赞赏码", "支付宝赞赏码"}},
  };
  // Counts the groups consumed per tab. The equality checks after the loop then prove that each
  // tab holds no groups beyond those listed.
  int index[2] = {0, 0};
  for (const TGroup& g : groups) {
    const QList<TkwRibbonGroup*>& list = ribbon->Tabs()[g.Tab]->Groups();
    ASSERT_LT(index[g.Tab], list.size());
    TkwRibbonGroup* group = list[index[g.Tab]++];
    EXPECT_EQ(group->Caption(), g.Caption);
    EXPECT_EQ(GroupItems(group), g.Items) << g.Caption.toStdString();
  }
  EXPECT_EQ(index[0], ribbon->Tabs()[0]->Groups().size());
  EXPECT_EQ(index[1], ribbon->Tabs()[1]->Groups().size());

  EXPECT_EQ(MenuItems(w.Window.acNavigationMenu->menu()),
            QStringList({"上一页", "下一页", "第一页", "最后一页", "上一个视图", "下一个视图"}));
  EXPECT_EQ(MenuItems(w.Window.acRotateMenu->menu()), QStringList({"顺时针", "逆时针"}));
  EXPECT_EQ(MenuItems(w.Window.acZoomMenu->menu()),
            QStringList({"10%", "25%", "50%", "75%", "100%", "125%", "150%", "200%", "400%", "500%", "实际尺寸",
                         "放大到页面级别", "合适宽度"}));
  // Each zoom preset is checkable, so the menu can mark the zoom in effect.
  for (QAction* a : w.Window.acZoomMenu->menu()->actions())
    if (!a->isSeparator() && !a->text().isEmpty()) {
      EXPECT_TRUE(a->isCheckable()) << a->text().toStdString();
    }
  // The editors live in the menus.
  EXPECT_TRUE(w.Window.acNavigationMenu->menu()->isAncestorOf(w.Window.bseActivePage));
  EXPECT_TRUE(w.Window.acZoomMenu->menu()->isAncestorOf(w.Window.bteActualZoom));
  for (const char* checkable : {"查找", "手工具", "单页连续", "仅读"})
    EXPECT_TRUE(RibbonButton(w.Window, checkable)->defaultAction()->isCheckable()) << checkable;
}

TEST(MainWindow, StatesBeforeAndAfterLoadingAndClosing) {
  TWindow w;
  TfrmPDFViewer& f = w.Window;
  auto enabled = [&](const char* ACaption) { return RibbonButton(f, ACaption)->isEnabled(); };
  auto checked = [&](const char* ACaption) { return RibbonButton(f, ACaption)->isChecked(); };

  // No document: only "打开" (and the tips) can be used.
  EXPECT_EQ(f.windowTitle(), "Pagelark Viewer");
  // Without a document the status bar is hidden. It appears after loading and hides again on
  // close.
  EXPECT_TRUE(f.statusBar()->isHidden());
  EXPECT_TRUE(enabled("打开"));
  for (const char* caption : {"保存", "保存到", "结束", "&打印", "查找", "全部选择", "上一页", "下一页", "导航",
                              "旋转视图", "单页连续", "放大", "缩小", "缩放", "TIFF", "PNG", "仅读", "导出", "导入",
                              "重置"})
    EXPECT_FALSE(enabled(caption)) << caption;
  // The tip buttons need no document.
  EXPECT_TRUE(enabled("微信赞赏码"));
  EXPECT_FALSE(f.tbZoom->isEnabled());
  EXPECT_FALSE(f.bteActualZoom->isEnabled());
  EXPECT_FALSE(f.bseActivePage->isEnabled());
  EXPECT_FALSE(f.sseActivePage->isEnabled());
  EXPECT_FALSE(checked("仅读"));
  EXPECT_TRUE(checked("单页连续"));  // set at start
  EXPECT_EQ(w.Viewer().OptionsView.PageLayout, TkwPDFViewerPageLayout::plSinglePageContinuous);
  EXPECT_TRUE(f.bsSearchProgress->isHidden());
  EXPECT_FALSE(f.btnAbortSearch->isEnabled());

  // The zoom set here is not 100, so the 100 checked after loading shows that loading reset it.
  w.Viewer().SetZoomFactor(250);  // a loaded document starts at 100
  w.LoadSample();
  QString path = QFileInfo(kSample).absoluteFilePath();
  EXPECT_EQ(f.windowTitle(), path + " - Pagelark Viewer");
  EXPECT_FALSE(f.statusBar()->isHidden());
  for (const char* caption : {"结束", "查找", "全部选择", "下一页", "导航", "旋转视图", "单页连续", "放大", "缩小",
                              "缩放", "TIFF", "PNG", "仅读"})
    EXPECT_TRUE(enabled(caption)) << caption;
  EXPECT_FALSE(enabled("上一页"));  // on the first page
  // Unmodified: nothing to save; the sample has no form fields.
  for (const char* caption : {"保存", "导出", "导入", "重置"}) EXPECT_FALSE(enabled(caption)) << caption;
  // Whether "保存到" is enabled depends on whether this build can write documents, so both are read
  // from the same static check.
  EXPECT_EQ(enabled("保存到"), TfrmPDFViewer::CanSaveDocuments());
  EXPECT_TRUE(checked("仅读"));  // editing starts off
  EXPECT_TRUE(checked("选择工具"));
  EXPECT_FALSE(checked("手工具"));
  EXPECT_TRUE(f.tbZoom->isEnabled());
  EXPECT_EQ(w.Viewer().ZoomFactorPercent(), 100);
  EXPECT_EQ(f.tbZoom->Position(), 100);
  EXPECT_EQ(f.biStatusBarCurrentZoom->text(), "100%");
  EXPECT_FALSE(w.Viewer().CanGoToPrevView());  // the history starts empty
  // The sample's three pages set the editor range to 1..3 and the status text to " of 3".
  EXPECT_EQ(f.bseActivePage->minimum(), 1);
  EXPECT_EQ(f.bseActivePage->maximum(), 3);
  EXPECT_EQ(f.sseActivePage->value(), 1);
  EXPECT_EQ(f.sbPageCount->text(), " of 3");

  // "仅读" turns editing on and off.
  RibbonButton(f, "仅读")->click();
  EXPECT_TRUE(w.Viewer().OptionsForm.AllowEdit);
  EXPECT_FALSE(checked("仅读"));
  RibbonButton(f, "仅读")->click();
  EXPECT_FALSE(w.Viewer().OptionsForm.AllowEdit);

  // Single page continuous off: the default layout.
  RibbonButton(f, "单页连续")->click();
  EXPECT_EQ(w.Viewer().OptionsView.PageLayout, TkwPDFViewerPageLayout::plDefault);

  // A document that changes becomes savable (where documents can be written).
  w.Viewer().Document()->Information().SetTitle(u"Changed");
  ASSERT_TRUE(w.Viewer().Document()->Modified());
  EXPECT_EQ(enabled("保存"), TfrmPDFViewer::CanSaveDocuments());

  // No means closing without saving, so the document unloads.
  w.Prompts->Answer = QMessageBox::No;
  RibbonButton(f, "结束")->click();
  EXPECT_FALSE(w.Viewer().IsDocumentLoaded());
  EXPECT_EQ(f.windowTitle(), "Pagelark Viewer");
  EXPECT_TRUE(f.statusBar()->isHidden());
  EXPECT_FALSE(enabled("PNG"));
  EXPECT_FALSE(f.tbZoom->isEnabled());
  EXPECT_FALSE(checked("仅读"));
}

TEST(MainWindow, PageEditorsFollowTheViewerAndMoveIt) {
  TWindow w;
  TfrmPDFViewer& f = w.Window;
  // The window is shown at a fixed size before loading, so the viewer has a real area to lay out
  // 300 pages in.
  f.resize(1000, 800);
  f.show();
  w.Viewer().LoadFromStream(ManyPages(300));
  // Page index 199 is page 200 in both 1-based editors.
  w.Viewer().SetCurrentPageIndex(199);
  EXPECT_EQ(f.bseActivePage->value(), 200);
  EXPECT_EQ(f.sseActivePage->value(), 200);
  EXPECT_EQ(f.sbPageCount->text(), " of 300");
  EXPECT_EQ(f.bseActivePage->maximum(), 300);

  // Setting one editor moves the viewer to index 4 and updates the other editor.
  f.bseActivePage->setValue(5);
  EXPECT_EQ(w.Viewer().CurrentPageIndex(), 4);
  EXPECT_EQ(f.sseActivePage->value(), 5);
  f.sseActivePage->setValue(300);
  EXPECT_EQ(w.Viewer().CurrentPageIndex(), 299);
  EXPECT_EQ(f.bseActivePage->value(), 300);
  // Typing into the status bar's editor.
  f.sseActivePage->selectAll();
  // The status bar editor applies the typed number, 42, as index 41, without Enter being pressed.
  QTest::keyClicks(f.sseActivePage, "42");
  EXPECT_EQ(w.Viewer().CurrentPageIndex(), 41);
}

TEST(MainWindow, ZoomBoxSliderAndViewerAgree) {
  TWindow w;
  TfrmPDFViewer& f = w.Window;
  w.LoadSample();
  // Puts the text into the box, runs the handler the box would trigger, and returns what the box
  // shows afterwards. This is the normalized percentage, or the last accepted one.
  auto type = [&](const QString& AText) {
    f.bteActualZoom->setText(AText);
    f.ZoomTextChanged();
    return f.bteActualZoom->text();
  };
  EXPECT_EQ(type("150%"), "150%");
  EXPECT_EQ(w.Viewer().ZoomFactorPercent(), 150);
  EXPECT_EQ(f.tbZoom->Position(), 150);
  EXPECT_EQ(f.biStatusBarCurrentZoom->text(), "150%");
  // The box rewrites accepted input in one canonical form, so "120%%" becomes "120%".
  EXPECT_EQ(type("120%%"), "120%");
  EXPECT_EQ(type("33.5"), "34%");
  EXPECT_EQ(type("32.5"), "32%");
  EXPECT_EQ(type("abc"), "32%");  // the last accepted value
  EXPECT_EQ(w.Viewer().ZoomFactorPercent(), 32);
  EXPECT_EQ(type("700"), "500%");  // the viewer's limit
  // Below the viewer's lower limit the value clamps up to 10 %.
  EXPECT_EQ(type("3"), "10%");
  // PrevZoomFactor holds the last value applied from the box: 10, not the typed 3.
  EXPECT_EQ(f.PrevZoomFactor(), 10);

  // The slider sets the zoom; the viewer's zoom moves the slider.
  f.tbZoom->SetPosition(200);
  EXPECT_EQ(w.Viewer().ZoomFactorPercent(), 200);
  EXPECT_EQ(f.biStatusBarCurrentZoom->text(), "200%");
  EXPECT_EQ(f.bteActualZoom->text(), "200%");
  // One zoom-in step moves 200 to 210, and both the slider and the box follow the viewer.
  w.Viewer().ZoomIn();
  EXPECT_EQ(f.tbZoom->Position(), 210);
  EXPECT_EQ(f.bteActualZoom->text(), "210%");
  // A fitting zoom mode survives the controls following it.
  w.Viewer().SetZoomMode(TkwPDFViewerZoomMode::pzmPageWidth);
  EXPECT_EQ(w.Viewer().ZoomMode(), TkwPDFViewerZoomMode::pzmPageWidth);
  EXPECT_EQ(f.tbZoom->Position(), w.Viewer().ZoomFactorPercent());
  type(f.bteActualZoom->text());  // leaving the box unchanged
  EXPECT_EQ(w.Viewer().ZoomMode(), TkwPDFViewerZoomMode::pzmPageWidth);
}

TEST(MainWindow, CloseAsksAboutChangesAndFollowsTheAnswer) {
  struct TCase {
    QMessageBox::StandardButton Answer;
    bool StaysOpen;
  } cases[] = {{QMessageBox::Cancel, true}, {QMessageBox::No, false}, {QMessageBox::Yes, true}};
  // One folder holds a copy per case. Each copy is named after the answer's enum value, so the
  // cases never write to the same file.
  QTemporaryDir dir;
  for (const TCase& c : cases) {
    TWindow w;
    // A copy of the sample: answering Yes writes to the document's own file.
    QString copy = dir.filePath(QString("doc%1.pdf").arg(int(c.Answer)));
    ASSERT_TRUE(QFile::copy(kSample, copy));
    ASSERT_TRUE(w.Window.OpenFile(copy));
    w.Viewer().Document()->Information().SetTitle(u"Changed");
    w.Prompts->Answer = c.Answer;
    w.Window.CloseDocument();
    ASSERT_GE(w.Prompts->Questions.size(), 1);
    // The question names the document by its file name without the extension.
    EXPECT_EQ(w.Prompts->Questions.front(),
              QString("文档 doc%1 已更改。关闭前是否保存更改?").arg(int(c.Answer)));
    // Cancel and Yes both leave the document loaded; only No unloads it.
    EXPECT_EQ(w.Viewer().IsDocumentLoaded(), c.StaysOpen) << c.Answer;
    if (c.Answer == QMessageBox::Cancel) {
      // Canceling leaves the change unsaved and still pending.
      EXPECT_TRUE(w.Viewer().Document()->Modified());
    }
    if (c.Answer == QMessageBox::Yes) {
      // Saved where documents can be written; otherwise the user is told and nothing is lost.
      EXPECT_EQ(w.Viewer().Document()->Modified(), !TfrmPDFViewer::CanSaveDocuments());
      if (!TfrmPDFViewer::CanSaveDocuments()) {
        // The second message box is the notice that the document could not be saved.
        EXPECT_EQ(w.Prompts->Questions.size(), 2);
      }
    }
  }
  // An unchanged document closes without a question.
  TWindow w;
  w.LoadSample();
  w.Window.CloseDocument();
  EXPECT_FALSE(w.Viewer().IsDocumentLoaded());
  // No message box at all is raised for a document without changes.
  EXPECT_TRUE(w.Prompts->Questions.isEmpty());
}

TEST(MainWindow, LinksOpenOnlyAfterAYesAndOnlyToTheWeb) {
  TWindow w;
  struct TCase {
    QString URI;
    QMessageBox::StandardButton Answer;
    bool Asked, Opened;
  } cases[] = {{"https://example.org/a?b='c'", QMessageBox::Yes, true, true},
               {"https://example.org/", QMessageBox::No, true, false},
               {"mailto:someone@example.org", QMessageBox::Yes, true, true},
               {"file:///etc/passwd", QMessageBox::Yes, false, false},
               {"/usr/bin/xterm", QMessageBox::Yes, false, false}};
  // Each click raises exactly one message box. Web and mail addresses get the question whether to
  // open them. A file URL or a bare path gets a different message and is never opened, whatever
  // the answer.
  for (const TCase& c : cases) {
    w.Prompts->Questions.clear();
    w.Prompts->Opened.clear();
    w.Prompts->Answer = c.Answer;
    bool handled = false;
    w.Window.HyperlinkClick(c.URI, handled);
    EXPECT_TRUE(handled);
    ASSERT_EQ(w.Prompts->Questions.size(), 1) << c.URI.toStdString();
    EXPECT_EQ(w.Prompts->Questions[0].startsWith("该文档正试图使用以下URL访问外部资源:"), c.Asked);
    EXPECT_EQ(w.Prompts->Opened.size(), c.Opened ? 1 : 0) << c.URI.toStdString();
  }
  // The address is shown quoted, its quotes doubled.
  w.Prompts->Questions.clear();
  bool handled = false;
  w.Prompts->Answer = QMessageBox::No;
  // The address goes into the question inside single quotes, so a quote within it is doubled.
  w.Window.HyperlinkClick("https://example.org/it's", handled);
  EXPECT_TRUE(w.Prompts->Questions[0].contains("'https://example.org/it''s'"));
  EXPECT_TRUE(w.Prompts->Questions[0].endsWith("你想要打开它吗?"));
}

TEST(MainWindow, FileLinksOpenOnlyAnotherPdfAfterAYes) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Both files sit in the same folder. The links below give bare names, which are resolved against
  // the linking document's folder.
  const QString linking = dir.filePath("linking.pdf"), other = dir.filePath("other.pdf");
  ASSERT_TRUE(QFile::copy(kSample, linking));
  ASSERT_TRUE(QFile::copy(kSample, other));
  TWindow w;
  ASSERT_TRUE(w.Window.OpenFile(linking));
  // The file currently loaded, read from the document's information.
  auto openedFile = [&] { return QString::fromStdString(w.Viewer().Document()->Information().FileName); };
  struct TCase {
    QString File;
    bool Launch;
    QMessageBox::StandardButton Answer;
    bool Asked, Opened;
  } cases[] = {{"other.pdf", false, QMessageBox::No, true, false},
               {"other.pdf", true, QMessageBox::Yes, false, false},
               {"missing.pdf", false, QMessageBox::Yes, false, false},
               {"/bin/sh", false, QMessageBox::Yes, false, false},
               {"other.pdf", false, QMessageBox::Yes, true, true}};
  for (const TCase& c : cases) {
    w.Prompts->Questions.clear();
    w.Prompts->Answer = c.Answer;
    bool handled = false;
    // A relative PDF name is asked about and opened only on Yes. A launch request, a missing file
    // or a non-PDF program path each raise a single different message and open nothing.
    w.Window.FileLinkClick(c.File, c.Launch, handled);
    // Lets queued work from the click run before the loaded file is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(handled);
    ASSERT_EQ(w.Prompts->Questions.size(), 1) << c.File.toStdString();
    EXPECT_EQ(w.Prompts->Questions[0].startsWith("该文档正试图打开以下文件:"), c.Asked) << c.File.toStdString();
    EXPECT_EQ(openedFile(), c.Opened ? other : linking) << c.File.toStdString();
    // An accepted PDF link loads in this window and is never handed to the system opener.
    EXPECT_TRUE(w.Prompts->Opened.isEmpty());
  }
}

TEST(MainWindow, SearchProgressShowsAndTheAbortButtonStopsTheSearch) {
  TWindow w;
  TfrmPDFViewer& f = w.Window;
  f.show();
  w.LoadSample();
  // Showing the find panel shows the search progress area in the status bar.
  w.Viewer().SetFindPanelVisible(true);
  EXPECT_FALSE(f.bsSearchProgress->isHidden());
  // A progress report sets the bar and enables the abort button.
  f.SearchProgress(0, 40);
  EXPECT_EQ(f.pbSearchProgress->value(), 40);
  EXPECT_TRUE(f.btnAbortSearch->isEnabled());
  // The click only records the request and disables the button. The search stops at its next
  // report.
  QTest::mouseClick(f.btnAbortSearch, Qt::LeftButton);
  EXPECT_FALSE(f.btnAbortSearch->isEnabled());
  // The first report after the click throws EkwPDFAbortException, which unwinds the search.
  EXPECT_THROW(f.SearchProgress(1, 60), EkwPDFAbortException);
  EXPECT_FALSE(f.IsAbortTextSearchRequested());  // consumed
  EXPECT_NO_THROW(f.SearchProgress(0, 10));       // a new search runs on
  EXPECT_TRUE(f.btnAbortSearch->isEnabled());
  // A report arriving while another one lets events through does not raise
  // inside the event loop; the outer one raises when it is back.
  bool innerThrew = false;
  // Queued to run inside the event processing of the SearchProgress call below. It clicks abort
  // and reports from there.
  QTimer::singleShot(0, &f, [&] {
    QTest::mouseClick(f.btnAbortSearch, Qt::LeftButton);
    try {
      f.SearchProgress(3, 70);
    } catch (const EkwPDFAbortException&) {
      innerThrew = true;
    }
  });
  // Only the outer report throws. The inner one, raised while the outer call lets events through,
  // returns normally and leaves the request pending.
  EXPECT_THROW(f.SearchProgress(3, 60), EkwPDFAbortException);
  EXPECT_FALSE(innerThrew);
  // A fresh report after the abort re-enables the button.
  f.SearchProgress(0, 10);
  EXPECT_TRUE(f.btnAbortSearch->isEnabled());
  // Clicked as the search reaches its end: the button stays disabled.
  QTest::mouseClick(f.btnAbortSearch, Qt::LeftButton);
  // An abort clicked as the search reaches 100 % still throws once.
  EXPECT_THROW(f.SearchProgress(2, 100), EkwPDFAbortException);
  EXPECT_FALSE(f.btnAbortSearch->isEnabled());
  // A later 100 % report does not re-enable the button, since a finished search has nothing to
  // abort.
  f.SearchProgress(2, 100);
  EXPECT_FALSE(f.btnAbortSearch->isEnabled());
  w.Viewer().SetFindPanelVisible(false);
  EXPECT_TRUE(f.bsSearchProgress->isHidden());
  w.Viewer().Clear();
  // Clearing the viewer resets the bar to 0.
  EXPECT_EQ(f.pbSearchProgress->value(), 0);
}

TEST(MainWindow, ExportDialogsOfferTheirOptions) {
  TfrmExportToFileDialog tiff(nullptr);
  EXPECT_EQ(tiff.windowTitle(), "导出选项");
  // The TIFF options allow 10..500 % in steps of 25, starting at 100.
  EXPECT_EQ(tiff.sePageZoom->minimum(), 10);
  EXPECT_EQ(tiff.sePageZoom->maximum(), 500);
  EXPECT_EQ(tiff.sePageZoom->singleStep(), 25);
  EXPECT_EQ(tiff.sePageZoom->value(), 100);
  EXPECT_EQ(tiff.cbOpenAfterExport->text(), "导出后打开");
  EXPECT_FALSE(tiff.cbOpenAfterExport->isChecked());
  EXPECT_EQ(tiff.btnOk->text(), "确定");
  EXPECT_EQ(tiff.btnCancel->text(), "取消");
  EXPECT_GE(tiff.width(), 267);
  TfrmExportToBitmaps png(nullptr);
  EXPECT_EQ(png.teFilePrefix->text(), "Image_");
  EXPECT_EQ(png.cbOpenAfterExport->text(), "Open folder after export");
  // Escape cancels.
  png.show();
  // Queued to run inside exec's event loop, so the Escape key reaches the dialog while it is
  // modal.
  QTimer::singleShot(0, &png, [&] { QTest::keyClick(&png, Qt::Key_Escape); });
  EXPECT_EQ(png.exec(), QDialog::Rejected);
}

TEST(MainWindow, ExportsEveryPageToPngFilesAndToOneTiff) {
  TWindow w;
  TfrmPDFViewer& f = w.Window;
  w.LoadSample();
  QTemporaryDir dir;
  // This folder does not exist yet and its name holds a space. The PNG export creates it, as the
  // files found below show.
  std::filesystem::path folder = dir.filePath("new folder").toStdString();

  // PNG at 50 %, opening the folder afterwards.
  w.Prompts->Folder = QString::fromStdString(folder.string());
  bool progressShown = false;
  // The PNG command's options dialog is TfrmExportToBitmaps. Its zoom is set to 50 % and the
  // open-after-export box is checked before accepting.
  w.Prompts->OnExecute = [&](QDialog& ADialog) {
    auto* options = dynamic_cast<TfrmExportToBitmaps*>(&ADialog);
    EXPECT_NE(options, nullptr);
    options->sePageZoom->setValue(50);
    options->cbOpenAfterExport->setChecked(true);
    return int(QDialog::Accepted);
  };
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] { progressShown = progressShown || f.ProgressDialog(); });
  poll.start(0);
  RibbonButton(f, "PNG")->click();
  // A4 at 48 pixels per inch; the sample's third page is turned a quarter.
  const QSize sizes[] = {{397, 561}, {397, 561}, {561, 397}};
  for (int i = 0; i < 3; ++i) {
    // Files are named with the prefix "Image_" and a 0-based page index.
    QImage page(QString::fromStdString((folder / ("Image_" + std::to_string(i) + ".png")).string()));
    ASSERT_FALSE(page.isNull()) << i;
    EXPECT_EQ(page.size(), sizes[i]) << i;
  }
  // Only the three pages are written; there is no fourth file.
  EXPECT_FALSE(std::filesystem::exists(folder / "Image_3.png"));
  ASSERT_EQ(w.Prompts->Opened.size(), 1);
  // Opening after export opens the folder, not a page file.
  EXPECT_EQ(w.Prompts->Opened[0], QUrl::fromLocalFile(QString::fromStdString(folder.string())));
  EXPECT_EQ(f.ProgressDialog(), nullptr);
  // The progress dialog is gone and the viewer is usable again once the export returns.
  EXPECT_TRUE(w.Viewer().isEnabled());

  // TIFF at 25 %, not opened.
  w.Prompts->Opened.clear();
  w.Prompts->SaveFile = dir.filePath("pages.tiff");
  w.Prompts->OnExecute = [&](QDialog& ADialog) {
    // The TIFF command shows the plain file dialog and not the PNG one. Its zoom is set to 25 %.
    EXPECT_EQ(dynamic_cast<TfrmExportToBitmaps*>(&ADialog), nullptr);
    static_cast<TfrmExportToFileDialog&>(ADialog).sePageZoom->setValue(25);
    return int(QDialog::Accepted);
  };
  RibbonButton(f, "TIFF")->click();
  // Three IFDs means all three pages went into the one TIFF.
  EXPECT_EQ(TiffPageCount(w.Prompts->SaveFile.toStdString()), 3);
  EXPECT_TRUE(w.Prompts->Opened.isEmpty());
  EXPECT_TRUE(w.Prompts->Questions.isEmpty());

  // A TIFF that cannot be written is reported and not opened.
  w.Prompts->SaveFile = dir.filePath("missing/folder/pages.tiff");
  w.Prompts->OnExecute = [&](QDialog& ADialog) {
    static_cast<TfrmExportToFileDialog&>(ADialog).cbOpenAfterExport->setChecked(true);
    return int(QDialog::Accepted);
  };
  RibbonButton(f, "TIFF")->click();
  // The failure is reported in one message box, and the file is not opened even though opening was
  // requested.
  EXPECT_EQ(w.Prompts->Questions.size(), 1);
  EXPECT_TRUE(w.Prompts->Opened.isEmpty());
  EXPECT_TRUE(w.Viewer().isEnabled());

  // Cancelled options or folder: nothing written.
  w.Prompts->OnExecute = [](QDialog&) { return int(QDialog::Rejected); };
  w.Prompts->Folder = dir.filePath("never");
  RibbonButton(f, "PNG")->click();
  w.Prompts->OnExecute = [](QDialog&) { return int(QDialog::Accepted); };
  // An empty folder, a canceled chooser, also stops the export, so the "never" folder is never
  // created.
  w.Prompts->Folder.clear();
  RibbonButton(f, "PNG")->click();
  EXPECT_FALSE(std::filesystem::exists(dir.filePath("never").toStdString()));
}

TEST(MainWindow, TipDialogShowsOnePictureWithItsThanks) {
  TWindow w;
  // Lets events pending since the window was built run before the first click.
  QTest::qWait(0);
  RibbonButton(w.Window, "支付宝赞赏码")->click();
  // The tip dialog is the one the click passed to Execute.
  auto* tip = dynamic_cast<TfrmTipDialog*>(w.Prompts->LastDialog);
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(tip->windowTitle(), "支付宝打赏");
  EXPECT_EQ(tip->lbThanks->text(), "感谢您的打赏，请使用支付宝打赏喔");
  EXPECT_FALSE(tip->imgAlipay->isHidden());
  EXPECT_TRUE(tip->imgWeChat->isHidden());
  // The second click reuses the same dialog object, now showing the other picture and caption.
  RibbonButton(w.Window, "微信赞赏码")->click();
  EXPECT_EQ(tip->windowTitle(), "微信打赏");
  EXPECT_EQ(tip->lbThanks->text(), "感谢您的打赏，请使用微信打赏喔");
  EXPECT_TRUE(tip->imgAlipay->isHidden());
  EXPECT_FALSE(tip->imgWeChat->isHidden());
  // Two different pictures, the same on every run.
  QImage a = TfrmTipDialog::CodePicture("x", Qt::black, "P", 100).toImage();
  EXPECT_EQ(a, TfrmTipDialog::CodePicture("x", Qt::black, "P", 100).toImage());
  EXPECT_NE(a, TfrmTipDialog::CodePicture("y", Qt::black, "P", 100).toImage());
}
