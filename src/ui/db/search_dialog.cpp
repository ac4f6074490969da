#include "ui/db/search_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "app/language.h"
#include "ui/qt_convert.h"
#include "ui/db/pattern_board.h"
#include "ui/dialogs/dialog_util.h"

namespace veltra {

namespace {

QSpinBox* spin(QWidget* parent, int lo, int hi, int value) {
  auto* s = new QSpinBox(parent);
  s->setRange(lo, hi);
  s->setValue(value);
  return s;
}

QComboBox* nameCombo(QWidget* parent) {
  auto* c = new QComboBox(parent);
  c->setEditable(true);
  c->setInsertPolicy(QComboBox::NoInsert);
  c->setMinimumWidth(160);
  c->setMaxVisibleItems(20);
  return c;
}

// The entries of a name table as combo items, sorted or in table order, once each.
void fillNames(QComboBox* combo, const TNameTable& table, bool sorted) {
  const QString kept = combo->currentText();
  std::vector<std::string> names = table.Entries();
  if (sorted) std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  QStringList items;
  items.reserve(static_cast<int>(names.size()));
  for (const std::string& n : names) items.push_back(ToQt(n));
  combo->clear();
  combo->addItems(items);
  combo->setEditText(kept);
}

}  // namespace

TFSearch::TFSearch(TDatabaseWindow& logic, std::function<const TBrd*()> currentBoard, QWidget* parent)
    : QDialog(parent), logic_(logic), currentBoard_(std::move(currentBoard)), work_(logic.Criteria) {
  setWindowTitle(LangQ(49));
  auto* top = new QHBoxLayout(this);
  auto* left = new QVBoxLayout();
  top->addLayout(left);

  // Names.
  auto* grid = new QGridLayout();
  left->addLayout(grid);
  for (auto& c : names_) c = nameCombo(this);
  grid->addWidget(new QLabel(LangQ(123), this), 0, 0);
  grid->addWidget(names_[0], 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("vs."), this), 0, 2);
  grid->addWidget(names_[1], 0, 3);
  const int nameTexts[3] = {76, 78, 79};
  for (int i = 0; i < 3; ++i) {
    grid->addWidget(new QLabel(LangQ(nameTexts[i]), this), i + 1, 0);
    grid->addWidget(names_[static_cast<size_t>(i + 2)], i + 1, 1, 1, 3);
  }
  // Years and moves.
  auto* ranges = new QGridLayout();
  left->addLayout(ranges);
  years_ = {spin(this, 0, 2100, 0), spin(this, 0, 2100, 2100)};
  moves_ = {spin(this, 0, 255, 0), spin(this, 0, 255, 255)};
  ranges->addWidget(new QLabel(LangQ(81), this), 0, 0);
  ranges->addWidget(years_[0], 0, 1);
  ranges->addWidget(years_[1], 0, 2);
  ranges->addWidget(new QLabel(LangQ(125), this), 1, 0);
  ranges->addWidget(moves_[0], 1, 1);
  ranges->addWidget(moves_[1], 1, 2);
  // Results.
  auto* resultRow = new QHBoxLayout();
  left->addLayout(resultRow);
  const char* resultTexts[6] = {"*", "1-0", "=", "0-1", "1-0t", "0-1t"};
  for (int code = 0; code < 6; ++code) {
    results_[static_cast<size_t>(code)] = new QCheckBox(QString::fromLatin1(resultTexts[code]), this);
    resultRow->addWidget(results_[static_cast<size_t>(code)]);
  }
  ignoreColors_ = new QCheckBox(LangQ(124), this);
  left->addWidget(ignoreColors_);
  // Variant.
  auto* variantRow = new QHBoxLayout();
  left->addLayout(variantRow);
  variantBox_ = new QCheckBox(LangQ(5), this);
  variant_ = new QComboBox(this);
  for (int v = 1; v <= kVariantCount; ++v) variant_->addItem(LangQ(VariantNameEntry(v)));
  variantRow->addWidget(variantBox_);
  variantRow->addWidget(variant_);
  // Comments, variations, uncommented (exclusive the way the dialog has it), deleted.
  auto* flagsRow = new QHBoxLayout();
  left->addLayout(flagsRow);
  comments_ = new QCheckBox(LangQ(126), this);
  variations_ = new QCheckBox(LangQ(127), this);
  uncommented_ = new QCheckBox(LangQ(265), this);
  deleted_ = new QCheckBox(LangQ(165), this);
  for (QCheckBox* b : {comments_, variations_, uncommented_, deleted_}) flagsRow->addWidget(b);
  connect(uncommented_, &QCheckBox::toggled, this, [this](bool on) {
    if (!on) return;
    comments_->setChecked(false);
    variations_->setChecked(false);
  });
  for (QCheckBox* b : {comments_, variations_}) {
    connect(b, &QCheckBox::toggled, this, [this](bool on) {
      if (on) uncommented_->setChecked(false);
    });
  }
  position_ = new QCheckBox(LangQ(128), this);
  left->addWidget(position_);
  left->addStretch();
  auto* buttons = OkCancelButtons(this);
  left->addWidget(buttons);

  // The position part, shown with "Position".
  positionGroup_ = new QGroupBox(LangQ(128), this);
  top->addWidget(positionGroup_);
  auto* pos = new QVBoxLayout(positionGroup_);
  pattern_ = new TPatternBoard(work_, positionGroup_);
  pos->addWidget(pattern_, 0, Qt::AlignHCenter);
  auto* boardRow = new QHBoxLayout();
  pos->addLayout(boardRow);
  boardChoice_ = new QComboBox(positionGroup_);
  boardChoice_->addItems({QStringLiteral("64"), QStringLiteral("100"), QStringLiteral("64 it"), QStringLiteral("64 en"),
                          QStringLiteral("80"), QStringLiteral("144")});
  whiteMoves_ = new QCheckBox(LangQ(129), positionGroup_);
  blackMoves_ = new QCheckBox(LangQ(130), positionGroup_);
  reversed_ = new QCheckBox(LangQ(132), positionGroup_);
  onlyInitial_ = new QCheckBox(LangQ(257), positionGroup_);
  for (QWidget* w : std::initializer_list<QWidget*>{boardChoice_, whiteMoves_, blackMoves_, reversed_}) boardRow->addWidget(w);
  pos->addWidget(onlyInitial_);
  connect(boardChoice_, &QComboBox::currentIndexChanged, this, [this](int i) {
    work_.board = i;
    // "64 en" names the sides the English way.
    const bool english = i == dbsearch::kBoard64En;
    whiteMoves_->setText(LangQ(english ? 130 : 129));
    blackMoves_->setText(LangQ(english ? 129 : 130));
    pattern_->ShowPattern();
  });
  // Material.
  auto* material = new QGridLayout();
  pos->addLayout(material);
  const int limitTexts[4] = {261, 262, 263, 264};
  for (int i = 0; i < 5; ++i) {
    const QString text = i < 4 ? LangQ(limitTexts[i]) + QStringLiteral(":") : QStringLiteral("Total");
    limitOn_[static_cast<size_t>(i)] = new QCheckBox(text, positionGroup_);
    limitMin_[static_cast<size_t>(i)] = spin(positionGroup_, 0, 20, 0);
    limitMax_[static_cast<size_t>(i)] = spin(positionGroup_, 0, 20, 20);
    material->addWidget(limitOn_[static_cast<size_t>(i)], i, 0);
    material->addWidget(limitMin_[static_cast<size_t>(i)], i, 1);
    material->addWidget(limitMax_[static_cast<size_t>(i)], i, 2);
  }
  // Combination.
  auto* combRow = new QHBoxLayout();
  pos->addLayout(combRow);
  comb_ = new QCheckBox(LangQ(258), positionGroup_);
  combCount_ = spin(positionGroup_, 1, 99, 1);
  combRow->addWidget(comb_);
  combRow->addWidget(new QLabel(LangQ(259), positionGroup_));
  combRow->addWidget(combCount_);
  connect(comb_, &QCheckBox::toggled, this, [this](bool on) {
    work_.Comb = on;
    pattern_->update();
  });
  // Pattern buttons.
  auto* patternButtons = new QHBoxLayout();
  pos->addLayout(patternButtons);
  auto button = [&](const QString& text, const std::function<void()>& action) {
    auto* b = new QPushButton(text, positionGroup_);
    connect(b, &QPushButton::clicked, this, [this, action] {
      action();
      comb_->setChecked(work_.Comb);
      pattern_->ShowPattern();
      pattern_->update();
    });
    patternButtons->addWidget(b);
  };
  button(LangQ(51), [this] { dbsearch::PatternClear(work_); });
  button(QStringLiteral("Clean"), [this] { dbsearch::PatternClean(work_); });
  button(LangQ(113), [this] {
    if (const TBrd* b = currentBoard_ ? currentBoard_() : nullptr) dbsearch::PatternCopy(work_, *b);
  });
  button(LangQ(131), [this] { dbsearch::PatternStart(work_); });
  connect(position_, &QCheckBox::toggled, this, [this](bool on) { positionToggled(on); });
  positionToggled(false);
}

void TFSearch::positionToggled(bool on) {
  positionGroup_->setVisible(on);
  adjustSize();
}

void TFSearch::Prepare() {
  const TVeltraDB& db = logic_.Db();
  fillNames(names_[0], db.DBNames, true);
  fillNames(names_[1], db.DBNames, true);
  fillNames(names_[2], db.DBTourn, true);
  fillNames(names_[3], db.DBSites, false);
  fillNames(names_[4], db.DBNames, true);
  work_ = logic_.Criteria;
  loadFields(work_);
}

void TFSearch::loadFields(const dbsearch::TSearchInfo& s) {
  const std::string* texts[5] = {&s.name[0], &s.name[1], &s.tourn, &s.site, &s.annot};
  for (int i = 0; i < 5; ++i) names_[static_cast<size_t>(i)]->setEditText(ToQt(*texts[i]));
  years_[0]->setValue(s.yearstart);
  years_[1]->setValue(std::min<int>(s.yearend, 2100));
  moves_[0]->setValue(s.movestart);
  moves_[1]->setValue(s.moveend);
  for (int code = 0; code < 6; ++code) results_[static_cast<size_t>(code)]->setChecked(s.rescheck[static_cast<size_t>(code)]);
  ignoreColors_->setChecked(s.ignorecol);
  variantBox_->setChecked(s.variantchecked);
  variant_->setCurrentIndex(std::clamp(s.variant, 0, kVariantCount - 1));
  comments_->setChecked(s.comments);
  variations_->setChecked(s.variations);
  uncommented_->setChecked(s.uncommented);
  deleted_->setChecked(s.deleted);
  position_->setChecked(s.position);
  boardChoice_->setCurrentIndex(std::clamp(s.board, 0, dbsearch::kBoardChoices - 1));
  whiteMoves_->setChecked(s.whitemovechecked);
  blackMoves_->setChecked(s.blackmovechecked);
  reversed_->setChecked(s.ignorecolboard);
  onlyInitial_->setChecked(s.onlyinitial);
  const bool on[5] = {s.wm, s.bm, s.wk, s.bk, s.tot};
  const int lo[5] = {s.wmmin, s.bmmin, s.wkmin, s.bkmin, s.totmin};
  const int hi[5] = {s.wmmax, s.bmmax, s.wkmax, s.bkmax, s.totmax};
  for (size_t i = 0; i < 5; ++i) {
    limitOn_[i]->setChecked(on[i]);
    limitMin_[i]->setValue(lo[i]);
    limitMax_[i]->setValue(hi[i]);
  }
  comb_->setChecked(s.Comb);
  combCount_->setValue(s.CombCnt);
  pattern_->ShowPattern();
}

dbsearch::TSearchInfo TFSearch::Criteria() const {
  dbsearch::TSearchInfo s = work_;
  std::string* texts[5] = {&s.name[0], &s.name[1], &s.tourn, &s.site, &s.annot};
  for (int i = 0; i < 5; ++i) *texts[i] = FromQt(names_[static_cast<size_t>(i)]->currentText());
  s.yearstart = static_cast<uint16_t>(years_[0]->value());
  s.yearend = static_cast<uint16_t>(years_[1]->value());
  s.movestart = static_cast<uint16_t>(moves_[0]->value());
  s.moveend = static_cast<uint16_t>(moves_[1]->value());
  for (int code = 0; code < 6; ++code) s.rescheck[static_cast<size_t>(code)] = results_[static_cast<size_t>(code)]->isChecked();
  s.ignorecol = ignoreColors_->isChecked();
  s.variantchecked = variantBox_->isChecked();
  s.variant = variant_->currentIndex();
  s.comments = comments_->isChecked();
  s.variations = variations_->isChecked();
  s.uncommented = uncommented_->isChecked();
  s.deleted = deleted_->isChecked();
  s.position = position_->isChecked();
  s.board = boardChoice_->currentIndex();
  s.whitemovechecked = whiteMoves_->isChecked();
  s.blackmovechecked = blackMoves_->isChecked();
  s.ignorecolboard = reversed_->isChecked();
  s.onlyinitial = onlyInitial_->isChecked();
  bool* on[5] = {&s.wm, &s.bm, &s.wk, &s.bk, &s.tot};
  uint8_t* lo[5] = {&s.wmmin, &s.bmmin, &s.wkmin, &s.bkmin, &s.totmin};
  uint8_t* hi[5] = {&s.wmmax, &s.bmmax, &s.wkmax, &s.bkmax, &s.totmax};
  for (size_t i = 0; i < 5; ++i) {
    *on[i] = limitOn_[i]->isChecked();
    *lo[i] = static_cast<uint8_t>(limitMin_[i]->value());
    *hi[i] = static_cast<uint8_t>(limitMax_[i]->value());
  }
  s.Comb = comb_->isChecked();
  s.CombCnt = static_cast<uint8_t>(combCount_->value());
  return s;
}

void TFSearch::accept() {
  setEnabled(false);
  const bool done = logic_.Search(Criteria());
  setEnabled(true);
  if (done) QDialog::accept();
}

}  // namespace veltra
