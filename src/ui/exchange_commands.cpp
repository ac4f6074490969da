#include "ui/exchange_commands.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QMenu>

#include "app/db_window.h"
#include "app/language.h"
#include "ui/qt_convert.h"
#include "ui/db/db_form.h"
#include "ui/db/db_panel.h"
#include "ui/db/html_export_hooks.h"
#include "ui/diagram_commands.h"
#include "ui/dialogs/import_text_dialog.h"
#include "ui/dialogs/upload_account_dialog.h"
#include "ui/main_window.h"

namespace veltra {

TExchangeCommands::TExchangeCommands(TMainWindow& main, TDatabaseForm& form, TUiServices& services)
    : QObject(&main), main_(main), form_(form), services_(services) {
  setObjectName(QStringLiteral("exchangeCommands"));
  ChooseFile = [](QWidget* parent, const TExchangeDialog& d, bool save) {
    const QString title = ToQt(d.Title), folder = QtFromPath(d.Folder), filter = QtFilter(d.Filter);
    return save ? QFileDialog::getSaveFileName(parent, title, folder, filter)
                : QFileDialog::getOpenFileName(parent, title, folder, filter);
  };
  AskAccount = [](QWidget* parent) { return AskUploadAccount(parent); };
  auto connect = [](QAction* action, std::function<void()> run) {
    if (!action) return;
    action->setEnabled(true);
    QObject::connect(action, &QAction::triggered, action, [run] { run(); });
  };
  // The main window.
  connect(main.Action("importText"), [this] { ImportText(); });
  if (QAction* exportGame = main.Action("exportGame")) {
    exportMenu_ = new QMenu(&main);
    exportMenu_->setObjectName(QStringLiteral("exportGameMenu"));
    QAction* pdn = exportMenu_->addAction(QStringLiteral("*.PDN"));
    pdn->setObjectName(QStringLiteral("exportGamePdn"));
    connect(pdn, [this] { ExportGame(TGameExportFormat::Pdn); });
    QAction* rtf = exportMenu_->addAction(QStringLiteral("*.RTF"));
    rtf->setObjectName(QStringLiteral("exportGameRtf"));
    connect(rtf, [this] { ExportGame(TGameExportFormat::Rtf); });
    QAction* htm = exportMenu_->addAction(QStringLiteral("*.HTM"));
    htm->setObjectName(QStringLiteral("exportGameHtml"));
    connect(htm, [this] { ExportGame(TGameExportFormat::Html); });
    exportGame->setMenu(exportMenu_);
    exportGame->setEnabled(true);
  }
  connect(main.Action("uploadAccount"), [this] { UploadAccount(); });
  // The database window.
  connect(form.Action("importPdn"), [this] { ImportPdn(); });
  connect(form.Action("importTxt"), [this] { ImportTxt(); });
  connect(form.Action("exportPdn"), [this] { ExportPdn(); });
  connect(form.Action("exportRtf"), [this] { ExportRtf(); });
  connect(form.Action("exportHtml"), [this] { ExportHtml(); });
}

QString TExchangeCommands::QtFilter(const std::string& filter) {
  const size_t bar = filter.find('|');
  QString description = QString::fromStdString(filter.substr(0, bar));
  if (bar == std::string::npos) return description;
  // A description that names its pattern already ("... (*.PDN)") gets it once.
  if (description.endsWith(QLatin1Char(')')) && description.contains(QLatin1Char('(')))
    description = description.left(description.lastIndexOf(QLatin1Char('('))).trimmed();
  const QString pattern = QString::fromStdString(filter.substr(bar + 1));
  if (pattern == QStringLiteral("*")) return description + QStringLiteral(" (*)");
  const QString lower = pattern.toLower();
  return description + QStringLiteral(" (") + pattern + (lower != pattern ? QStringLiteral(" ") + lower : QString()) +
         QStringLiteral(")");
}

std::string TExchangeCommands::choose(QWidget* parent, const TExchangeDialog& dialog, bool save) {
  const QString path = ChooseFile(parent, dialog, save);
  return path.isEmpty() ? std::string() : PathFromQt(path);
}

TExchangeContext TExchangeCommands::context() { return {form_.Logic(), form_.Progress(), services_}; }

TImportTextDialog& TExchangeCommands::ImportTextDialog() {
  if (!importText_) importText_ = new TImportTextDialog(&main_);
  return *importText_;
}

void TExchangeCommands::ImportText() {
  TImportTextDialog& dialog = ImportTextDialog();
  dialog.Recaption();
  if (dialog.exec() != QDialog::Accepted) return;
  veltra::ImportFromText(main_.Window(), dialog.Text());
}

void TExchangeCommands::ExportGame(TGameExportFormat format) {
  if (format == TGameExportFormat::Html) {
    // The current game alone: only game1.htm, the game list without links.
    const TGame& game = main_.Window().Game();
    exportHtml(&main_, [&game](const std::string& pagePath) {
      return ExportHtmlGame(game, pagePath, HtmlExportParams);
    });
    return;
  }
  const std::string path = choose(&main_, GameExportDialog(format), true);
  if (!path.empty()) ExportGameCommand(main_.Window(), services_, format, path);
}

void TExchangeCommands::ImportPdn() {
  const std::string path = choose(&form_, ImportPdnDialog(), false);
  if (path.empty()) return;
  TExchangeContext c = context();
  if (QAction* movesList = form_.Action("movesList")) movesList->setChecked(false);
  ImportPdnCommand(c, path);  // the progress window is modal: the window takes no other command
  form_.Panel()->Sync();
}

void TExchangeCommands::ImportTxt() {
  const std::string path = choose(&form_, ImportTxtDialog(), false);
  if (path.empty()) return;
  TExchangeContext c = context();
  ImportTxtCommand(c, path);
}

void TExchangeCommands::ExportPdn() {
  const std::string path = choose(&form_, ExportPdnDialog(), true);
  if (path.empty()) return;
  TExchangeContext c = context();
  ExportPdnCommand(c, path);
}

void TExchangeCommands::ExportRtf() {
  const std::string path = choose(&form_, ExportRtfDialog(), true);
  if (path.empty()) return;
  TExchangeContext c = context();
  ExportRtfCommand(c, path);
}

void TExchangeCommands::ExportHtml() {
  TDatabaseWindow& logic = form_.Logic();
  if (!logic.Db().DBOpened) {
    services_.ShowInformation(Lang(87));
    return;
  }
  exportHtml(&form_, [this](const std::string& pagePath) {
    TExchangeContext c = context();
    return ExportHtmlPages(c, pagePath);
  });
}

void TExchangeCommands::exportHtml(QWidget* parent,
                                   const std::function<THtmlExportResult(const std::string& pagePath)>& write) {
  THtmlExportDialog dialog(parent);
  dialog.Load(HtmlExportParams, Settings.Ftp);
  if (dialog.exec() != QDialog::Accepted) return;
  dialog.Store(HtmlExportParams, Settings.Ftp);
  THtmlExportHooks hooks;
  hooks.ChooseFile = [this, parent](const TExchangeDialog& d) { return choose(parent, d, true); };
  hooks.AskServiceAccount = [this, parent] { return AskAccount(parent); };
  hooks.WritePages = write;
  hooks.Upload = [parent](const THtmlUploadPlan& plan) {
    return RunUploadWithProgress(parent, plan.account, plan.remoteFolder, plan.files);
  };
  HtmlExportCommand(services_, hooks);
}

void TExchangeCommands::UploadAccount() { AskAccount(&main_); }

TExchangeCommands* AttachExchangeCommands(TMainWindow& main, TDatabaseForm& form, TUiServices& services) {
  return new TExchangeCommands(main, form, services);
}

}  // namespace veltra
