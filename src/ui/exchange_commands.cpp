#include "ui/exchange_commands.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QMenu>

#include "app/db_window.h"
#include "platform/qt/qt_convert.h"
#include "ui/db/db_form.h"
#include "ui/db/db_panel.h"
#include "ui/dialogs/import_text_dialog.h"
#include "ui/main_window.h"

namespace veltra {

TExchangeCommands::TExchangeCommands(TMainWindow& main, TDatabaseForm& form, TUiServices& services)
    : QObject(&main), main_(main), form_(form), services_(services) {
  setObjectName(QStringLiteral("exchangeCommands"));
  ChooseFile = [](QWidget* parent, const TExchangeDialog& d, bool save) {
    const QString title = ToQt(d.Title), folder = QFile::decodeName(d.Folder.c_str()), filter = QtFilter(d.Filter);
    return save ? QFileDialog::getSaveFileName(parent, title, folder, filter)
                : QFileDialog::getOpenFileName(parent, title, folder, filter);
  };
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
    exportGame->setMenu(exportMenu_);
    exportGame->setEnabled(true);
  }
  // The database window.
  connect(form.Action("importPdn"), [this] { ImportPdn(); });
  connect(form.Action("importTxt"), [this] { ImportTxt(); });
  connect(form.Action("exportPdn"), [this] { ExportPdn(); });
  connect(form.Action("exportRtf"), [this] { ExportRtf(); });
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
  return path.isEmpty() ? std::string() : QFile::encodeName(path).toStdString();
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

TExchangeCommands* AttachExchangeCommands(TMainWindow& main, TDatabaseForm& form, TUiServices& services) {
  return new TExchangeCommands(main, form, services);
}

}  // namespace veltra
