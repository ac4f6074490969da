#include "ui/dialogs/engines_tourn_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

#include "app/program_folder.h"
#include "database/db_format.h"
#include "ui/qt_convert.h"
#include "ui/dialogs/dialog_util.h"

namespace veltra {

std::shared_ptr<TVeltraDB> OpenEngineGamesDatabase(const std::string& path, bool create) {
  auto db = std::make_shared<TVeltraDB>();
  if (DatabaseExists(path)) {
    if (OpenDatabase(path, *db, true)) return db;
    return nullptr;
  }
  if (create && CreateDatabase(path, *db)) return db;
  return nullptr;
}

namespace {

QSpinBox* spin(QWidget* parent, const char* name, int lo, int hi, int value) {
  auto* box = new QSpinBox(parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setRange(lo, hi);
  box->setValue(value);
  return box;
}

}  // namespace

TEnginesTournDialog::TEnginesTournDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("enginesTournDialog"));
  setWindowTitle(QStringLiteral("Engines Tournament"));
  auto* grid = new QGridLayout(this);
  int row = 0;
  // The two databases.
  grid->addWidget(new QLabel(QStringLiteral("Sortition database:"), this), row, 0);
  sortitionPath_ = new QLineEdit(this);
  sortitionPath_->setReadOnly(true);
  grid->addWidget(sortitionPath_, row, 1, 1, 3);
  auto* sortitionButton = new QPushButton(QStringLiteral("Browse"), this);
  sortitionButton->setObjectName(QStringLiteral("browseSortition"));
  grid->addWidget(sortitionButton, row++, 4);
  sortitionSize_ = new QLabel(this);
  grid->addWidget(sortitionSize_, row, 1);
  grid->addWidget(new QLabel(QStringLiteral("Games for  match:"), this), row, 2);
  gamesForMatch_ = spin(this, "gamesForMatch", 0, 0, 0);
  grid->addWidget(gamesForMatch_, row++, 3);
  grid->addWidget(new QLabel(QStringLiteral("Save  games to:"), this), row, 0);
  gamesPath_ = new QLineEdit(this);
  gamesPath_->setReadOnly(true);
  grid->addWidget(gamesPath_, row, 1, 1, 3);
  auto* gamesButton = new QPushButton(QStringLiteral("Browse"), this);
  gamesButton->setObjectName(QStringLiteral("browseGames"));
  grid->addWidget(gamesButton, row++, 4);
  // The field.
  grid->addWidget(new QLabel(QStringLiteral("Total functions"), this), row, 0);
  totalFunctions_ = spin(this, "totalFunctions", 2, 1000, 20);
  grid->addWidget(totalFunctions_, row, 1);
  grid->addWidget(new QLabel(QStringLiteral("Best in round"), this), row, 2);
  best_ = spin(this, "bestInRound", 1, 1000, 1);
  grid->addWidget(best_, row++, 3);
  grid->addWidget(new QLabel(QStringLiteral("Engines"), this), row, 0);
  engines_ = new QListWidget(this);
  engines_->setObjectName(QStringLiteral("engines"));
  grid->addWidget(engines_, row, 1, 3, 3);
  auto* open = new QPushButton(QStringLiteral("Open"), this);
  open->setObjectName(QStringLiteral("openEngines"));
  auto* clear = new QPushButton(QStringLiteral("Clear"), this);
  clear->setObjectName(QStringLiteral("clearEngines"));
  grid->addWidget(open, row, 4);
  grid->addWidget(clear, row + 1, 4);
  row += 3;
  // Breeding.
  grid->addWidget(new QLabel(QStringLiteral("Mutate stage:"), this), row, 0);
  stage_ = new QComboBox(this);
  stage_->setObjectName(QStringLiteral("mutateStage"));
  stage_->addItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                    QStringLiteral("All")});
  stage_->setCurrentIndex(4);
  grid->addWidget(stage_, row, 1);
  static_ = new QCheckBox(QStringLiteral("Static"), this);
  static_->setChecked(true);
  dynamic_ = new QCheckBox(QStringLiteral("Dynamic"), this);
  grid->addWidget(static_, row, 2);
  grid->addWidget(dynamic_, row++, 3);
  grid->addWidget(new QLabel(QStringLiteral("Name Prefix"), this), row, 0);
  prefix_ = new QLineEdit(this);
  prefix_->setObjectName(QStringLiteral("namePrefix"));
  grid->addWidget(prefix_, row++, 1, 1, 3);
  // Time per side.
  const char* const sides[] = {"White", "Black"};
  for (int side = 0; side < 2; ++side) {
    grid->addWidget(new QLabel(QString::fromLatin1(sides[side]), this), row, 0);
    minutes_[side] = spin(this, side == 0 ? "whiteMinutes" : "blackMinutes", 0, kMaxSetMinutes, 3);
    minutes_[side]->setSuffix(QStringLiteral(" min"));
    seconds_[side] = spin(this, side == 0 ? "whiteSeconds" : "blackSeconds", 0, 59, 0);
    seconds_[side]->setSuffix(QStringLiteral(" s"));
    grid->addWidget(minutes_[side], row, 1);
    grid->addWidget(seconds_[side], row++, 2);
  }
  auto* movesRow = new QHBoxLayout();
  movesRow->addWidget(new QLabel(QStringLiteral("for"), this));
  moves_ = spin(this, "moves", 0, kMaxSetMoves, 0);
  movesRow->addWidget(moves_);
  movesRow->addWidget(new QLabel(QStringLiteral("moves (0=all)"), this));
  movesRow->addStretch();
  grid->addLayout(movesRow, row++, 0, 1, 4);
  runNext_ = new QCheckBox(QStringLiteral("Run next genetics functions"), this);
  runNext_->setObjectName(QStringLiteral("runNext"));
  grid->addWidget(runNext_, row++, 0, 1, 4);
  auto* buttons = OkCancelButtons(this);
  grid->addWidget(buttons, row, 0, 1, 5);

  // Changing White's time changes Black's.
  for (QSpinBox* white : {minutes_[0], seconds_[0]}) {
    connect(white, &QSpinBox::valueChanged, this, [this] {
      minutes_[1]->setValue(minutes_[0]->value());
      seconds_[1]->setValue(seconds_[0]->value());
    });
  }
  connect(sortitionButton, &QPushButton::clicked, this, [this] { browseSortition(); });
  connect(gamesButton, &QPushButton::clicked, this, [this] { browseGames(); });
  connect(open, &QPushButton::clicked, this, [this] { openEngines(); });
  connect(clear, &QPushButton::clicked, this, [this] { engines_->clear(); });
}

bool TEnginesTournDialog::OpenSortition(const QString& path) {
  if (sortition_) CloseDatabase(*sortition_);
  sortition_ = OpenEngineGamesDatabase(PathFromQt(path), false);
  if (!sortition_) {
    sortitionPath_->clear();
    sortitionSize_->clear();
    gamesForMatch_->setRange(0, 0);
    emit Message(QStringLiteral("Cannot open the database ") + path);
    return false;
  }
  sortitionPath_->setText(path);
  const int size = sortition_->DBSize;
  sortitionSize_->setText(QStringLiteral("%1 positions").arg(size));
  gamesForMatch_->setRange(size > 0 ? 1 : 0, size);
  gamesForMatch_->setValue(size);
  return true;
}

bool TEnginesTournDialog::OpenGames(const QString& path) {
  if (games_) CloseDatabase(*games_);
  games_ = OpenEngineGamesDatabase(PathFromQt(path), true);
  if (!games_) {
    gamesPath_->clear();
    emit Message(QStringLiteral("Cannot open the database ") + path);
    return false;
  }
  gamesPath_->setText(path);
  return true;
}

void TEnginesTournDialog::AddEngines(const QStringList& files) {
  engines_->addItems(files);
  if (engines_->count() >= totalFunctions_->minimum()) totalFunctions_->setValue(engines_->count());
}

void TEnginesTournDialog::browseSortition() {
  const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Save To Database"),
                                                    QtFromPath(ProgramFolder + "Bases"),
                                                    QStringLiteral("Veltra Moranthe Database (*.VMD *.vmd)"));
  if (!path.isEmpty()) OpenSortition(path);
}

void TEnginesTournDialog::browseGames() {
  const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save To Database"),
                                                    QtFromPath(ProgramFolder + "Bases"),
                                                    QStringLiteral("Veltra Moranthe Database (*.VMD *.vmd)"),
                                                    nullptr, QFileDialog::DontConfirmOverwrite);
  if (!path.isEmpty()) OpenGames(path);
}

void TEnginesTournDialog::openEngines() {
  const QStringList files = QFileDialog::getOpenFileNames(
      this, QStringLiteral("Open Engines"), QtFromPath(ProgramFolder + "EvalFunc"),
      QStringLiteral("Veltra Moranthe Engine Parameters (*.ENG *.eng)"));
  if (!files.isEmpty()) AddEngines(files);
}

TSetTime TEnginesTournDialog::Time() const {
  TSetTime t;
  for (int side = 0; side < 2; ++side) {
    t.Minutes[side] = minutes_[side]->value();
    t.Seconds[side] = seconds_[side]->value();
  }
  t.Moves = moves_->value();
  return t;
}

TEnginesTournamentOptions TEnginesTournDialog::Options() const {
  TEnginesTournamentOptions o;
  if (games_) {
    const QFileInfo info(QtFromPath(games_->DBNameIdx));
    o.Folder = PathFromQt(info.absolutePath()) + "/";
  }
  for (int i = 0; i < engines_->count(); ++i) o.Engines.push_back(PathFromQt(engines_->item(i)->text()));
  o.Games = gamesForMatch_->value();
  o.Functions = totalFunctions_->value();
  o.Best = best_->value();
  o.MutateStage = stage_->currentIndex();
  o.Static = static_->isChecked();
  o.Dynamic = dynamic_->isChecked();
  o.NamePrefix = FromQt(prefix_->text());
  // Ticked, the rounds go on until STOP; otherwise one round.
  o.Rounds = runNext_->isChecked() ? 0 : 1;
  return o;
}

void TEnginesTournDialog::accept() {
  if (!sortition_ || !games_ || sortition_->DBSize <= 0) {
    emit Message(QStringLiteral("Open databases!"));
    return;
  }
  QDialog::accept();
}

}  // namespace veltra
