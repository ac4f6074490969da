// The options dialog "Export HTML" (`THtmlexportparams`) of the database
// window's "HTML" export (Game / Export, Ctrl+H) and of the main window's
// "Export game" / "*.HTM"; the commands are in exchange_commands.h.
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

}  // namespace veltra
