#include "app/window/uTipDialog.h"

#include <QCryptographicHash>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace kw {
namespace {

constexpr int kModules = 29;  // modules per side of the pattern
constexpr int kPictureSize = 232;

// A finder mark: the three nested squares in a corner of a code picture.
void FinderMark(QPainter& P, int AX, int AY, QColor AColor) {
  P.fillRect(AX, AY, 7, 7, AColor);
  P.fillRect(AX + 1, AY + 1, 5, 5, Qt::white);
  P.fillRect(AX + 2, AY + 2, 3, 3, AColor);
}

bool InFinderZone(int AX, int AY) {
  auto in = [](int v, int from) { return v >= from && v < from + 8; };
  return (in(AX, 0) && in(AY, 0)) || (in(AX, kModules - 8) && in(AY, 0)) || (in(AX, 0) && in(AY, kModules - 8));
}

}  // namespace

QPixmap TfrmTipDialog::CodePicture(const QString& ASeed, QColor AColor, const QString& AText, int ASize) {
  QImage modules(kModules + 4, kModules + 4, QImage::Format_RGB32);  // 2 modules of quiet zone around
  modules.fill(Qt::white);
  {
    QPainter p(&modules);
    p.translate(2, 2);
    // The modules follow the bits of a hash chain of the seed: the same
    // picture on every run, a different one per seed.
    QByteArray bits = QCryptographicHash::hash(ASeed.toUtf8(), QCryptographicHash::Sha256);
    while (bits.size() * 8 < kModules * kModules)
      bits += QCryptographicHash::hash(bits.right(32), QCryptographicHash::Sha256);
    for (int y = 0; y < kModules; ++y)
      for (int x = 0; x < kModules; ++x) {
        if (InFinderZone(x, y)) continue;
        int bit = y * kModules + x;
        if ((uint8_t(bits[bit / 8]) >> (bit % 8)) & 1) p.fillRect(x, y, 1, 1, AColor);
      }
    FinderMark(p, 0, 0, AColor);
    FinderMark(p, kModules - 7, 0, AColor);
    FinderMark(p, 0, kModules - 7, AColor);
  }
  QPixmap picture(ASize, ASize);
  picture.fill(Qt::white);
  QPainter p(&picture);
  p.drawImage(picture.rect(), modules);  // stretched without smoothing: sharp modules
  // The program's name on a white plate in the middle.
  p.setRenderHint(QPainter::Antialiasing);
  QFont font = p.font();
  font.setPixelSize(ASize / 14);
  font.setBold(true);
  p.setFont(font);
  QRectF plate(0, 0, ASize * 0.42, ASize * 0.16);
  plate.moveCenter(QPointF(ASize / 2.0, ASize / 2.0));
  p.setPen(QPen(AColor, 2));
  p.setBrush(Qt::white);
  p.drawRoundedRect(plate, 6, 6);
  p.setPen(AColor.darker(130));
  p.drawText(plate, Qt::AlignCenter, AText);
  return picture;
}

TfrmTipDialog::TfrmTipDialog(QWidget* AOwner)
    : QDialog(AOwner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName("frmTipDialog");
  imgWeChat = new QLabel(this);
  imgWeChat->setObjectName("imgWeChat");
  imgWeChat->setPixmap(CodePicture("Pagelark tip 1", QColor(26, 173, 25), "Pagelark", kPictureSize));
  imgAlipay = new QLabel(this);
  imgAlipay->setObjectName("imgAlipay");
  imgAlipay->setPixmap(CodePicture("Pagelark tip 2", QColor(22, 119, 255), "Pagelark", kPictureSize));
  lbThanks = new QLabel(this);
  lbThanks->setObjectName("lbThanks");
  lbThanks->setAlignment(Qt::AlignCenter);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(imgWeChat, 0, Qt::AlignHCenter);
  layout->addWidget(imgAlipay, 0, Qt::AlignHCenter);
  layout->addWidget(lbThanks);
  Select(TKind::WeChat);
  setFixedSize(kPictureSize + 40, kPictureSize + 70);
}

void TfrmTipDialog::Select(TKind AKind) {
  bool weChat = AKind == TKind::WeChat;
  imgWeChat->setVisible(weChat);
  imgAlipay->setVisible(!weChat);
  setWindowTitle(weChat ? tr("微信打赏") : tr("支付宝打赏"));
  lbThanks->setText(weChat ? tr("感谢您的打赏，请使用微信打赏喔") : tr("感谢您的打赏，请使用支付宝打赏喔"));
}

}  // namespace kw
