// The database window's "HTML" export (Game / Export, Ctrl+H): the options
// dialog "Export HTML" (`THtmlExportDialog`), the pages written for the
// selected games (or the current one), opened locally or uploaded by FTP
// off the user-interface thread behind the progress window.
#pragma once

#include <QDialog>

#include "app/settings.h"
#include "game/html_writer.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QSpinBox;

namespace veltra {

class TDatabaseForm;

class THtmlExportDialog : public QDialog {
  Q_OBJECT

 public:
  explicit THtmlExportDialog(QWidget* parent = nullptr);
  // Shows the options and the FTP fields; on OK they are taken back.
  void Load(const THtmlexportparams& params, const TFtpSettings& ftp);
  void Store(THtmlexportparams& params, TFtpSettings& ftp) const;

 private:
  void targetChanged();

  QLineEdit* title_ = nullptr;
  QCheckBox* tournaments_ = nullptr;
  QCheckBox* diagrams_ = nullptr;
  QCheckBox* javaScript_ = nullptr;
  QCheckBox* addPdn_ = nullptr;
  QButtonGroup* target_ = nullptr;
  QGroupBox* ftpGroup_ = nullptr;
  QLineEdit *site_ = nullptr, *folder_ = nullptr, *fileName_ = nullptr, *user_ = nullptr, *password_ = nullptr,
            *webFolder_ = nullptr;
  QCheckBox* plainFtp_ = nullptr;
  QSpinBox* size_ = nullptr;
  QCheckBox* reversed_ = nullptr;
};

// Enables the "exportHtml" item of the form and connects it.
void AttachHtmlExport(TDatabaseForm& form);

// The options of the last HTML export of this run.
extern THtmlexportparams HtmlExportParams;

}  // namespace veltra
