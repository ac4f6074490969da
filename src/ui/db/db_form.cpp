#include "ui/db/db_form.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFormLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QSpinBox>
#include <QStyle>
#include <QToolBar>
#include <QStatusBar>
#include <QVBoxLayout>
#include <filesystem>

#include "app/game_window.h"
#include "app/language.h"
#include "app/program_folder.h"
#include "app/settings.h"
#include "ui/qt_convert.h"
#include "ui/qt_ui_services.h"
#include "ui/db/db_maint_hooks.h"
#include "ui/db/db_panel.h"
#include "ui/db/pattern_board.h"
#include "ui/db/progress_window.h"
#include "ui/db/search_dialog.h"
#include "ui/db/sort_dialog.h"
#include "ui/dialogs/dialog_util.h"
#include "ui/dialogs/game_info_dialog.h"

namespace veltra {

TDatabaseForm::TDatabaseForm(TUiServices* services, QWidget* parent) : QDialog(parent) {
  if (services) {
    services_ = services;
  } else {
    qtServices_ = std::make_unique<TQtUiServices>();
    qtServices_->SetParent(this);
    services_ = qtServices_.get();
  }
  setWindowFlags(Qt::Window);
  logic_ = std::make_unique<TDatabaseWindow>(*this, *services_);
  logic_->ResultStyle = Settings.ResType;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  menuBar_ = new QMenuBar(this);
  layout->setMenuBar(menuBar_);
  toolBar_ = new QToolBar(this);
  toolBar_->setIconSize(QSize(20, 20));
  layout->addWidget(toolBar_);
  panel_ = new TDBPanel(*logic_, this);
  layout->addWidget(panel_, 1);
  caption_ = new QLabel(this);
  layout->addWidget(caption_);
  // Where exports went, and the like.
  auto* status = new QStatusBar(this);
  status->setSizeGripEnabled(false);
  layout->addWidget(status);
  progress_ = new TFImpCHB(this);
  preview_ = new TPreviewWindow(this);
  connect(preview_, &TPreviewWindow::closed, this, [this] {
    if (QAction* a = Action("initialPosition")) a->setChecked(false);
    logic_->ShowPreview = false;
  });
  buildMenus();
  buildToolBar();
  AttachMaintenanceCommands(*this);
  Recaption();
  resize(1000, 600);
  panel_->setFocus();
}

TDatabaseForm::~TDatabaseForm() = default;

QAction* TDatabaseForm::Action(const char* name) const { return findChild<QAction*>(QString::fromLatin1(name)); }

QAction* TDatabaseForm::addAction(QMenu* menu, const char* name, int text, const char* literal,
                                  const QKeySequence& shortcut, std::function<void()> run) {
  auto* action = new QAction(text ? LangQ(text) : QString::fromLatin1(literal), this);
  action->setObjectName(QString::fromLatin1(name));
  if (!shortcut.isEmpty()) action->setShortcut(shortcut);
  if (text) captions_.push_back({action, text});
  if (run) {
    connect(action, &QAction::triggered, this, [run] { run(); });
  } else {
    action->setEnabled(false);  // a command of later work
  }
  if (menu) menu->addAction(action);
  return action;
}

void TDatabaseForm::buildMenus() {
  TDatabaseWindow& w = *logic_;
  auto menu = [&](QMenu* parent, int text, const char* literal = nullptr) {
    QMenu* m = parent ? parent->addMenu(QString()) : menuBar_->addMenu(QString());
    m->setTitle(text ? LangQ(text) : QString::fromLatin1(literal));
    if (text) captions_.push_back({m, text});
    return m;
  };
  QMenu* database = menu(nullptr, 37);
  addAction(database, "openDatabase", 102, nullptr, {}, [this] { chooseDatabase(); });
  addAction(database, "closeDatabase", 280, nullptr, {}, [&w] { w.CloseDatabase(); });
  addAction(database, "importPdn", 0, "Import PDN", {}, nullptr);
  addAction(database, "importTxt", 0, "Import TXT", {}, nullptr);
  addAction(database, "mergeDatabases", 170, nullptr, {}, nullptr);
  QMenu* cleanUp = menu(database, 104);
  addAction(cleanUp, "cleanUpQuick", 283, nullptr, {}, nullptr);
  addAction(cleanUp, "cleanUpFull", 284, nullptr, {}, nullptr);
  addAction(database, "deletePhysically", 215, nullptr, {}, nullptr);
  addAction(database, "checkDatabase", 154, nullptr, {}, nullptr);
  addAction(database, "repairHeaders", 245, nullptr, {}, nullptr);
  addAction(database, "backupDatabase", 308, nullptr, {}, nullptr);
  addAction(database, "closeWindow", 105, nullptr, {}, [this] { CloseWindow(); });

  QMenu* search = menu(nullptr, 49);
  addAction(search, "newSearch", 106, nullptr, QKeySequence(Qt::Key_F5), [this] { NewSearch(); });
  addAction(search, "reset", 107, nullptr, {}, [&w] { w.Reset(); });

  QMenu* view = menu(nullptr, 17);
  QMenu* scrollTo = menu(view, 216);
  addAction(scrollTo, "toGame", 217, nullptr, QKeySequence(Qt::CTRL | Qt::Key_G), [&w] { w.ScrollToGame(); });
  addAction(scrollTo, "home", 218, nullptr, {}, [&w] { w.Navigate(TListKey::Home); });
  addAction(scrollTo, "end", 219, nullptr, {}, [&w] { w.Navigate(TListKey::End); });
  addAction(scrollTo, "pageDown", 221, nullptr, {}, [&w] { w.Navigate(TListKey::PageDown); });
  addAction(scrollTo, "pageUp", 220, nullptr, {}, [&w] { w.Navigate(TListKey::PageUp); });
  QAction* movesList = addAction(view, "movesList", 195, nullptr, QKeySequence(Qt::CTRL | Qt::Key_M), nullptr);
  movesList->setEnabled(true);
  movesList->setCheckable(true);
  connect(movesList, &QAction::toggled, this, [this](bool on) {
    logic_->SetMovesList(on);
    panel_->Sync();
  });
  QAction* initial = addAction(view, "initialPosition", 294, nullptr, {}, nullptr);
  initial->setEnabled(true);
  initial->setCheckable(true);
  connect(initial, &QAction::toggled, this, [this](bool on) { showPreview(on); });
  addAction(view, "font", 23, nullptr, {}, [this] { chooseFont(); });

  QMenu* game = menu(nullptr, 1);
  addAction(game, "load", 109, nullptr, {}, [&w] { w.Load(TLoadSource::Menu); });
  addAction(game, "loadInNew", 222, nullptr, {}, [&w] { w.LoadInNew(); });
  addAction(game, "append", 202, nullptr, {}, nullptr);
  addAction(game, "replace", 101, nullptr, {}, [&w] { w.Replace(); });
  addAction(game, "saveAsNew", 13, nullptr, {}, [&w] { w.SaveAsNew(); });
  addAction(game, "delete", 111, nullptr, {}, [&w] { w.DeleteGames(); });
  addAction(game, "editHeader", 112, nullptr, {}, [&w] { w.EditHeader(); });
  addAction(game, "copy", 113, nullptr, {}, nullptr);
  QMenu* exportMenu = menu(game, 114);
  addAction(exportMenu, "exportPdn", 0, "PDN", {}, nullptr);
  addAction(exportMenu, "exportRtf", 0, "RTF", {}, nullptr);
  addAction(exportMenu, "exportHtml", 0, "HTML", QKeySequence(Qt::CTRL | Qt::Key_H), nullptr);
  addAction(game, "removeComments", 246, nullptr, {}, nullptr);
  addAction(game, "removeVariations", 276, nullptr, {}, nullptr);
  addAction(game, "selectAll", 152, nullptr, QKeySequence(Qt::CTRL | Qt::Key_A), [&w] { w.SelectAll(true); });
  addAction(game, "deselectAll", 153, nullptr, {}, [&w] { w.SelectAll(false); });

  QMenu* tools = menu(nullptr, 115);
  addAction(tools, "sortGames", 116, nullptr, {}, [this] { SortGames(); });
  addAction(tools, "buildTree", 118, nullptr, {}, nullptr);
  addAction(tools, "tournamentsList", 119, nullptr, {}, nullptr);
  QMenu* headers = menu(tools, 156);
  addAction(headers, "setHeaders", 157, nullptr, QKeySequence(Qt::CTRL | Qt::Key_S), nullptr);
  addAction(headers, "editTables", 282, nullptr, {}, nullptr);
  addAction(tools, "matchGames", 155, nullptr, {}, nullptr);
  addAction(tools, "searchDraws", 243, nullptr, {}, [&w] { w.SearchForDraws(); });
  addAction(tools, "transliterate", 281, nullptr, {}, nullptr);
  addAction(tools, "numberGames", 299, nullptr, {}, nullptr);

  QMenu* help = menu(nullptr, 40);
  addAction(help, "help", 40, nullptr, {}, [this] {
    if (gameWindow_) gameWindow_->ShowHelp();
  });
}

void TDatabaseForm::buildToolBar() {
  struct Button {
    const char* action;
    QStyle::StandardPixmap icon;
    const char* hint;  // the button's own name where it differs from the menu item's
  };
  const Button buttons[] = {{"openDatabase", QStyle::SP_DialogOpenButton, "Open database"},
                            {"closeWindow", QStyle::SP_DialogCloseButton, nullptr},
                            {"reset", QStyle::SP_BrowserReload, "Reset"},
                            {"newSearch", QStyle::SP_FileDialogContentsView, "Search"},
                            {"load", QStyle::SP_ArrowUp, "Load game"},
                            {"replace", QStyle::SP_DialogApplyButton, "Replace game"},
                            {"saveAsNew", QStyle::SP_DialogSaveButton, "Save game"},
                            {"delete", QStyle::SP_TrashIcon, "Delete game(s)"},
                            {"editHeader", QStyle::SP_FileDialogDetailedView, "Edit game header"},
                            {"copy", QStyle::SP_FileLinkIcon, "Copy game(s)"},
                            {"help", QStyle::SP_DialogHelpButton, "Help"}};
  for (const Button& b : buttons) {
    QAction* a = Action(b.action);
    a->setIcon(style()->standardIcon(b.icon));
    if (b.hint) a->setToolTip(QString::fromLatin1(b.hint));
    toolBar_->addAction(a);
  }
}

void TDatabaseForm::Recaption() {
  setWindowTitle(LangQ(37));
  for (const auto& [target, text] : captions_) {
    if (auto* a = qobject_cast<QAction*>(target.data())) a->setText(LangQ(text));
    if (auto* m = qobject_cast<QMenu*>(target.data())) m->setTitle(LangQ(text));
  }
  panel_->Recaption();
}

void TDatabaseForm::SetGameWindow(TGameWindow* window) {
  gameWindow_ = window;
  logic_->SetGameWindow(window);
}

// ---- Commands with dialogs -----------------------------------------------------------

void TDatabaseForm::chooseDatabase() {
  std::string folder = Settings.DefEbDir;
  std::error_code ec;
  if (folder.empty() || !std::filesystem::is_directory(folder, ec)) folder = ProgramFolder + "Bases";
  // A name that does not exist yet is taken too: the database window then
  // offers to create it ("Create new database?").
  QFileDialog dialog(this, LangQ(102), QtFromPath(folder), QStringLiteral("Veltra Moranthe Database (*.vmd *.VMD)"));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString path = dialog.selectedFiles().front();
  if (path.isEmpty()) return;
  Settings.DefEbDir = PathFromQt(QFileInfo(path).absolutePath());
  OpenDatabaseFile(PathFromQt(path));
}

void TDatabaseForm::OpenDatabaseFile(const std::string& path) {
  if (QAction* a = Action("movesList")) a->setChecked(false);
  logic_->OpenDatabase(path);
  panel_->Sync();
}

void TDatabaseForm::chooseFont() {
  bool ok = false;
  const QFont font = QFontDialog::getFont(&ok, panel_->font(), this);
  if (!ok) return;
  panel_->setFont(font);
  Settings.DatabaseFont.Name = FromQt(font.family());
  Settings.DatabaseFont.Size = font.pointSize();
}

TFSearch& TDatabaseForm::SearchDialog() {
  if (!search_) {
    search_ = new TFSearch(
        *logic_,
        [this]() -> const TBrd* { return gameWindow_ ? &gameWindow_->Game().CurBoard.b : nullptr; }, this);
  }
  return *search_;
}

void TDatabaseForm::NewSearch() {
  if (!logic_->Db().DBOpened) {
    services_->ShowInformation(Lang(87));
    return;
  }
  TFSearch& dialog = SearchDialog();
  dialog.Prepare();
  dialog.exec();
  panel_->Sync();
}

void TDatabaseForm::SortGames() {
  if (!logic_->Db().DBOpened) {
    services_->ShowInformation(Lang(87));
    return;
  }
  TSortDialog dialog(logic_->SaveToDatabaseAllowed(), this);
  if (dialog.exec() != QDialog::Accepted) return;
  logic_->Sort(dialog.Keys(), dialog.SaveToDatabase());
  panel_->Sync();
}

void TDatabaseForm::showPreview(bool on) {
  logic_->ShowPreview = on;
  preview_->setVisible(on && isVisible());
  CurrentChanged();
}

// ---- TDatabaseWindowView ----------------------------------------------------------------

void TDatabaseForm::RepaintList() { panel_->Sync(); }

void TDatabaseForm::SetCaption(const std::string& caption) {
  caption_->setText(ToQt(caption));
  if (CaptionHook) CaptionHook(caption);
}

void TDatabaseForm::CurrentChanged() {
  if (!logic_->ShowPreview || !preview_->isVisible()) return;
  const int32_t n = logic_->CurrentGameNumber();
  TGame game;
  if (n > 0 && ReadGame(logic_->Db(), n, false, game)) preview_->ShowGame(game);
}

bool TDatabaseForm::EditGameInformation(TGame& game) {
  if (!gameInfo_) gameInfo_ = new TGameInfoDialog(this);
  const auto texts = std::array<std::string_view, 6>{
      ResultText(0, Settings.ResType), ResultText(1, Settings.ResType), ResultText(2, Settings.ResType),
      ResultText(3, Settings.ResType), ResultText(4, Settings.ResType), ResultText(5, Settings.ResType)};
  gameInfo_->SetResultTexts(texts);
  gameInfo_->Load(game, logic_->Db().DBOpened ? &logic_->Db() : nullptr);
  if (gameInfo_->exec() != QDialog::Accepted) return false;
  gameInfo_->Store(game);
  return true;
}

bool TDatabaseForm::AskGameRange(int32_t max, int32_t& from, int32_t& to) {
  QDialog dialog(this);
  auto* form = new QFormLayout(&dialog);
  auto* first = new QSpinBox(&dialog);
  auto* last = new QSpinBox(&dialog);
  for (QSpinBox* s : {first, last}) s->setRange(1, std::max(max, 1));
  first->setValue(std::clamp(from, 1, std::max(max, 1)));
  last->setValue(std::clamp(to, 1, std::max(max, 1)));
  form->addRow(QStringLiteral("from"), first);
  form->addRow(QStringLiteral("to"), last);
  form->addRow(OkCancelButtons(&dialog));
  if (dialog.exec() != QDialog::Accepted) return false;
  from = first->value();
  to = last->value();
  return true;
}

bool TDatabaseForm::AskListIndex(int32_t max, int32_t& index) {
  bool ok = false;
  const int value = QInputDialog::getInt(this, LangQ(217), LangQ(217), std::clamp(index, 1, std::max(max, 1)), 1,
                                         std::max(max, 1), 1, &ok);
  if (ok) index = value;
  return ok;
}

void TDatabaseForm::CloseWindow() {
  if (isVisible()) done(QDialog::Accepted);
}

TProgress& TDatabaseForm::Progress() { return *progress_; }

void TDatabaseForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    CloseWindow();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TDatabaseForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  logic_->ResultStyle = Settings.ResType;
  // The panel font of the settings ("DatabaseFont").
  const QFont font(ToQt(Settings.DatabaseFont.Name), std::max(Settings.DatabaseFont.Size, 1));
  if (!Settings.DatabaseFont.Name.empty() && font != panel_->font()) panel_->setFont(font);
  Recaption();
  logic_->Prepare();
  if (logic_->ShowPreview) {
    preview_->show();
    CurrentChanged();
  }
  panel_->setFocus();
}

void TDatabaseForm::hideEvent(QHideEvent* event) {
  preview_->hide();
  QDialog::hideEvent(event);
}

}  // namespace veltra
