#include "ui/db/db_panel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>

#include "app/language.h"
#include "app/settings.h"
#include "ui/game_panel.h"
#include "ui/qt_convert.h"

namespace veltra {

static_assert(kDbListColumns == kListColumns);

namespace {

constexpr int kScrollWidth = 16;

}  // namespace

TDBPanel::TDBPanel(TDatabaseWindow& logic, QWidget* parent) : QWidget(parent), logic_(logic) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  headerModel_ = new QStandardItemModel(0, kListColumns, this);
  header_ = new QHeaderView(Qt::Horizontal, this);
  header_->setModel(headerModel_);
  header_->setSectionsMovable(false);
  header_->setFocusPolicy(Qt::NoFocus);
  for (int k = 0; k < kListColumns; ++k) header_->resizeSection(k, kDefaultColumnWidths[static_cast<size_t>(k)]);
  connect(header_, &QHeaderView::sectionResized, this, [this] { columnsChanged(); });
  scroll_ = new QScrollBar(Qt::Vertical, this);
  scroll_->setFocusPolicy(Qt::NoFocus);
  connect(scroll_, &QScrollBar::valueChanged, this, [this](int v) {
    if (v != logic_.Panel.Position) logic_.Scrolled(v);
  });
  Recaption();
  columnsChanged();
}

int TDBPanel::TextHeight() const { return fontMetrics().height(); }

void TDBPanel::Recaption() {
  movesListCaption_ = logic_.Panel.MovesList;
  const QString texts[kListColumns] = {QStringLiteral("N"),
                                       LangQ(120),
                                       LangQ(logic_.Panel.MovesList ? 195 : 76),
                                       LangQ(121),
                                       LangQ(122),
                                       QString(),
                                       QString()};
  for (int k = 0; k < kListColumns; ++k) headerModel_->setHorizontalHeaderItem(k, new QStandardItem(texts[k]));
  headerModel_->horizontalHeaderItem(0)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void TDBPanel::Sync() {
  const TDBListView& v = logic_.Panel;
  const QSignalBlocker block(scroll_);
  scroll_->setEnabled(v.ScrollEnabled);
  scroll_->setRange(0, v.MaxPosition());
  scroll_->setPageStep(std::max(v.PageSize, 1));
  scroll_->setSingleStep(1);
  scroll_->setValue(v.Position);
  if (v.MovesList != movesListCaption_) Recaption();
  update();
}

void TDBPanel::columnsChanged() {
  std::array<int, kListColumns> widths{};
  for (int k = 0; k < kListColumns; ++k) widths[static_cast<size_t>(k)] = header_->sectionSize(k);
  logic_.Panel.SetColumnWidths(widths);
  // Widths the user set are kept for the next start.
  if (restored_) std::copy(widths.begin(), widths.end(), Settings.DbColumnWidths.begin());
  update();
}

void TDBPanel::RestoreColumnWidths() {
  {
    const QSignalBlocker block(header_);
    for (int k = 0; k < kListColumns; ++k) header_->resizeSection(k, Settings.DbColumnWidths[static_cast<size_t>(k)]);
  }
  restored_ = true;
  columnsChanged();
}

void TDBPanel::resizeEvent(QResizeEvent*) {
  header_->setGeometry(0, 0, width() - kScrollWidth, kListTop);
  scroll_->setGeometry(width() - kScrollWidth, 0, kScrollWidth, height());
  logic_.Resize(height(), TextHeight());
  columnsChanged();
}

void TDBPanel::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) logic_.Resize(height(), TextHeight());
  QWidget::changeEvent(event);
}

void TDBPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette& pal = palette();
  p.fillRect(rect(), pal.color(QPalette::Button));
  const TDBListView& v = logic_.Panel;
  const int rowHeight = TextHeight() + 2;
  const int right = width() - kScrollWidth;
  QFont bold = font();
  bold.setBold(true);
  QFont italic = font();
  italic.setItalic(true);
  const auto& cs = v.ColumnStart;
  for (int i = 0; i < v.ListSize && i < kMaxListLines; ++i) {
    const TDBLine& line = v.Lines[static_cast<size_t>(i)];
    const int32_t entry = v.ShowFrom + i + 1;
    const bool current = entry == logic_.Current();
    const bool selected = logic_.List().Valid(entry) && logic_.List()[entry].selected;
    const QRect row(0, kListTop + i * rowHeight, right, rowHeight);
    QColor ink = pal.color(QPalette::WindowText);
    if (current) {
      p.fillRect(row, QColor(128, 128, 128));
      ink = pal.color(QPalette::HighlightedText);
    } else if (line.Deleted) {
      ink = Qt::gray;
    }
    // Red marks the selected games; on a dark ground a lighter red.
    if (selected) ink = current ? QColor(Qt::red) : ReadableTextColor(Qt::red, pal.color(QPalette::Button));
    p.setPen(ink);
    auto cell = [&](int from, int to, const std::string& text, Qt::Alignment align, const QFont& f) {
      p.setFont(f);
      p.drawText(QRect(from, row.top(), std::max(to - from, 0), rowHeight), align | Qt::AlignVCenter,
                 ToQt(text));
    };
    cell(0, cs[1] - 3, line.Number, Qt::AlignRight, bold);
    cell(cs[1] + 5, cs[2], line.Names, Qt::AlignLeft, bold);
    cell(cs[2] + 5, cs[3], line.Tournament, Qt::AlignLeft, italic);
    cell(cs[3], cs[4], line.Date, Qt::AlignHCenter, font());
    cell(cs[4], cs[5], line.Result, Qt::AlignHCenter, font());
    cell(cs[5], cs[6], line.Length, Qt::AlignHCenter, font());
    cell(cs[6] + 5, cs[7], line.Flags, Qt::AlignLeft, font());
    if (line.Deleted) p.drawLine(row.left(), row.top() + rowHeight / 2, row.right(), row.top() + rowHeight / 2);
  }
}

void TDBPanel::mousePressEvent(QMouseEvent* event) {
  setFocus();
  const TListButton button = event->button() == Qt::RightButton    ? TListButton::Right
                             : event->button() == Qt::MiddleButton ? TListButton::Middle
                                                                   : TListButton::Left;
  logic_.Press(static_cast<int>(event->position().y()), TextHeight(), button);
}

// Qt turns the second press of a double click into this event; it is a
// press like any other (the logic times the two presses itself).
void TDBPanel::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void TDBPanel::wheelEvent(QWheelEvent* event) {
  wheelRest_ += event->angleDelta().y();
  const int notches = wheelRest_ / 120;
  wheelRest_ %= 120;
  if (notches != 0) logic_.Wheel(-notches);
  event->accept();
}

void TDBPanel::keyPressEvent(QKeyEvent* event) {
  const bool keypad = event->modifiers() & Qt::KeypadModifier;
  switch (event->key()) {
    case Qt::Key_Up: logic_.Navigate(TListKey::Up); break;
    case Qt::Key_Down: logic_.Navigate(TListKey::Down); break;
    case Qt::Key_PageUp: logic_.Navigate(TListKey::PageUp); break;
    case Qt::Key_PageDown: logic_.Navigate(TListKey::PageDown); break;
    case Qt::Key_Home: logic_.Navigate(TListKey::Home); break;
    case Qt::Key_End: logic_.Navigate(TListKey::End); break;
    case Qt::Key_Insert: logic_.InsertKey(); break;
    case Qt::Key_Delete: logic_.DeleteKey(); break;
    case Qt::Key_Return:
    case Qt::Key_Enter: logic_.EnterKey(); break;
    case Qt::Key_Asterisk:
      if (!keypad) return QWidget::keyPressEvent(event);
      logic_.SelectAll(true);
      break;
    case Qt::Key_Slash:
      if (!keypad) return QWidget::keyPressEvent(event);
      logic_.SelectAll(false);
      break;
    case Qt::Key_Plus:
      if (!keypad) return QWidget::keyPressEvent(event);
      logic_.SelectRange(true);
      break;
    case Qt::Key_Minus:
      if (!keypad) return QWidget::keyPressEvent(event);
      logic_.SelectRange(false);
      break;
    default: QWidget::keyPressEvent(event); return;
  }
  event->accept();
}

}  // namespace veltra
