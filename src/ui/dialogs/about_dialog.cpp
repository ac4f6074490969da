#include "ui/dialogs/about_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include "app/build_info.h"
#include "app/program_folder.h"
#include "ui/qt_convert.h"

namespace veltra {

TAboutDialog::TAboutDialog(QWidget* parent) : QDialog(parent) {
  auto* column = new QVBoxLayout(this);
  text_ = new QLabel(this);
  text_->setTextFormat(Qt::RichText);
  text_->setWordWrap(true);
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  column->addWidget(text_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  column->addWidget(buttons);
  setMinimumWidth(380);
  Recaption();
}

void TAboutDialog::Recaption() {
  setWindowTitle(LangQ(41));
  text_->setText(QStringLiteral("<h2>%1</h2>"
                                "<p>Draughts in twelve variants on four boards, with the engines "
                                "&quot;Veltra 3.0&quot; and &quot;Veltra 2.11&quot;, game databases and PDN.</p>"
                                "<p>Build: %2</p>"
                                "<p>Program folder:<br><tt>%3</tt></p>")
                     .arg(QString::fromStdString(MainWindowCaption()), QString::fromStdString(BuildDescription()),
                          QString::fromStdString(ProgramFolder).toHtmlEscaped()));
}

}  // namespace veltra
