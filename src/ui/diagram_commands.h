// The main window's diagram commands (Coach / "Export diagram": "Clipboard
// (BMP)", "*.GIF", the upload service; "Export main line to *.GIF"), the
// size dialog `TExpDiagram` they all ask first, and an upload run off the
// user-interface thread behind the progress window.
#pragma once

#include <QDialog>

#include "app/upload.h"

class QSpinBox;

namespace veltra {

class TMainWindow;
class TUiServices;

// "Export diagram": the picture size, 115..920 pixels; every change is kept
// for the next use.
class TExpDiagram : public QDialog {
  Q_OBJECT

 public:
  explicit TExpDiagram(QWidget* parent = nullptr);
  QSpinBox* SizeBox() const { return size_; }

 private:
  QSpinBox* size_ = nullptr;
};

// Connects the commands and makes the main window's board painter draw the
// diagram pictures.
void AttachDiagramCommands(TMainWindow& main, TUiServices* services);

// Runs the upload on a thread of its own while a progress window with
// Cancel shows how far it is; the window keeps responding. Returns its result.
TUploadResult RunUploadWithProgress(QWidget* parent, const TFtpAccount& account, const std::string& remoteFolder,
                                    const std::vector<TUploadFile>& files);

}  // namespace veltra
