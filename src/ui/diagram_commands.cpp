#include "ui/diagram_commands.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFormLayout>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "app/diagram.h"
#include "app/html_export.h"
#include "app/program_folder.h"
#include "app/settings.h"
#include "ui/qt_convert.h"
#include "platform/ui_services.h"
#include "ui/board_painter.h"
#include "ui/board_widget.h"
#include "ui/db/progress_window.h"
#include "ui/dialogs/upload_account_dialog.h"
#include "ui/main_window.h"

namespace veltra {

namespace {

// The size dialog; false unless closed with "OK".
bool askSize(QWidget* parent) {
  TExpDiagram dialog(parent);
  return dialog.exec() == QDialog::Accepted;
}

QString gifFileName(QWidget* parent) {
  return QFileDialog::getSaveFileName(parent, QStringLiteral("Export diagram to *.GIF"),
                                      QtFromPath(ProgramFolder + "Export"), QStringLiteral("GIF-file (*.GIF)"));
}

// The main window's painter as the renderer of diagram pictures.
TRgbImage paintDiagram(const TBoardWidget& board, const TBrd& cells, TypeOfGame t, bool reversed, int size) {
  TBoardScene scene;
  scene.Variant = t;
  scene.Cells = cells;
  scene.Reversed = reversed;
  scene.Jamaican = Settings.ShowJamaican;
  scene.SideZeroBlack = SideZeroDrawnBlack(t, Settings.PoolWhiteBottom);
  // A diagram always shows the pieces, also while the board plays blind.
  TBoardLook look = board.Look();
  look.Blind = false;
  QImage canvas;
  PaintBoardCanvas(canvas, scene, look, const_cast<TBoardWidget&>(board).Pieces());
  const QImage scaled =
      canvas.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB888);
  TRgbImage out(size, size);
  for (int y = 0; y < size; ++y)
    std::copy_n(scaled.constScanLine(y), static_cast<size_t>(size) * 3, &out.Pixels[static_cast<size_t>(y) * size * 3]);
  return out;
}

}  // namespace

TExpDiagram::TExpDiagram(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TExpDiagram"));
  setWindowTitle(QStringLiteral("Export diagram"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  size_ = new QSpinBox(this);
  size_->setRange(kMinDiagramSize, kMaxDiagramSize);
  size_->setValue(std::clamp(DiagramSize, kMinDiagramSize, kMaxDiagramSize));
  connect(size_, &QSpinBox::valueChanged, this, [](int v) { DiagramSize = v; });
  form->addRow(QStringLiteral("Size"), size_);
  layout->addLayout(form);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
}

TUploadResult RunUploadWithProgress(QWidget* parent, const TFtpAccount& account, const std::string& remoteFolder,
                                    const std::vector<TUploadFile>& files) {
  TUploadJob job(account, remoteFolder, files);
  TFImpCHB progress(parent);
  progress.Open("FTP", account.Host, static_cast<int64_t>(files.size()));
  job.Start();
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(50);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    progress.Update(job.Progress().filesDone);
    if (progress.Cancelled()) job.Cancel();
    if (job.Done()) loop.quit();
  });
  poll.start();
  loop.exec();
  progress.Close();
  return job.Wait();
}

void AttachDiagramCommands(TMainWindow& main, TUiServices* services) {
  TBoardWidget* board = main.Board();
  SetDiagramRenderer([board](const TBrd& cells, TypeOfGame t, bool reversed, int size) {
    return paintDiagram(*board, cells, t, reversed, size);
  });
  QObject::connect(board, &QObject::destroyed, [] { SetDiagramRenderer(nullptr); });
  auto connect = [&main](const char* name, std::function<void()> run) {
    if (QAction* a = main.Action(name)) {
      a->setEnabled(true);
      QObject::connect(a, &QAction::triggered, &main, [run] { run(); });
    }
  };
  TGameWindow& w = main.Window();
  // "Clipboard (BMP)": the board canvas scaled by Size / 920.
  connect("copyBitmap", [&main] {
    if (!askSize(&main)) return;
    const QImage& canvas = main.Board()->Canvas();
    QApplication::clipboard()->setImage(
        canvas.scaled(DiagramSize, DiagramSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  });
  // "*.GIF": the current position.
  connect("diagramGif", [&main, &w, services] {
    if (!askSize(&main)) return;
    const QString name = gifFileName(&main);
    if (name.isEmpty()) return;
    std::string error;
    const TGame& g = w.Game();
    if (!ExportDiagramGif(g.CurBoard.b, g.Header.TypeOfGame, w.BoardReversed, DiagramSize,
                          GifExportPath(PathFromQt(name)), error))
      services->ShowError(error);
  });
  // "Export main line to *.GIF": B_001.gif, B_002.gif, ...
  connect("exportGif", [&main, &w, services] {
    if (!askSize(&main)) return;
    const QString name = gifFileName(&main);
    if (name.isEmpty()) return;
    std::string error;
    ExportMainLineGif(w.Game(), PathFromQt(name), w.BoardReversed, DiagramSize, error);
    if (!error.empty()) services->ShowError(error);
  });
  // The upload service: the picture under a random name, an image tag on
  // the clipboard, the picture's address opened.
  connect("diagramUpload", [&main, &w, services] {
    if (!askSize(&main)) return;
    if (!ServiceAccountSet(Settings.Ftp) && !AskUploadAccount(&main)) return;
    const TFtpAccount account = ServiceAccountFromSettings(Settings.Ftp);
    const std::string folder = MakeUploadFolder();
    const std::string name = RandomServiceName() + ".gif";
    std::string error;
    const TGame& g = w.Game();
    if (folder.empty() ||
        !ExportDiagramGif(g.CurBoard.b, g.Header.TypeOfGame, w.BoardReversed, DiagramSize, folder + "/" + name, error)) {
      services->ShowError(error.empty() ? "Cannot make a temporary folder" : error);
      RemoveUploadFolder(folder);
      return;
    }
    const TUploadResult r = RunUploadWithProgress(&main, account, "http", {{folder + "/" + name, name}});
    RemoveUploadFolder(folder);
    if (!r.ok) {
      if (!r.cancelled) services->ShowError(r.error);
      return;
    }
    std::string address = Settings.Ftp.ServiceAddress;
    if (!address.empty() && address.back() != '/') address += '/';
    services->SetClipboardText("<img src=\"" + address + name + "\">");
    services->OpenWithDefaultProgram(address + name);
  });
}

}  // namespace veltra
