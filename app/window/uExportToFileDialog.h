#pragma once
// The options of a page export: the page zoom in percent (10 to 500, steps of
// 25) and whether to open the result afterwards. Used as it is for the TIFF
// export; the PNG export adds a file name prefix (uExportToBitmaps).
#include <QDialog>

class QCheckBox;
class QFormLayout;
class QPushButton;
class QSpinBox;

namespace kw {

class TfrmExportToFileDialog : public QDialog {
  Q_OBJECT
public:
  explicit TfrmExportToFileDialog(QWidget* AOwner);
  QSpinBox* sePageZoom;
  QCheckBox* cbOpenAfterExport;
  QPushButton* btnOk;
  QPushButton* btnCancel;
  // The zoom as a scale (1 is 100 %).
  double ZoomScale() const;

protected:
  // Fits the dialog to its rows once a derived dialog has added its own.
  void FitSize();
  QFormLayout* FRows;
};

}  // namespace kw
