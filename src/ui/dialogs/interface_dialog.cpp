#include "ui/dialogs/interface_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ui/qt_convert.h"

namespace veltra {

TInterfaceDialog::TInterfaceDialog(TInterfaceOptions& options, QWidget* parent) : QDialog(parent), options_(options) {
  setObjectName(QStringLiteral("interfaceDialog"));
  auto* layout = new QVBoxLayout(this);
  tabs_ = new QTabWidget(this);
  layout->addWidget(tabs_);

  // Page "General".
  auto* general = new QWidget(tabs_);
  auto* grid = new QGridLayout(general);
  sound_ = box("sound", general, [this](bool on) { options_.Sound = on; });
  notationGroup_ = new QGroupBox(general);
  notation_ = radios(notationGroup_, "notation",
                     {QStringLiteral("Full (c3-d4; 04-08)"), QStringLiteral("Short (cd4; 4-8)"),
                      QStringLiteral("Extra Short (d4, 8)")},
                     [this](int item) { options_.SetNotation(item); });
  captureGroup_ = new QGroupBox(general);
  capture_ = radios(captureGroup_, "capture", {QStringLiteral(":"), QStringLiteral("x")},
                    [this](int item) { options_.SetCapture(item); });
  resultGroup_ = new QGroupBox(general);
  result_ = radios(resultGroup_, "result", {QStringLiteral("1-0; 1/2-1/2"), QStringLiteral("2-0; 1-1")},
                   [this](int item) { options_.SetResult(item); });
  highlight_ = box("highlight", general, [this](bool on) { options_.SetHighlightMove(on); });
  coords_ = box("coordinates", general, [this](bool on) {
    options_.SetShowCoords(on);
    if (BoardLookChanged) BoardLookChanged();
  });
  italianTags_ = box("italianTags", general, [this](bool on) { options_.UseItalPDN = on; });
  lastLine_ = box("lastLineInLine", general, [this](bool on) { options_.SetLine3InLine(on); });
  autoCapture_ = box("autoCapture", general, [this](bool on) { options_.AutoCapture = on; });
  askSave_ = box("askSave", general, [this](bool on) { options_.SaveGameChanges = on; });
  timeout_ = box("timeoutMessages", general, [this](bool on) { options_.TimeoutMessages = on; });
  openAfterExport_ = box("openAfterExport", general, [this](bool on) { options_.OpenAfterExport = on; });
  composer_ = box("composerMode", general, [this](bool on) { options_.SetComposerMode(on); });
  motion_ = box("motion3d", general, [this](bool on) { options_.Motion3D = on; });
  userLabel_ = new QLabel(general);
  userName_ = new QLineEdit(general);
  userName_->setObjectName(QStringLiteral("userName"));
  connect(userName_, &QLineEdit::textEdited, this, [this](const QString& text) { options_.SetUserName(FromQt(text)); });
  languageLabel_ = new QLabel(general);
  language_ = new QComboBox(general);
  language_->setObjectName(QStringLiteral("language"));
  connect(language_, &QComboBox::activated, this, [this](int index) {
    const std::string problem = options_.ChooseLanguage(index);
    if (!problem.empty()) {
      QMessageBox::warning(this, windowTitle(), ToQt(problem));
      const QSignalBlocker block(language_);
      language_->setCurrentIndex(options_.Language);
    }
    Recaption();
  });
  grid->addWidget(notationGroup_, 0, 0, 3, 1);
  grid->addWidget(captureGroup_, 0, 1);
  grid->addWidget(resultGroup_, 1, 1, 2, 1);
  int n = 0;
  for (QCheckBox* b : {sound_, highlight_, coords_, italianTags_, lastLine_, autoCapture_, askSave_, timeout_,
                       composer_, motion_, openAfterExport_}) {
    grid->addWidget(b, 3 + n / 2, n % 2);
    ++n;
  }
  const int row = 3 + (n + 1) / 2;
  grid->addWidget(userLabel_, row, 0);
  grid->addWidget(userName_, row, 1);
  grid->addWidget(languageLabel_, row + 1, 0);
  grid->addWidget(language_, row + 1, 1);
  tabs_->addTab(general, QString());

  // Page "American Pool".
  auto* pool = new QWidget(tabs_);
  auto* poolLayout = new QVBoxLayout(pool);
  rusAsPool_ = box("rusAsPool", pool, [this](bool on) { options_.SetLoadRusAsPool(on); });
  jamaican_ = box("jamaican", pool, [this](bool on) { options_.SetShowJamaican(on); });
  chess_ = box("chessNotation", pool, [this](bool on) { options_.SetPoolChessNotation(on); });
  whiteBottom_ = box("whiteBottom", pool, [this](bool on) { options_.SetPoolWhiteBottom(on); });
  quickLabel_ = new QLabel(pool);
  quick_ = new QComboBox(pool);
  quick_->setObjectName(QStringLiteral("quickSettings"));
  for (const std::string& item : TInterfaceOptions::QuickSettingsItems()) quick_->addItem(ToQt(item));
  connect(quick_, &QComboBox::activated, this, [this](int item) {
    options_.ChooseQuickSettings(item);
    Load();
  });
  for (QWidget* w : std::initializer_list<QWidget*>{rusAsPool_, jamaican_, chess_, whiteBottom_, quickLabel_, quick_})
    poolLayout->addWidget(w);
  poolLayout->addStretch();
  tabs_->addTab(pool, QString());

  buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons_, &QDialogButtonBox::accepted, this, [this] {
    options_.Ok();
    accept();
  });
  layout->addWidget(buttons_);
  Recaption();
}

QCheckBox* TInterfaceDialog::box(const char* name, QWidget* parent, const std::function<void(bool)>& onClick) {
  auto* b = new QCheckBox(parent);
  b->setObjectName(QString::fromLatin1(name));
  connect(b, &QCheckBox::clicked, this, onClick);
  return b;
}

QButtonGroup* TInterfaceDialog::radios(QGroupBox* group, const char* name, const std::vector<QString>& items,
                                       const std::function<void(int)>& onClick) {
  group->setObjectName(QString::fromLatin1(name));
  auto* layout = new QVBoxLayout(group);
  auto* buttons = new QButtonGroup(group);
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    auto* radio = new QRadioButton(items[i], group);
    radio->setObjectName(QStringLiteral("%1%2").arg(QString::fromLatin1(name)).arg(i));
    buttons->addButton(radio, i);
    layout->addWidget(radio);
  }
  connect(buttons, &QButtonGroup::idClicked, this, onClick);
  return buttons;
}

void TInterfaceDialog::Load() {
  const TInterfaceOptions& o = options_;
  notation_->button(o.Notation)->setChecked(true);
  capture_->button(o.Capture)->setChecked(true);
  result_->button(o.Result)->setChecked(true);
  const std::pair<QCheckBox*, bool> boxes[] = {
      {sound_, o.Sound},           {highlight_, o.HighlightMove},   {coords_, o.ShowCoords},
      {italianTags_, o.UseItalPDN}, {lastLine_, o.Line3InLine},     {autoCapture_, o.AutoCapture},
      {askSave_, o.SaveGameChanges}, {timeout_, o.TimeoutMessages}, {composer_, o.ComposerMode},
      {motion_, o.Motion3D},        {openAfterExport_, o.OpenAfterExport},        {rusAsPool_, o.LoadRusAsPool},  {jamaican_, o.ShowJamaican},
      {chess_, o.PoolChessNotation}, {whiteBottom_, o.PoolWhiteBottom},
  };
  for (const auto& [b, on] : boxes) b->setChecked(on);
  userName_->setText(ToQt(o.UserName));
  language_->clear();
  for (const std::string& name : o.Languages) language_->addItem(ToQt(name));
  language_->setCurrentIndex(o.Language);
  quick_->setCurrentIndex(o.QuickSettings);
}

void TInterfaceDialog::Recaption() {
  setWindowTitle(LangQ(139));
  tabs_->setTabText(0, LangQ(266));
  tabs_->setTabText(1, QStringLiteral("American Pool"));
  notationGroup_->setTitle(LangQ(140));
  captureGroup_->setTitle(LangQ(143));
  resultGroup_->setTitle(QStringLiteral("Result"));
  sound_->setText(LangQ(136));
  highlight_->setText(LangQ(149));
  coords_->setText(LangQ(194));
  italianTags_->setText(LangQ(233));
  lastLine_->setText(LangQ(248));
  autoCapture_->setText(LangQ(249));
  askSave_->setText(LangQ(252));
  timeout_->setText(LangQ(253));
  openAfterExport_->setText(LangQ(325));
  composer_->setText(LangQ(270));
  motion_->setText(QStringLiteral("3D Draughts Motion"));
  userLabel_->setText(LangQ(134));
  languageLabel_->setText(QStringLiteral("Language"));
  rusAsPool_->setText(LangQ(169));
  jamaican_->setText(LangQ(250));
  chess_->setText(LangQ(286));
  whiteBottom_->setText(LangQ(287));
  quickLabel_->setText(LangQ(285) + QStringLiteral(":"));
}

}  // namespace veltra
