// The import and export commands on the windows: the main window's
// "Import from text", "Export game" ("*.PDN", "*.RTF", "*.HTM") and
// Options / "Upload account", and the database window's "Import PDN",
// "Import TXT" and "Export" / "PDN", "RTF", "HTML". Each shows its dialogs
// and hands the choice to the application layer (app/exchange.h,
// app/html_export.h), which does the rest.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "app/exchange.h"
#include "app/html_export.h"

class QAction;
class QMenu;

namespace veltra {

class TDatabaseForm;
class TImportTextDialog;
class TMainWindow;

class TExchangeCommands : public QObject {
  Q_OBJECT

 public:
  TExchangeCommands(TMainWindow& main, TDatabaseForm& form, TUiServices& services);

  // The file the user chooses in the dialog (empty: cancelled); tests
  // replace it. `save` asks for a file to write.
  std::function<QString(QWidget* parent, const TExchangeDialog& dialog, bool save)> ChooseFile;
  // The upload service's account dialog; true when the account is usable
  // afterwards. Tests replace it.
  std::function<bool(QWidget* parent)> AskAccount;

  // The "Export game" submenu, one item per format.
  QMenu* ExportGameMenu() const { return exportMenu_; }
  TImportTextDialog& ImportTextDialog();

  // The commands, as the menus run them.
  void ImportText();
  void ExportGame(TGameExportFormat format);
  void ImportPdn();
  void ImportTxt();
  void ExportPdn();
  void ExportRtf();
  void ExportHtml();
  void UploadAccount();

  // The Qt filter of a dialog filter "Description|*.EXT": the pattern in
  // both cases ("Description (*.EXT *.ext)").
  static QString QtFilter(const std::string& filter);

 private:
  // The chosen file as a path of the file system, empty when cancelled.
  std::string choose(QWidget* parent, const TExchangeDialog& dialog, bool save);
  TExchangeContext context();
  // The HTML options dialog, then the command for the games `write` writes.
  void exportHtml(QWidget* parent, const std::function<THtmlExportResult(const std::string& pagePath)>& write);

  TMainWindow& main_;
  TDatabaseForm& form_;
  TUiServices& services_;
  QMenu* exportMenu_ = nullptr;
  TImportTextDialog* importText_ = nullptr;
};

// Connects the commands of both windows (the object lives as long as `main`).
TExchangeCommands* AttachExchangeCommands(TMainWindow& main, TDatabaseForm& form, TUiServices& services);

}  // namespace veltra
