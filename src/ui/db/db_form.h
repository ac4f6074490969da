// The database window (`TDatabaseForm`, caption "Database"): menus, tool
// buttons, the game list panel, a status line with the caption, the
// start-position preview and the progress window. It draws the state of
// `TDatabaseWindow` and shows the dialogs its commands need; commands built
// by later work (maintenance, batch editing, import and export) are present
// and disabled.
#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>

#include "app/db_window.h"

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QToolBar;

namespace veltra {

class TDBPanel;
class TFImpCHB;
class TFSearch;
class TGameInfoDialog;
class TPreviewWindow;
class TQtUiServices;

class TDatabaseForm : public QDialog, public TDatabaseWindowView {
  Q_OBJECT

 public:
  // `services` (may be null: the Qt desktop services) answers questions.
  explicit TDatabaseForm(TUiServices* services = nullptr, QWidget* parent = nullptr);
  ~TDatabaseForm() override;

  TDatabaseWindow& Logic() { return *logic_; }
  TUiServices& Services() { return *services_; }
  TDBPanel* Panel() const { return panel_; }
  TFImpCHB* ProgressWindow() const { return progress_; }
  TPreviewWindow* Preview() const { return preview_; }
  QLabel* CaptionLine() const { return caption_; }
  QAction* Action(const char* name) const;
  // The main window's game logic, and its current position for "Copy".
  void SetGameWindow(TGameWindow* window);
  // Opens the database file (the dialog's choice) and shows it from the top.
  void OpenDatabaseFile(const std::string& path);
  // The search dialog, made on first use.
  TFSearch& SearchDialog();
  // Runs "New search": the dialog, then the search on OK.
  void NewSearch();
  // Runs "Sort games list".
  void SortGames();
  void Recaption();

  // ---- TDatabaseWindowView ----
  void RepaintList() override;
  void SetCaption(const std::string& caption) override;
  void CurrentChanged() override;
  bool EditGameInformation(TGame& game) override;
  bool AskGameRange(int32_t max, int32_t& from, int32_t& to) override;
  bool AskListIndex(int32_t max, int32_t& index) override;
  void CloseWindow() override;
  TProgress& Progress() override;

  // The caption also goes to the main window's status bar.
  std::function<void(const std::string&)> CaptionHook;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QAction* addAction(QMenu* menu, const char* name, int text, const char* literal, const QKeySequence& shortcut,
                     std::function<void()> run);
  void buildMenus();
  void buildToolBar();
  void showPreview(bool on);
  void chooseDatabase();
  void chooseFont();

  std::unique_ptr<TQtUiServices> qtServices_;
  TUiServices* services_ = nullptr;
  std::unique_ptr<TDatabaseWindow> logic_;
  QMenuBar* menuBar_ = nullptr;
  QToolBar* toolBar_ = nullptr;
  TDBPanel* panel_ = nullptr;
  QLabel* caption_ = nullptr;
  TFImpCHB* progress_ = nullptr;
  TPreviewWindow* preview_ = nullptr;
  TFSearch* search_ = nullptr;
  TGameInfoDialog* gameInfo_ = nullptr;
  TGameWindow* gameWindow_ = nullptr;
  std::vector<std::pair<QPointer<QObject>, int>> captions_;  // language captions to set again
};

}  // namespace veltra
