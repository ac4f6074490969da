#include "ui/dialogs/dialog_util.h"

#include <QDialog>
#include <QPushButton>

#include "ui/qt_convert.h"

namespace veltra {

QDialogButtonBox* OkCancelButtons(QDialog* dialog) {
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  RecaptionOkCancel(box);
  return box;
}

void RecaptionOkCancel(QDialogButtonBox* box) {
  box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
  box->button(QDialogButtonBox::Cancel)->setText(LangQ(84));
}

}  // namespace veltra
