// The upload service's account ("Upload account", Options menu): the FTP
// host (with an optional ":port"), user name, password, the public web
// address of the service's folder "http", and whether plain FTP (without
// TLS) is used. The values are the settings' FTP keys ServiceHost,
// ServiceUser, ServicePass, ServiceAddress and PlainFtp; the settings file
// that keeps them is readable by its owner alone.
#pragma once

#include <QDialog>

#include "app/settings.h"

class QCheckBox;
class QLineEdit;

namespace veltra {

class TUploadAccountDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TUploadAccountDialog(QWidget* parent = nullptr);
  void Load(const TFtpSettings& ftp);
  void Store(TFtpSettings& ftp) const;

  QLineEdit* HostEdit() const { return host_; }
  QLineEdit* UserEdit() const { return user_; }
  QLineEdit* PasswordEdit() const { return password_; }
  QLineEdit* AddressEdit() const { return address_; }
  QCheckBox* PlainFtpBox() const { return plainFtp_; }

 private:
  QLineEdit *host_ = nullptr, *user_ = nullptr, *password_ = nullptr, *address_ = nullptr;
  QCheckBox* plainFtp_ = nullptr;
};

// Shows the dialog with Settings.Ftp; OK stores the fields there. True when
// the upload service can be used afterwards (host and address set).
bool AskUploadAccount(QWidget* parent);

}  // namespace veltra
