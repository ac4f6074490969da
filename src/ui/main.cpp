// veltra: the desktop program.
//
//   veltra [--home DIR] [FILE.pdn]
//
// The program folder (settings, log, data) is DIR, else $VELTRA_HOME, else
// the executable's folder when the data lies beside it, else
// $XDG_DATA_HOME/veltra seeded with the shipped data. Without a display the
// program says so and names the command-line tool instead.
#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/analysis_thread.h"
#include "app/engine_setup.h"
#include "app/pdn_open.h"
#include "app/program_folder.h"
#include "app/startup.h"
#include "ui/dialogs/about_dialog.h"
#include "ui/main_window.h"
#include "ui/tour/export_tour.h"
#include "ui/tour/screenshot_tour.h"
#include "platform/qt/qt_child_process.h"

namespace {

bool displayAvailable() {
  return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
         !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

}  // namespace

int main(int argc, char** argv) {
  using namespace veltra;
  if (!displayAvailable()) {
    std::fprintf(stderr, "veltra: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); the command-line tool is %s\n",
                 (ExecutableFolder() + "veltra-cli").c_str());
    return 1;
  }
  const std::vector<std::string> args(argv, argv + argc);
  InitProgramFolder(args);

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("veltra"));
  QApplication::setApplicationDisplayName(QString::fromLatin1(kApplicationTitle));
  QApplication::setDesktopFileName(QStringLiteral("veltra"));

  HubProcessFactory = [] { return MakeQtChildProcess(); };
  TMainWindow window;
  const TEngineHooks hooks = MakeEngineHooks();
  window.SetEngineHooks(hooks);
  InitVeltra(window, hooks);
  // The screenshot walk (below) answers no dialog: no first-run set-up then.
  if (std::find(args.begin(), args.end(), "--screenshots") != args.end() ||
      std::find(args.begin(), args.end(), "--export-tour") != args.end())
    Settings.Tuning = false;
  window.ShowStarted();
  // A PDN file named on the command line (the desktop entry's %f): its games
  // to pick from.
  if (const std::string file = FileFromArgs(args); !file.empty()) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    window.OpenPdnFile(ec ? file : absolute.string());
  }
  // Developer switch: walk through the window saving pictures, then quit.
  for (size_t i = 1; i + 1 < args.size(); ++i) {
    if (args[i] != "--screenshots" && args[i] != "--export-tour") continue;
    const QString folder = QString::fromStdString(args[i + 1]);
    for (const QString& file : args[i] == "--screenshots" ? RunScreenshotTour(window, folder) : RunExportTour(window, folder))
      std::printf("%s\n", file.toLocal8Bit().constData());
    window.SetCloseSequence(false);
    return 0;
  }
  return app.exec();
}
