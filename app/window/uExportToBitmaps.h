#pragma once
// The options of the PNG export: those of the TIFF export and the prefix of
// the file names ("Image_" gives Image_0.png, Image_1.png, ...).
#include "app/window/uExportToFileDialog.h"

class QLineEdit;

namespace kw {

class TfrmExportToBitmaps : public TfrmExportToFileDialog {
  Q_OBJECT
public:
  explicit TfrmExportToBitmaps(QWidget* AOwner);
  QLineEdit* teFilePrefix;
};

}  // namespace kw
