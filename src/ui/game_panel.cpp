#include "ui/game_panel.h"

#include <QApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "app/codepage.h"
#include "ui/qt_convert.h"

namespace veltra {
namespace {

// The grey behind the current move.
const QColor kCurrentMoveBackground(160, 160, 164);

QFont panelFont(const TFontSetting& setting) {
  QFont font(QString::fromStdString(setting.Name));
  font.setPointSize(setting.Size > 0 ? setting.Size : TFontSetting{}.Size);
  return font;
}

QFont resized(QFont font, int points) {
  font.setPointSize(std::max(1, font.pointSize() + points));
  return font;
}

}  // namespace

TGamePanel::TGamePanel(QWidget* parent, const TSettings& settings)
    : QWidget(parent), settings_(settings), scrollBar_(new QScrollBar(Qt::Vertical, this)),
      measure_(std::make_unique<TQtTextMeasure>(panelFont(settings.GameFont))) {
  scrollBar_->setFocusPolicy(Qt::NoFocus);
  scrollBar_->hide();
  // Scrolling only repaints the tree; the layout stays.
  connect(scrollBar_, &QScrollBar::valueChanged, this, [this] { ShowGameTree(false, false); });
  showMessage_ = [this](const QString& text) { QMessageBox::warning(window(), QApplication::applicationName(), text); };
}

TGamePanel::~TGamePanel() = default;

void TGamePanel::ReadGameHeader(const TGame& game) {
  try {
    header_ = veltra::ReadGameHeader(game);
    const auto toQt = [this](const std::string& text8) {
      return QString::fromStdString(CodePageToUtf8(text8, settings_.CodePage));
    };
    names_ = toQt(header_.FNames);
    tournament_ = toQt(header_.FTournament);
    gameNum_ = toQt(header_.FGameNum);
  } catch (const std::exception&) {
    names_.clear();
    tournament_.clear();
    gameNum_.clear();
  }
  RewriteHeader();
}

void TGamePanel::DoBuildGameTree(const TGame& game) {
  measure_ = std::make_unique<TQtTextMeasure>(panelFont(settings_.GameFont));
  curMovPos_ = game.CurMovPos;
  tree_.DoBuildGameTree(game, GameTreeOptions(settings_), *measure_, width(), height());
  {
    const QSignalBlocker block(scrollBar_);
    if (tree_.ScrollBarVisible()) {
      scrollBar_->setRange(0, tree_.MaxShowLine());
      scrollBar_->setPageStep(tree_.VisibleLines());
      scrollBar_->setSingleStep(1);
      scrollBar_->show();
    } else {
      scrollBar_->setValue(0);
      scrollBar_->hide();
    }
  }
  ShowGameTree(true, true);
}

void TGamePanel::ShowGameTree(bool /*fullRepaint: a repaint always fills the tree area*/, bool forceScroll) {
  if (forceScroll && tree_.ScrollBarVisible()) {
    const QSignalBlocker block(scrollBar_);
    scrollBar_->setValue(tree_.FirstVisibleLine(scrollBar_->value(), true, curMovPos_));
  }
  update();
}

void TGamePanel::RewriteHeader() { update(QRect(0, 0, width(), kTreeHeaderHeight)); }

int32_t TGamePanel::GetMoveClick(int x, int y) const { return tree_.GetMoveClick(x, y, scrollBar_->value()); }

int TGamePanel::FirstLine() const { return tree_.FirstVisibleLine(scrollBar_->value(), false, curMovPos_); }

QRect TGamePanel::treeRect() const {
  return QRect(kTreeLeft, kTreeHeaderHeight, std::max(0, width() - kTreeLeft - 1),
               std::max(0, height() - kTreeHeaderHeight - 1));
}

namespace {

// The contrast of two colours as the web's accessibility rules measure it:
// 1 (the same) to 21 (black on white); 4.5 reads well as body text.
double contrast(const QColor& a, const QColor& b) {
  auto luminance = [](const QColor& c) {
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

QColor ReadableTextColor(const QColor& chosen, const QColor& ground) {
  if (ground.lightness() >= 128) return chosen;
  int lightness = chosen.lightness() >= 128 ? chosen.lightness() : 255 - chosen.lightness();
  QColor c = QColor::fromHsl(chosen.hslHue(), chosen.hslSaturation(), lightness).toRgb();
  if (lightness == chosen.lightness()) c = chosen;
  // A saturated red or blue stays dim even so: lighter until it reads well.
  while (contrast(c, ground) < 4.5 && lightness < 255) {
    lightness = std::min(255, lightness + 8);
    c = QColor::fromHsl(chosen.hslHue(), chosen.hslSaturation(), lightness).toRgb();
  }
  return c;
}

QColor TGamePanel::attribColor(uint8_t attrib) const {
  int bgr = settings_.GameColorComment;
  switch (attrib) {
    case kTreeMainLine: bgr = settings_.GameColorMainLine; break;
    case kTreeFirstVariation: bgr = settings_.GameColorSecondLine; break;
    case kTreeDeepVariation: bgr = settings_.GameColorThirdLine; break;
    default: break;
  }
  return ReadableTextColor(ColorFromBgr(bgr), palette().color(QPalette::Window));
}

void TGamePanel::Paint(QPainter& painter) {
  paintHeader(painter);
  paintTree(painter);
}

void TGamePanel::paintHeader(QPainter& painter) {
  painter.save();
  try {
    const QRect area(1, 0, std::max(0, width() - 2), kTreeHeaderHeight - 1);
    painter.fillRect(area, palette().color(QPalette::Window));
    const QFont& base = measure_->Font(TTextStyle::Normal);
    const QColor text = palette().color(QPalette::WindowText);
    // The game number, one point smaller.
    QFont number = resized(base, -1);
    number.setStrikeOut(header_.FDel);
    painter.setFont(number);
    painter.setPen(header_.FSel ? QColor(Qt::red) : text);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignTop, gameNum_);
    // The players, bold and three points larger.
    QFont names = resized(base, 3);
    names.setBold(true);
    painter.setFont(names);
    painter.setPen(text);
    painter.drawText(area, Qt::AlignHCenter | Qt::AlignTop, names_);
    // The event line 27 pixels lower, italic and two points smaller.
    QFont event = resized(base, -2);
    event.setItalic(true);
    painter.setFont(event);
    painter.drawText(area.adjusted(0, 27, 0, 0), Qt::AlignHCenter | Qt::AlignTop, tournament_);
    headerFailed_ = false;
  } catch (const std::exception&) {
    // Shown once, after the paint: a message box cannot open inside it.
    if (!headerFailed_) {
      headerFailed_ = true;
      QTimer::singleShot(0, this, [this] { showMessage_(QString::fromLatin1(kTextRewriteHeaderFailed)); });
    }
  }
  painter.restore();
}

void TGamePanel::paintTree(QPainter& painter) {
  const QRect area = treeRect();
  painter.save();
  painter.setClipRect(area);
  painter.fillRect(area, palette().color(QPalette::Window));
  const int first = FirstLine();
  const int lineHeight = tree_.LineHeight();
  const QColor highlightText = palette().color(QPalette::HighlightedText);
  const auto [from, to] = tree_.ItemsToDraw(first);
  for (int i = from; i < to; ++i) {
    const TTreeItem& item = tree_.GameTree()[i];
    const TTextStyle style = TreeItemStyle(item.attrib);
    const bool underline = tree_.ShowInit() != 0 && item.moverel == tree_.ShowInit();
    // Composer notation: moves hidden in extra short notation are struck out.
    const bool strikeOut = settings_.ComposerMode && (item.flags & kFlagHideShort) != 0;
    if (underline || strikeOut) {
      QFont font = measure_->Font(style);
      font.setUnderline(underline);
      font.setStrikeOut(strikeOut);
      painter.setFont(font);
    } else {
      painter.setFont(measure_->Font(style));
    }
    const int top = (item.line - first) * lineHeight + kTreeHeaderHeight;
    const int left = item.posstart + kTreeLeft;
    if (curMovPos_ != 0 && item.moverel == curMovPos_) {
      painter.fillRect(QRect(left, top, item.posend - item.posstart, lineHeight), kCurrentMoveBackground);
      painter.setPen(highlightText);
    } else {
      painter.setPen(attribColor(item.attrib));
    }
    painter.drawText(left, top + 1 + static_cast<int>(measure_->Metrics(style).ascent()), QString::fromUtf8(item.Text));
  }
  painter.restore();
}

void TGamePanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  Paint(painter);
}

void TGamePanel::resizeEvent(QResizeEvent*) {
  scrollBar_->setGeometry(width() - kTreeScrollBarWidth, kTreeScrollBarTop, kTreeScrollBarWidth,
                          std::max(0, height() - kTreeScrollBarTop));
}

void TGamePanel::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  const QPoint global = event->globalPosition().toPoint();
  const int32_t move = GetMoveClick(pos.x() - kTreeLeft, pos.y());
  if (move >= 0) {
    emit movePressed(move, event->button(), global);
  } else if (event->button() == Qt::RightButton && pos.y() < kTreeHeaderHeight) {
    emit headerPressed(global);
  }
}

}  // namespace veltra
