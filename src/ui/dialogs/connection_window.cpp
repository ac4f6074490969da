#include "ui/dialogs/connection_window.h"

#include <QGridLayout>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpSocket>

#include "ui/qt_convert.h"

namespace veltra {

TConnectionWindow::TConnectionWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("connectionWindow"));
  setWindowTitle(LangQ(35));
  auto* grid = new QGridLayout(this);
  connect_ = new QPushButton(QStringLiteral("Connect!"), this);
  connect_->setObjectName(QStringLiteral("connect"));
  grid->addWidget(connect_, 0, 0);
  user_ = new QLineEdit(QStringLiteral("Edit1"), this);
  user_->setObjectName(QStringLiteral("userName"));
  grid->addWidget(user_, 1, 0);
  auth_ = new QPushButton(QStringLiteral("Auth"), this);
  auth_->setObjectName(QStringLiteral("auth"));
  grid->addWidget(auth_, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("Text"), this), 2, 0);
  text_ = new QLineEdit(this);
  text_->setObjectName(QStringLiteral("text"));
  grid->addWidget(text_, 3, 0);
  send_ = new QPushButton(QStringLiteral("Send"), this);
  send_->setObjectName(QStringLiteral("send"));
  grid->addWidget(send_, 3, 1);
  received_ = new QPlainTextEdit(this);
  received_->setObjectName(QStringLiteral("received"));
  received_->setReadOnly(true);
  grid->addWidget(received_, 4, 0, 1, 2);
  // "List" and "updatelist" have no behaviour.
  grid->addWidget(new QLabel(QStringLiteral("List"), this), 0, 2);
  list_ = new QPlainTextEdit(this);
  list_->setObjectName(QStringLiteral("list"));
  grid->addWidget(list_, 1, 2, 4, 1);
  updateList_ = new QPushButton(QStringLiteral("updatelist"), this);
  updateList_->setObjectName(QStringLiteral("updatelist"));
  grid->addWidget(updateList_, 5, 2);
  resize(520, 320);

  socket_ = new QTcpSocket(this);
  ShowError = [this](const QString& text) { QMessageBox::warning(this, windowTitle(), text); };
  connect(socket_, &QTcpSocket::errorOccurred, this, [this] {
    if (ShowError) ShowError(socket_->errorString());
  });
  connect(socket_, &QTcpSocket::readyRead, this, [this] { readAvailable(); });
  connect(connect_, &QPushButton::clicked, this, [this] { connectToServer(); });
  connect(auth_, &QPushButton::clicked, this,
          [this] { sendText(TConnectionModel::AuthText(FromQt(user_->text()))); });
  connect(send_, &QPushButton::clicked, this, [this] { sendText(FromQt(text_->text())); });
}

void TConnectionWindow::connectToServer() {
  socket_->abort();
  socket_->connectToHost(QHostAddress(QHostAddress::LocalHost), port_);
}

void TConnectionWindow::sendText(const std::string& text8) {
  // 8-bit characters, no line end.
  if (socket_->state() != QAbstractSocket::ConnectedState) {
    if (ShowError) ShowError(QStringLiteral("Socket is not connected"));
    return;
  }
  if (socket_->write(text8.data(), static_cast<qint64>(text8.size())) < 0 && ShowError) ShowError(socket_->errorString());
}

void TConnectionWindow::readAvailable() {
  const QByteArray bytes = socket_->readAll();
  model_.Received(std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
  received_->appendPlainText(ToQt(model_.Lines().back()));
}

}  // namespace veltra
