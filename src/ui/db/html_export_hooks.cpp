#include "ui/db/html_export_hooks.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/files.h"
#include "app/html_export.h"
#include "app/language.h"
#include "app/program_folder.h"
#include "platform/qt/qt_convert.h"
#include "platform/ui_services.h"
#include "ui/db/db_form.h"
#include "ui/db/progress_window.h"
#include "ui/diagram_commands.h"

namespace veltra {

THtmlexportparams HtmlExportParams;

THtmlExportDialog::THtmlExportDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("THtmlexportparams"));
  setWindowTitle(QStringLiteral("Export HTML"));
  auto* layout = new QVBoxLayout(this);
  auto* top = new QFormLayout;
  title_ = new QLineEdit(this);
  top->addRow(QStringLiteral("Title"), title_);
  layout->addLayout(top);
  tournaments_ = new QCheckBox(QStringLiteral("Include tournament names"), this);
  diagrams_ = new QCheckBox(QStringLiteral("Insert static diagrams"), this);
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
  plainFtp_ = new QCheckBox(QStringLiteral("Plain FTP (no TLS)"), ftpGroup_);
  ftp->addRow(plainFtp_);
  layout->addWidget(ftpGroup_);

  auto* picture = new QFormLayout;
  size_ = new QSpinBox(this);
  size_->setRange(kMinDiagramSize, kMaxDiagramSize);
  picture->addRow(QStringLiteral("Diagram size"), size_);
  reversed_ = new QCheckBox(QStringLiteral("Reversed board"), this);
  picture->addRow(reversed_);
  layout->addLayout(picture);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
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

namespace {

// The command: options, folder and name, pages, then opening or uploading.
void exportHtml(TDatabaseForm& form) {
  TDatabaseWindow& logic = form.Logic();
  TUiServices& services = form.Services();
  if (!logic.Db().DBOpened) {
    services.ShowInformation(Lang(87));
    return;
  }
  THtmlExportDialog dialog(&form);
  dialog.Load(HtmlExportParams, Settings.Ftp);
  if (dialog.exec() != QDialog::Accepted) return;
  dialog.Store(HtmlExportParams, Settings.Ftp);
  const THtmlexportparams& params = HtmlExportParams;

  // 1.-2. The working folder and the page's name.
  std::string folder, pageName;
  const bool local = params.ExportTo == THtmlExportTarget::Local;
  if (local) {
    folder = ProgramFolder + "Export/HTM";
    MakeFolders(folder);
    const QString chosen = QFileDialog::getSaveFileName(&form, QStringLiteral("Save HTML File"), ToQt(folder),
                                                        QStringLiteral("Hyper Text File (*.HTM)"));
    if (chosen.isEmpty()) return;
    const std::string path = HtmlPagePath(FromQt(chosen));
    const size_t slash = path.find_last_of('/');
    folder = path.substr(0, slash);
    pageName = path.substr(slash + 1);
  } else {
    folder = MakeUploadFolder();
    if (folder.empty()) {
      services.ShowError("Cannot make a temporary folder");
      return;
    }
    pageName = params.ExportTo == THtmlExportTarget::Service ? RandomServiceName()
                                                              : HtmlPagePath(Settings.Ftp.FileName);
    if (pageName.empty() || pageName.find('/') != std::string::npos) {
      services.ShowError("The FTP file name is not set");
      RemoveUploadFolder(folder);
      return;
    }
  }
  const std::string pagePath = folder + "/" + pageName;

  // 3. The pages: the selected games in list order, or the current game alone.
  THtmlExportResult r;
  if (logic.List().SelectedCount() > 0) {
    std::vector<int32_t> numbers;
    for (int32_t i : logic.List().SelectedOrCurrent(logic.Current())) numbers.push_back(logic.List()[i].num);
    TProgress& progress = form.Progress();
    progress.Open("Export to HTML", pagePath + ".htm", static_cast<int64_t>(numbers.size()));
    r = ExportHtmlGames(logic.Db(), numbers, pagePath, params, [&progress](int done, int) {
      if (done % 10 == 0) progress.Update(done);
      return !progress.Cancelled();
    });
    progress.Close();
  } else {
    TGame game;
    const int32_t n = logic.CurrentGameNumber();
    if (n <= 0 || !ReadGame(logic.Db(), n, false, game)) {
      services.ShowError("Cannot read the current game");
      if (!local) RemoveUploadFolder(folder);
      return;
    }
    r = ExportHtmlGame(game, pagePath, params);
  }
  if (!r.ok) {
    if (!r.cancelled) services.ShowError(r.error);
    if (!local) RemoveUploadFolder(folder);
    return;
  }
  // 4. Local: the page and its folder opened.
  if (local) {
    services.OpenWithDefaultProgram(r.page);
    services.OpenWithDefaultProgram(folder);
    return;
  }
  // 5.-6. The upload, off the user-interface thread; the page's address opened.
  const THtmlUploadPlan plan = HtmlUploadPlan(params, Settings.Ftp, folder, pageName);
  const TUploadResult sent = RunUploadWithProgress(&form, plan.account, plan.remoteFolder, plan.files);
  RemoveUploadFolder(folder);
  if (!sent.ok) {
    if (!sent.cancelled) services.ShowError(sent.error);
    return;
  }
  if (!plan.clipboard.empty()) services.SetClipboardText(plan.clipboard);
  services.OpenWithDefaultProgram(plan.address);
}

}  // namespace

void AttachHtmlExport(TDatabaseForm& form) {
  if (QAction* a = form.Action("exportHtml")) {
    a->setEnabled(true);
    QObject::connect(a, &QAction::triggered, &form, [&form] { exportHtml(form); });
  }
}

}  // namespace veltra
