#include "ui/dialogs/select_colors_dialog.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "app/program_folder.h"
#include "ui/qt_convert.h"
#include "ui/board_painter.h"
#include "ui/dialogs/dialog_util.h"

namespace veltra {

namespace {

constexpr const char* kPictureNames[4] = {"bk", "bs", "ws", "wk"};

void paintSwatch(QPushButton* button, int bgr) {
  QPixmap swatch(40, 16);
  swatch.fill(ColorFromBgr(bgr));
  button->setIcon(QIcon(swatch));
  button->setIconSize(swatch.size());
}

}  // namespace

std::string StylePicture(const std::string& folder, int slot) {
  const std::string name = folder + kPictureNames[slot];
  return QFileInfo::exists(QtFromPath(name + ".svg")) ? name + ".svg" : name + ".bmp";
}

std::string PictureStyle(const std::string& path) {
  const std::string pics = ProgramFolder + "Pics/";
  if (path.compare(0, pics.size(), pics) != 0) return std::string();
  const std::string rest = path.substr(pics.size());
  const size_t slash = rest.find('/');
  return slash == std::string::npos ? std::string() : rest.substr(0, slash);
}

TSelectColorsDialog::TSelectColorsDialog(QWidget* parent) : QDialog(parent) {
  auto* grid = new QGridLayout(this);
  for (int i = 0; i < 6; ++i) {
    labels_[i] = new QLabel(this);
    buttons_[i] = new QPushButton(this);
    connect(buttons_[i], &QPushButton::clicked, this, [this, i] { pickColour(i); });
  }
  grid->addWidget(labels_[0], 0, 0);
  grid->addWidget(buttons_[0], 0, 1);
  grid->addWidget(labels_[1], 1, 0);
  grid->addWidget(buttons_[1], 1, 1);
  panelGroup_ = new QGroupBox(this);
  auto* panel = new QGridLayout(panelGroup_);
  for (int i = 2; i < 6; ++i) {
    panel->addWidget(labels_[i], i - 2, 0);
    panel->addWidget(buttons_[i], i - 2, 1);
  }
  grid->addWidget(panelGroup_, 2, 0, 1, 2);
  styleLabel_ = new QLabel(this);
  style_ = new QComboBox(this);
  grid->addWidget(styleLabel_, 3, 0);
  grid->addWidget(style_, 3, 1);
  menLabel_ = new QLabel(this);
  kingsLabel_ = new QLabel(this);
  auto* pieces = new QGridLayout;
  pieces->addWidget(menLabel_, 0, 0);
  pieces->addWidget(kingsLabel_, 1, 0);
  for (int slot = 0; slot < 4; ++slot) {
    previews_[slot] = new QLabel(this);
    previews_[slot]->setFixedSize(40, 40);
    const bool king = slot == 0 || slot == 3;
    pieces->addWidget(previews_[slot], king ? 1 : 0, slot == 1 || slot == 0 ? 1 : 2);
  }
  grid->addLayout(pieces, 4, 0, 1, 2);
  defaults_ = new QPushButton(this);
  connect(defaults_, &QPushButton::clicked, this, [this] {
    const TSettings d;
    const int values[6] = {d.BoardDarkSquares, d.BoardLightSquares, d.GameColorMainLine,
                           d.GameColorSecondLine, d.GameColorThirdLine, d.GameColorComment};
    for (int i = 0; i < 6; ++i) SetColour(i, values[i]);
  });
  buttons2_ = OkCancelButtons(this);
  auto* row = new QHBoxLayout;
  row->addWidget(defaults_);
  row->addStretch();
  row->addWidget(buttons2_);
  grid->addLayout(row, 5, 0, 1, 2);
  connect(style_, &QComboBox::currentIndexChanged, this, [this] { showStyle(); });
  Recaption();
}

void TSelectColorsDialog::SetColour(int i, int bgr) {
  colours_[i] = bgr;
  paintSwatch(buttons_[i], bgr);
}

void TSelectColorsDialog::pickColour(int i) {
  const QColor chosen = QColorDialog::getColor(ColorFromBgr(colours_[i]), this, labels_[i]->text());
  if (chosen.isValid()) SetColour(i, BgrFromColor(chosen));
}

void TSelectColorsDialog::showStyle() {
  TPiecePictures pictures;
  const std::string folder = ProgramFolder + "Pics/" + style_->currentText().toStdString() + "/";
  // The previews at the screen's own pixels.
  const qreal dpr = devicePixelRatioF();
  for (int slot = 0; slot < 4; ++slot) {
    pictures.Load(slot, StylePicture(folder, slot));
    QPixmap preview = QPixmap::fromImage(pictures.Scaled(slot, qRound(36 * dpr)));
    preview.setDevicePixelRatio(dpr);
    previews_[slot]->setPixmap(preview);
  }
}

void TSelectColorsDialog::Load(const TSettings& s) {
  const int values[6] = {s.BoardDarkSquares, s.BoardLightSquares, s.GameColorMainLine,
                         s.GameColorSecondLine, s.GameColorThirdLine, s.GameColorComment};
  for (int i = 0; i < 6; ++i) SetColour(i, values[i]);
  style_->blockSignals(true);
  style_->clear();
  const QDir pics(QtFromPath(ProgramFolder + "Pics"));
  style_->addItems(pics.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase));
  loadedStyle_ = PictureStyle(s.FigBKName);
  style_->setCurrentIndex(std::max(0, style_->findText(QString::fromStdString(loadedStyle_))));
  style_->blockSignals(false);
  showStyle();
}

bool TSelectColorsDialog::Store(TSettings& s) const {
  int* values[6] = {&s.BoardDarkSquares, &s.BoardLightSquares, &s.GameColorMainLine,
                    &s.GameColorSecondLine, &s.GameColorThirdLine, &s.GameColorComment};
  for (int i = 0; i < 6; ++i) *values[i] = colours_[i];
  const std::string chosen = style_->currentText().toStdString();
  if (chosen.empty() || chosen == loadedStyle_) return false;
  const std::string folder = ProgramFolder + "Pics/" + chosen + "/";
  std::string* names[4] = {&s.FigBKName, &s.FigBSName, &s.FigWSName, &s.FigWKName};
  for (int slot = 0; slot < 4; ++slot) *names[slot] = StylePicture(folder, slot);
  return true;
}

void TSelectColorsDialog::Recaption() {
  setWindowTitle(LangQ(158));
  labels_[0]->setText(LangQ(162));
  labels_[1]->setText(LangQ(163));
  panelGroup_->setTitle(LangQ(171));
  for (int i = 2; i < 6; ++i) labels_[i]->setText(LangQ(170 + i));  // 172..175
  styleLabel_->setText(LangQ(247));
  menLabel_->setText(LangQ(160));
  kingsLabel_->setText(LangQ(161));
  defaults_->setText(LangQ(164));
  RecaptionOkCancel(buttons2_);
}

}  // namespace veltra
