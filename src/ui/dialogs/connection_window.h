// The Internet connection window (Options / "Connect to Internet game
// server"): a test window that opens a TCP connection to a server on the
// local host, sends an authentication line and free text, and shows what the
// server sends back, one received chunk per line.
#pragma once

#include <QWidget>
#include <functional>

#include "app/connection.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTcpSocket;

namespace veltra {

class TConnectionWindow : public QWidget {
  Q_OBJECT

 public:
  explicit TConnectionWindow(QWidget* parent = nullptr);

  // The port "Connect!" uses (kConnectionPort; tests use a free one).
  void SetPort(uint16_t port) { port_ = port; }
  // Shows a socket error; a message box unless a test replaces it.
  std::function<void(const QString&)> ShowError;

  QTcpSocket* Socket() const { return socket_; }
  QPushButton* ConnectButton() const { return connect_; }
  QPushButton* AuthButton() const { return auth_; }
  QPushButton* SendButton() const { return send_; }
  QLineEdit* UserName() const { return user_; }
  QLineEdit* Text() const { return text_; }
  QPlainTextEdit* Received() const { return received_; }

 private:
  void connectToServer();
  void sendText(const std::string& text8);
  void readAvailable();

  TConnectionModel model_;
  uint16_t port_ = kConnectionPort;
  QTcpSocket* socket_ = nullptr;
  QPushButton* connect_ = nullptr;
  QLineEdit* user_ = nullptr;
  QPushButton* auth_ = nullptr;
  QLineEdit* text_ = nullptr;
  QPushButton* send_ = nullptr;
  QPlainTextEdit* received_ = nullptr;
  QPlainTextEdit* list_ = nullptr;
  QPushButton* updateList_ = nullptr;
};

}  // namespace veltra
