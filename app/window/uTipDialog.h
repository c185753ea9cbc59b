#pragma once
// The tip dialog: a fixed-size window with two code pictures (one per way of
// giving a tip), of which one is shown at a time, and a line of thanks. The
// pictures are drawn by the program: code-like patterns around its own name,
// not a payment code of any service.
#include <QDialog>

class QLabel;

namespace kw {

class TfrmTipDialog : public QDialog {
  Q_OBJECT
public:
  enum class TKind { WeChat, Alipay };
  explicit TfrmTipDialog(QWidget* AOwner);
  // Shows the picture of AKind with its caption and thanks (not yet the dialog).
  void Select(TKind AKind);
  QLabel* imgWeChat;
  QLabel* imgAlipay;
  QLabel* lbThanks;

  // A square code-like picture of ASize pixels in AColor with AText in its middle.
  static QPixmap CodePicture(const QString& ASeed, QColor AColor, const QString& AText, int ASize);
};

}  // namespace kw
