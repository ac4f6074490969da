#include "ui/db/html_export_hooks.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "ui/qt_convert.h"

namespace veltra {

THtmlExportDialog::THtmlExportDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("THtmlexportparams"));
  setWindowTitle(QStringLiteral("Export HTML"));
  auto* layout = new QVBoxLayout(this);
  auto* top = new QFormLayout;
  title_ = new QLineEdit(this);
  top->addRow(LangQ(166), title_);
  layout->addLayout(top);
  tournaments_ = new QCheckBox(LangQ(168), this);
  diagrams_ = new QCheckBox(LangQ(167), this);
  javaScript_ = new QCheckBox(QStringLiteral("JavaScript (active page)"), this);
  addPdn_ = new QCheckBox(QStringLiteral("Add PDN file"), this);
  for (QCheckBox* box : {tournaments_, diagrams_, javaScript_, addPdn_}) layout->addWidget(box);

  auto* targetBox = new QGroupBox(QStringLiteral("Export to"), this);
  auto* targetLayout = new QVBoxLayout(targetBox);
  target_ = new QButtonGroup(this);
  const char* targets[] = {"Local folder", "FTP", "Morvenhall"};
  for (int i = 0; i < 3; ++i) {
    auto* radio = new QRadioButton(QString::fromLatin1(targets[i]), targetBox);
    target_->addButton(radio, i);
    targetLayout->addWidget(radio);
  }
  layout->addWidget(targetBox);

  ftpGroup_ = new QGroupBox(QStringLiteral("FTP Export"), this);
  auto* ftp = new QFormLayout(ftpGroup_);
  site_ = new QLineEdit(ftpGroup_);
  folder_ = new QLineEdit(ftpGroup_);
  fileName_ = new QLineEdit(ftpGroup_);
  user_ = new QLineEdit(ftpGroup_);
  password_ = new QLineEdit(ftpGroup_);
  password_->setEchoMode(QLineEdit::Password);
  webFolder_ = new QLineEdit(ftpGroup_);
  ftp->addRow(QStringLiteral("Site"), site_);
  ftp->addRow(QStringLiteral("Folder"), folder_);
  ftp->addRow(QStringLiteral("File Name"), fileName_);
  ftp->addRow(QStringLiteral("User Name"), user_);
  ftp->addRow(QStringLiteral("Password"), password_);
  ftp->addRow(QStringLiteral("Web test folder"), webFolder_);
  plainFtp_ = new QCheckBox(LangQ(318), ftpGroup_);
  ftp->addRow(plainFtp_);
  layout->addWidget(ftpGroup_);

  auto* picture = new QFormLayout;
  size_ = new QSpinBox(this);
  size_->setRange(kMinDiagramSize, kMaxDiagramSize);
  picture->addRow(LangQ(68), size_);
  reversed_ = new QCheckBox(LangQ(19), this);
  picture->addRow(reversed_);
  layout->addLayout(picture);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Cancel)->setText(LangQ(84));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  setMinimumWidth(380);  // room for a web address in the FTP fields
  connect(target_, &QButtonGroup::idClicked, this, [this] { targetChanged(); });
}

void THtmlExportDialog::targetChanged() { ftpGroup_->setEnabled(target_->checkedId() == 1); }

void THtmlExportDialog::Load(const THtmlexportparams& p, const TFtpSettings& ftp) {
  title_->setText(ToQt(p.Title));
  tournaments_->setChecked(p.IncludeTournaments);
  diagrams_->setChecked(p.StaticDiagrams);
  javaScript_->setChecked(p.JavaScript);
  addPdn_->setChecked(p.AddPdn);
  target_->button(static_cast<int>(p.ExportTo))->setChecked(true);
  site_->setText(QString::fromStdString(ftp.Site));
  folder_->setText(QString::fromStdString(ftp.Folder));
  fileName_->setText(QString::fromStdString(ftp.FileName));
  user_->setText(QString::fromStdString(ftp.User));
  password_->setText(QString::fromStdString(ftp.Pass));
  webFolder_->setText(QString::fromStdString(ftp.WebFolder));
  plainFtp_->setChecked(ftp.PlainFtp);
  size_->setValue(p.BrdSize);
  reversed_->setChecked(p.RevBrd);
  targetChanged();
}

void THtmlExportDialog::Store(THtmlexportparams& p, TFtpSettings& ftp) const {
  p.Title = FromQt(title_->text());
  p.IncludeTournaments = tournaments_->isChecked();
  p.StaticDiagrams = diagrams_->isChecked();
  p.JavaScript = javaScript_->isChecked();
  p.AddPdn = addPdn_->isChecked();
  p.ExportTo = static_cast<THtmlExportTarget>(std::max(0, target_->checkedId()));
  ftp.Site = site_->text().toStdString();
  ftp.Folder = folder_->text().toStdString();
  ftp.FileName = fileName_->text().toStdString();
  ftp.User = user_->text().toStdString();
  ftp.Pass = password_->text().toStdString();
  ftp.WebFolder = webFolder_->text().toStdString();
  ftp.PlainFtp = plainFtp_->isChecked();
  p.BrdSize = size_->value();
  p.RevBrd = reversed_->isChecked();
}

}  // namespace veltra
