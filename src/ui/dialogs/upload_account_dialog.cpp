#include "ui/dialogs/upload_account_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/html_export.h"
#include "ui/qt_convert.h"

namespace veltra {

TUploadAccountDialog::TUploadAccountDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TUploadAccount"));
  setWindowTitle(LangQ(314) + QStringLiteral(" - Morvenhall"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  host_ = new QLineEdit(this);
  host_->setPlaceholderText(QStringLiteral("ftp.example.org:21"));
  user_ = new QLineEdit(this);
  password_ = new QLineEdit(this);
  password_->setEchoMode(QLineEdit::Password);
  address_ = new QLineEdit(this);
  address_->setPlaceholderText(QStringLiteral("https://www.example.org/http/"));
  form->addRow(LangQ(315), host_);
  form->addRow(LangQ(134), user_);
  form->addRow(LangQ(316), password_);
  form->addRow(LangQ(317), address_);
  layout->addLayout(form);
  plainFtp_ = new QCheckBox(LangQ(318), this);
  layout->addWidget(plainFtp_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Cancel)->setText(LangQ(84));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  resize(420, sizeHint().height());
}

// Host, user, password and address are kept as typed (UTF-8, as the
// settings file holds every text); they never go through the code page.
void TUploadAccountDialog::Load(const TFtpSettings& ftp) {
  host_->setText(QString::fromStdString(ftp.ServiceHost));
  user_->setText(QString::fromStdString(ftp.ServiceUser));
  password_->setText(QString::fromStdString(ftp.ServicePass));
  address_->setText(QString::fromStdString(ftp.ServiceAddress));
  plainFtp_->setChecked(ftp.PlainFtp);
}

void TUploadAccountDialog::Store(TFtpSettings& ftp) const {
  ftp.ServiceHost = host_->text().trimmed().toStdString();
  ftp.ServiceUser = user_->text().toStdString();
  ftp.ServicePass = password_->text().toStdString();
  ftp.ServiceAddress = address_->text().trimmed().toStdString();
  ftp.PlainFtp = plainFtp_->isChecked();
}

bool AskUploadAccount(QWidget* parent) {
  TUploadAccountDialog dialog(parent);
  dialog.Load(Settings.Ftp);
  if (dialog.exec() != QDialog::Accepted) return false;
  dialog.Store(Settings.Ftp);
  return ServiceAccountSet(Settings.Ftp);
}

}  // namespace veltra
