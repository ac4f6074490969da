#include "ui/dialogs/engine_options_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include "app/language.h"
#include "ui/game_panel.h"
#include "ui/qt_convert.h"

namespace veltra {

TEngineOptionsDialog::TEngineOptionsDialog(TEngineOptions& options, QWidget* parent)
    : QDialog(parent), options_(options) {
  setObjectName(QStringLiteral("engineOptionsDialog"));
  ChooseBookFile = [this](const QString& title, const QString& start) {
    return QFileDialog::getOpenFileName(this, title, start, QStringLiteral("Veltra Moranthe Book/Tree (*.CBK *.cbk)"));
  };
  ChooseFolder = [this](const QString& title, const QString& start) {
    return QFileDialog::getExistingDirectory(this, title, start);
  };
  auto* grid = new QGridLayout(this);
  auto named = [](QWidget* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
  };
  auto spin = [&](const char* name, int low, int high) {
    auto* s = new QSpinBox(this);
    named(s, name);
    s->setRange(low, high);
    return s;
  };

  // The variant and its engine.
  variantLabel_ = new QLabel(this);
  variant_ = new QComboBox(this);
  named(variant_, "variant");
  for (int v = 1; v <= kVariantCount; ++v) variant_->addItem(QString());
  connect(variant_, &QComboBox::activated, this, [this](int item) {
    options_.SelectVariant(item);
    loadVariant();
  });
  engineGroup_ = new QGroupBox(this);
  auto* engineLayout = new QGridLayout(engineGroup_);
  generation_ = new QComboBox(engineGroup_);
  named(generation_, "generation");
  connect(generation_, &QComboBox::activated, this, [this](int item) {
    showMessage(options_.ChooseGeneration(item));
    hubCommand_->setEnabled(options_.Generation == 2);
  });
  // The external engine's command line (the Hub item of the 10x10 variants).
  hubCommand_ = new QLineEdit(engineGroup_);
  named(hubCommand_, "hubCommand");
  hubCommand_->setPlaceholderText(QStringLiteral("Command line"));
  connect(hubCommand_, &QLineEdit::editingFinished, this,
          [this] { options_.SetHubCommand(hubCommand_->text().toStdString()); });
  engineFile_ = new QComboBox(engineGroup_);
  named(engineFile_, "engineFile");
  connect(engineFile_, &QComboBox::activated, this, [this](int item) {
    showMessage(options_.ChooseEngineFile(item));
    const QSignalBlocker block(engineFile_);
    engineFile_->setCurrentIndex(options_.EngineFile);
  });
  engineLayout->addWidget(generation_, 0, 0);
  engineLayout->addWidget(engineFile_, 1, 0);
  engineLayout->addWidget(hubCommand_, 2, 0);

  // The book.
  bookGroup_ = new QGroupBox(this);
  auto* bookLayout = new QGridLayout(bookGroup_);
  book_ = new QLineEdit(bookGroup_);
  named(book_, "book");
  connect(book_, &QLineEdit::textEdited, this, [this](const QString& text) { showMessage(options_.SetBook(PathFromQt(text))); });
  bookBrowse_ = new QPushButton(bookGroup_);
  connect(bookBrowse_, &QPushButton::clicked, this, [this] {
    const QString chosen = ChooseBookFile(LangQ(192), book_->text());
    if (chosen.isEmpty()) return;
    book_->setText(chosen);
    showMessage(options_.SetBook(PathFromQt(chosen)));
  });
  useBook_ = new QCheckBox(bookGroup_);
  named(useBook_, "useBook");
  connect(useBook_, &QCheckBox::clicked, this, [this](bool on) {
    options_.SetUseBook(on);
    level_->setEnabled(options_.BookLevelEnabled);
  });
  bookLayout->addWidget(book_, 0, 0);
  bookLayout->addWidget(bookBrowse_, 0, 1);
  bookLayout->addWidget(useBook_, 1, 0, 1, 2);

  // The book choice and learning.
  levelLabel_ = new QLabel(this);
  level_ = new QComboBox(this);
  named(level_, "bookLevel");
  for (int i = 0; i < 3; ++i) level_->addItem(QString());
  maxMovesLabel_ = new QLabel(this);
  maxMoves_ = spin("maxMoves", 0, 255);
  minDraughtsLabel_ = new QLabel(this);
  minDraughts_ = spin("minDraughts", 0, 72);
  learning_ = new QCheckBox(this);
  named(learning_, "learning");
  connect(learning_, &QCheckBox::clicked, this, [this](bool on) { options_.SetLearning(on); });
  useLearning_ = new QCheckBox(this);
  named(useLearning_, "useLearning");
  connect(useLearning_, &QCheckBox::clicked, this, [this](bool on) { options_.SetUseLearning(on); });
  threadsLabel_ = new QLabel(this);
  threads_ = spin("threads", 1, 64);
  classic_ = new QCheckBox(this);
  named(classic_, "classic");
  ponder_ = new QCheckBox(this);
  named(ponder_, "ponder");

  // The endgame databases and the memory.
  edLabel_ = new QLabel(this);
  edFolder_ = new QLineEdit(this);
  named(edFolder_, "edFolder");
  edBrowse_ = new QPushButton(this);
  connect(edBrowse_, &QPushButton::clicked, this, [this] {
    const QString chosen = ChooseFolder(QStringLiteral("Select ED directory location"), edFolder_->text());
    if (!chosen.isEmpty()) edFolder_->setText(chosen);
  });
  memoryGroup_ = new QGroupBox(this);
  auto* memoryLayout = new QGridLayout(memoryGroup_);
  hashLabel_ = new QLabel(memoryGroup_);
  hash_ = spin("hash", 1, 1);
  learnLabel_ = new QLabel(memoryGroup_);
  learn_ = spin("learn", 0, 1 << 30);
  learn_->setReadOnly(true);
  edbLabel_ = new QLabel(memoryGroup_);
  edb_ = spin("edb", 0, 1 << 20);
  hashUsed_ = new QLabel(memoryGroup_);
  named(hashUsed_, "hashUsed");
  replace_ = new QCheckBox(memoryGroup_);
  named(replace_, "replace");
  memoryLayout->addWidget(hashLabel_, 0, 0);
  memoryLayout->addWidget(hash_, 0, 1);
  memoryLayout->addWidget(replace_, 0, 2);
  memoryLayout->addWidget(learnLabel_, 1, 0);
  memoryLayout->addWidget(learn_, 1, 1);
  memoryLayout->addWidget(hashUsed_, 1, 2);
  memoryLayout->addWidget(edbLabel_, 2, 0);
  memoryLayout->addWidget(edb_, 2, 1);

  message_ = new QLabel(this);
  named(message_, "message");
  message_->setWordWrap(true);
  QPalette red = message_->palette();
  red.setColor(QPalette::WindowText, ReadableTextColor(Qt::darkRed, red.color(QPalette::Window)));
  message_->setPalette(red);
  buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons_, &QDialogButtonBox::accepted, this, [this] { ok(); });

  int row = 0;
  grid->addWidget(variantLabel_, row, 0);
  grid->addWidget(variant_, row++, 1, 1, 2);
  grid->addWidget(engineGroup_, row, 0, 1, 3);
  ++row;
  grid->addWidget(bookGroup_, row++, 0, 1, 3);
  grid->addWidget(levelLabel_, row, 0);
  grid->addWidget(level_, row++, 1);
  grid->addWidget(maxMovesLabel_, row, 0);
  grid->addWidget(maxMoves_, row++, 1);
  grid->addWidget(minDraughtsLabel_, row, 0);
  grid->addWidget(minDraughts_, row++, 1);
  grid->addWidget(learning_, row, 0);
  grid->addWidget(useLearning_, row++, 1, 1, 2);
  grid->addWidget(threadsLabel_, row, 0);
  grid->addWidget(threads_, row, 1);
  grid->addWidget(classic_, row++, 2);
  grid->addWidget(ponder_, row++, 1, 1, 2);
  grid->addWidget(edLabel_, row, 0);
  grid->addWidget(edFolder_, row, 1);
  grid->addWidget(edBrowse_, row++, 2);
  grid->addWidget(memoryGroup_, row++, 0, 1, 3);
  grid->addWidget(message_, row++, 0, 1, 3);
  grid->addWidget(buttons_, row, 0, 1, 3);
  Recaption();
}

void TEngineOptionsDialog::Load() {
  const TEngineOptions& o = options_;
  level_->setCurrentIndex(o.BookLevel);
  maxMoves_->setValue(o.MaxMoves);
  minDraughts_->setValue(o.MinDraughts);
  learning_->setChecked(o.Learning);
  useLearning_->setChecked(o.UseLearning);
  threads_->setValue(o.Threads);
  classic_->setChecked(o.Classic);
  ponder_->setChecked(o.Ponder);
  edFolder_->setText(QtFromPath(o.EdFolder));
  hash_->setRange(1, o.HashMax);
  // A setting above what the machine allows stays visible, so OK can name it.
  hash_->setMaximum(std::max(o.HashMax, o.Hash));
  hash_->setValue(o.Hash);
  learn_->setValue(o.LearnKb);
  edb_->setValue(o.Edb);
  hashUsed_->setText(ToQt(o.HashUsed));
  replace_->setChecked(o.Replace);
  message_->clear();
  loadVariant();
}

void TEngineOptionsDialog::loadVariant() {
  const TEngineOptions& o = options_;
  const QSignalBlocker blockVariant(variant_);
  variant_->setCurrentIndex(o.Variant - 1);
  generation_->clear();
  for (const std::string& item : o.Generations) generation_->addItem(ToQt(item));
  generation_->setCurrentIndex(o.Generation);
  engineFile_->clear();
  for (const std::string& name : o.EngineFiles) engineFile_->addItem(ToQt(name));
  engineFile_->setCurrentIndex(o.EngineFile);
  hubCommand_->setText(QString::fromStdString(o.HubCommand));
  hubCommand_->setVisible(o.Generations.size() > 2);
  hubCommand_->setEnabled(o.Generation == 2);
  book_->setText(QtFromPath(o.Book));
  useBook_->setChecked(o.UseBook);
  level_->setEnabled(o.BookLevelEnabled);
}

void TEngineOptionsDialog::showMessage(const std::string& message) { message_->setText(ToQt(message)); }

QString TEngineOptionsDialog::Message() const { return message_->text(); }

void TEngineOptionsDialog::ok() {
  options_.BookLevel = level_->currentIndex();
  options_.MaxMoves = maxMoves_->value();
  options_.MinDraughts = minDraughts_->value();
  options_.Threads = threads_->value();
  options_.Classic = classic_->isChecked();
  options_.Ponder = ponder_->isChecked();
  options_.EdFolder = PathFromQt(edFolder_->text());
  options_.Hash = hash_->value();
  options_.Edb = edb_->value();
  options_.Replace = replace_->isChecked();
  std::string message;
  const bool done = options_.Ok(message);
  showMessage(message);
  if (!done) return;
  if (!message.empty()) QMessageBox::information(this, windowTitle(), ToQt(message));
  accept();
}

void TEngineOptionsDialog::Recaption() {
  setWindowTitle(QStringLiteral("Engine options"));
  variantLabel_->setText(LangQ(203));
  for (int v = 1; v <= kVariantCount; ++v) variant_->setItemText(v - 1, LangQ(VariantNameEntry(v)));
  engineGroup_->setTitle(LangQ(90));
  bookGroup_->setTitle(LangQ(91));
  bookBrowse_->setText(LangQ(93));
  edBrowse_->setText(LangQ(93));
  useBook_->setText(LangQ(92));
  levelLabel_->setText(LangQ(234));
  for (int i = 0; i < 3; ++i) level_->setItemText(i, LangQ(235 + i));
  maxMovesLabel_->setText(LangQ(312));
  minDraughtsLabel_->setText(LangQ(313));
  learning_->setText(LangQ(254));
  useLearning_->setText(LangQ(255));
  threadsLabel_->setText(LangQ(289));
  classic_->setText(LangQ(346));
  ponder_->setText(LangQ(345));
  edLabel_->setText(LangQ(288));
  memoryGroup_->setTitle(LangQ(94));
  hashLabel_->setText(LangQ(290));
  learnLabel_->setText(LangQ(292));
  edbLabel_->setText(LangQ(291));
  replace_->setText(LangQ(101));
}

}  // namespace veltra
