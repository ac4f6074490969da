#include "ui/db/maint_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/qt_convert.h"
#include "ui/dialogs/dialog_util.h"

namespace veltra {

namespace {

std::vector<std::string> sorted(const TNameTable& table) {
  std::vector<std::string> names = table.Entries();
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

QComboBox* nameCombo(const std::vector<std::string>& names, QWidget* parent) {
  auto* combo = new QComboBox(parent);
  combo->setEditable(true);
  combo->setInsertPolicy(QComboBox::NoInsert);
  for (const std::string& n : names) combo->addItem(ToQt(n));
  combo->setCurrentText(QString());
  combo->setMinimumWidth(220);
  return combo;
}

QSpinBox* spin(int lo, int hi, int value, QWidget* parent) {
  auto* s = new QSpinBox(parent);
  s->setRange(lo, hi);
  s->setValue(value);
  return s;
}

}  // namespace

// ---- TEditTables ---------------------------------------------------------------------------

TEditTables::TEditTables(TDBMaintenance& commands, TVeltraDB& db, QWidget* parent)
    : QDialog(parent), commands_(commands), db_(db) {
  setWindowTitle(QStringLiteral("EditTables"));
  auto* layout = new QVBoxLayout(this);
  grid_ = new QTableWidget(0, 2, this);
  grid_->setHorizontalHeaderLabels({QStringLiteral("Original:"), QStringLiteral("Replace with:")});
  grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  layout->addWidget(grid_, 1);
  auto* buttons = new QHBoxLayout;
  auto* load = new QPushButton(QStringLiteral("Load Names"), this);
  auto* apply = new QPushButton(QStringLiteral("Apply"), this);
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  buttons->addWidget(load);
  buttons->addWidget(apply);
  buttons->addStretch(1);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  connect(load, &QPushButton::clicked, this, [this] { LoadNames(); });
  connect(apply, &QPushButton::clicked, this, [this] { Apply(); });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  resize(560, 480);
}

void TEditTables::LoadNames() {
  const std::vector<std::string> names = SortedPlayerNames(db_);
  grid_->setRowCount(static_cast<int>(names.size()));
  for (int row = 0; row < static_cast<int>(names.size()); ++row) {
    auto* original = new QTableWidgetItem(ToQt(names[static_cast<size_t>(row)]));
    original->setFlags(original->flags() & ~Qt::ItemIsEditable);
    grid_->setItem(row, 0, original);
    grid_->setItem(row, 1, new QTableWidgetItem(ToQt(names[static_cast<size_t>(row)])));
  }
}

void TEditTables::Apply() {
  std::vector<std::pair<std::string, std::string>> rows;
  for (int row = 0; row < grid_->rowCount(); ++row) {
    const QTableWidgetItem* a = grid_->item(row, 0);
    const QTableWidgetItem* b = grid_->item(row, 1);
    if (!a || !b || a->text() == b->text()) continue;
    rows.emplace_back(FromQt(a->text()), FromQt(b->text()));
  }
  commands_.ApplyTables(rows);
  LoadNames();
}

// ---- THeadersEdit ------------------------------------------------------------------------------

THeadersEdit::THeadersEdit(const TVeltraDB& db, const std::vector<std::string>& resultTexts, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("Headers Edit"));
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("Set?"), this), 0, 0);
  int row = 1;
  const std::vector<std::string> players = sorted(db.DBNames);
  auto textRow = [&](TextField& f, const QString& label, const std::vector<std::string>& names) {
    f.set = new QCheckBox(label, this);
    f.value = nameCombo(names, this);
    grid->addWidget(f.set, row, 0);
    grid->addWidget(f.value, row++, 1, 1, 3);
  };
  textRow(white_, LangQ(57), players);
  textRow(black_, LangQ(58), players);
  textRow(tournament_, LangQ(76), sorted(db.DBTourn));
  textRow(site_, LangQ(78), sorted(db.DBSites));
  textRow(annotator_, LangQ(79), players);
  setResult_ = new QCheckBox(LangQ(80), this);
  result_ = new QComboBox(this);
  for (const std::string& r : resultTexts) result_->addItem(QString::fromStdString(r));
  grid->addWidget(setResult_, row, 0);
  grid->addWidget(result_, row++, 1);
  setRound_ = new QCheckBox(LangQ(77), this);
  round_ = spin(0, 999999, 0, this);
  grid->addWidget(setRound_, row, 0);
  grid->addWidget(round_, row++, 1);
  setSubround_ = new QCheckBox(QStringLiteral("Game"), this);
  subround_ = spin(0, 999999, 0, this);
  grid->addWidget(setSubround_, row, 0);
  grid->addWidget(subround_, row++, 1);
  setDate_ = new QCheckBox(LangQ(121), this);
  year_ = spin(0, 2100, 0, this);
  month_ = spin(0, 12, 0, this);
  day_ = spin(0, 31, 0, this);
  grid->addWidget(setDate_, row, 0);
  auto* date = new QHBoxLayout;
  date->addWidget(new QLabel(LangQ(81), this));
  date->addWidget(year_);
  date->addWidget(new QLabel(QStringLiteral("Month"), this));
  date->addWidget(month_);
  date->addWidget(new QLabel(QStringLiteral("Day"), this));
  date->addWidget(day_);
  grid->addLayout(date, row++, 1, 1, 3);
  auto* hint = new QLabel(QStringLiteral("[#] game number, [@] list position, [$] count"), this);
  hint->setEnabled(false);
  grid->addWidget(hint, row++, 0, 1, 4);
  grid->addWidget(OkCancelButtons(this), row, 0, 1, 4);
}

THeadersSet THeadersEdit::Fields() const {
  THeadersSet s;
  auto take = [](const TextField& f, bool& set, std::string& value) {
    set = f.set->isChecked();
    value = FromQt(f.value->currentText());
  };
  take(white_, s.setWhite, s.white);
  take(black_, s.setBlack, s.black);
  take(tournament_, s.setTournament, s.tournament);
  take(site_, s.setSite, s.site);
  take(annotator_, s.setAnnotator, s.annotator);
  s.setResult = setResult_->isChecked();
  s.result = static_cast<uint8_t>(std::max(result_->currentIndex(), 0));
  s.setRound = setRound_->isChecked();
  s.round = round_->value();
  s.setSubround = setSubround_->isChecked();
  s.subround = subround_->value();
  s.setDate = setDate_->isChecked();
  s.year = static_cast<uint16_t>(year_->value());
  s.month = static_cast<uint8_t>(month_->value());
  s.day = static_cast<uint8_t>(day_->value());
  return s;
}

// ---- TFMatchPar ---------------------------------------------------------------------------------

TFMatchPar::TFMatchPar(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Match games"));
  auto* layout = new QVBoxLayout(this);
  auto box = [this, layout](const char* text, bool on) {
    auto* c = new QCheckBox(QString::fromLatin1(text), this);
    c->setChecked(on);
    layout->addWidget(c);
    return c;
  };
  names_ = box("Names", false);
  year_ = box("Year", false);
  tournament_ = box("Tournament", false);
  moves_ = box("Moves", true);
  position_ = box("Initial position", true);
  fast_ = box("Fast", true);
  auto pair = [this, layout](QRadioButton*& a, const char* ta, QRadioButton*& b, const char* tb) {
    auto* group = new QGroupBox(this);
    auto* row = new QHBoxLayout(group);
    a = new QRadioButton(QString::fromLatin1(ta), group);
    b = new QRadioButton(QString::fromLatin1(tb), group);
    a->setChecked(true);
    row->addWidget(a);
    row->addWidget(b);
    layout->addWidget(group);
  };
  pair(exact_, "Exact match", withoutCaptures_, "w/o captions");
  pair(complete_, "Complete length", partial_, "Partial length");
  layout->addWidget(OkCancelButtons(this));
}

TMatchParams TFMatchPar::Params() const {
  TMatchParams p;
  p.names = names_->isChecked();
  p.year = year_->isChecked();
  p.tournament = tournament_->isChecked();
  p.moves = moves_->isChecked();
  p.initialPosition = position_->isChecked();
  p.fast = fast_->isChecked();
  p.withoutCaptures = withoutCaptures_->isChecked();
  p.partialLength = partial_->isChecked();
  return p;
}

// ---- TListForm ------------------------------------------------------------------------------------

TListForm::TListForm(TDBMaintenance& commands, QWidget* parent) : QDialog(parent), commands_(commands) {
  setWindowTitle(LangQ(119));
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* create = new QPushButton(QStringLiteral("Create!"), this);
  moreThan_ = spin(0, 999, 0, this);
  noBlanks_ = new QCheckBox(QStringLiteral("Don't Show Blanks"), this);
  auto* save = new QPushButton(QStringLiteral("Save"), this);
  top->addWidget(create);
  top->addWidget(new QLabel(QStringLiteral("Show only more than"), this));
  top->addWidget(moreThan_);
  top->addWidget(noBlanks_);
  top->addStretch(1);
  top->addWidget(save);
  layout->addLayout(top);
  grid_ = new QTableWidget(0, 5, this);
  grid_->setHorizontalHeaderLabels({QStringLiteral("No"), LangQ(76), LangQ(78), LangQ(81), LangQ(191)});
  grid_->verticalHeader()->setVisible(false);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  layout->addWidget(grid_, 1);
  summary_ = new QLabel(this);
  layout->addWidget(summary_);
  connect(create, &QPushButton::clicked, this, [this] { Create(); });
  connect(moreThan_, &QSpinBox::valueChanged, this, [this] { Redraw(); });
  connect(noBlanks_, &QCheckBox::toggled, this, [this] { Redraw(); });
  connect(save, &QPushButton::clicked, this, [this] { this->save(); });
  resize(640, 480);
}

void TListForm::Create() {
  all_ = commands_.CountTournaments();
  Redraw();
}

void TListForm::Redraw() {
  rows_ = TournamentRows(all_, moreThan_->value(), noBlanks_->isChecked());
  grid_->setRowCount(static_cast<int>(rows_.size()));
  for (int r = 0; r < static_cast<int>(rows_.size()); ++r) {
    const TTournList& t = rows_[static_cast<size_t>(r)];
    const QString cells[] = {QString::number(r + 1), ToQt(t.name), ToQt(t.site), QString::number(t.year),
                             QString::number(t.count)};
    for (int c = 0; c < 5; ++c) grid_->setItem(r, c, new QTableWidgetItem(cells[c]));
  }
  summary_->setText(ToQt(TournamentSummary(rows_, FromQt(LangQ(180)), FromQt(LangQ(193)))));
}

void TListForm::save() {
  const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save List"), QString(),
                                                    QStringLiteral("Text File (*.txt *.TXT)"));
  if (path.isEmpty()) return;
  std::string error;
  if (!SaveTournamentList(PathFromQt(path), rows_, error)) QMessageBox::warning(this, windowTitle(), ToQt(error));
}

// ---- TNumberGames -----------------------------------------------------------------------------------

TNumberGames::TNumberGames(QWidget* parent) : QDialog(parent) {
  setWindowTitle(LangQ(299));
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("Starting with"), this));
  start_ = spin(-999999, 999999, 1, this);
  row->addWidget(start_);
  layout->addLayout(row);
  auto* group = new QGroupBox(this);
  auto* choices = new QVBoxLayout(group);
  for (const QString& text : {LangQ(57), LangQ(58), LangQ(79), LangQ(78), LangQ(76), LangQ(77), QStringLiteral("Game")}) {
    auto* b = new QRadioButton(text, group);
    choices->addWidget(b);
    fields_.push_back(b);
  }
  fields_[5]->setChecked(true);
  layout->addWidget(group);
  layout->addWidget(OkCancelButtons(this));
}

int32_t TNumberGames::Start() const { return start_->value(); }

TNumberField TNumberGames::Field() const {
  static const TNumberField kFields[] = {TNumberField::White, TNumberField::Black,      TNumberField::Annotator,
                                         TNumberField::Site,  TNumberField::Tournament, TNumberField::Round,
                                         TNumberField::Subround};
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (fields_[i]->isChecked()) return kFields[i];
  }
  return TNumberField::Round;
}

// ---- TBuildTreeDialog ----------------------------------------------------------------------------------

TBuildTreeDialog::TBuildTreeDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(LangQ(118));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  maxMoves_ = spin(1, 255, 255, this);
  minPieces_ = spin(0, 40, 0, this);
  form->addRow(LangQ(204), maxMoves_);
  form->addRow(LangQ(205), minPieces_);
  layout->addLayout(form);
  clear_ = new QCheckBox(LangQ(206), this);
  layout->addWidget(clear_);
  layout->addWidget(OkCancelButtons(this));
}

TBuildTreeOptions TBuildTreeDialog::Options() const {
  return {maxMoves_->value(), minPieces_->value(), clear_->isChecked()};
}

// ---- TDBLogList ----------------------------------------------------------------------------------------

TDBLogList::TDBLogList(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Log"));
  auto* layout = new QVBoxLayout(this);
  lines_ = new QListWidget(this);
  layout->addWidget(lines_);
  resize(480, 320);
}

void TDBLogList::AddLine(const std::string& line) {
  lines_->addItem(ToQt(line));
  lines_->scrollToBottom();
  show();
  raise();
}

}  // namespace veltra
