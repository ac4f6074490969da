// veltra: the desktop program.
//
//   veltra [--home DIR] [FILE.pdn] | --version | --help
//
// The program folder is chosen as the help text below says. Without a
// display the program says so and names the command-line tool instead.
#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/analysis_thread.h"
#include "app/build_info.h"
#include "app/engine_setup.h"
#include "app/pdn_open.h"
#include "app/program_folder.h"
#include "app/startup.h"
#include "ui/desktop_palette.h"
#include "ui/main_window.h"
#include "ui/tour/export_tour.h"
#include "ui/tour/screenshot_tour.h"
#include "platform/qt/qt_child_process.h"

namespace {

constexpr const char* kHelp =
    "usage: veltra [--home DIR] [FILE.pdn]\n"
    "       veltra --version | --help\n"
    "\n"
    "The desktop draughts program: play, record and analyse games of twelve variants\n"
    "(Russian, English, Brazilian, Pool, Italian, International, Czech, Spanish,\n"
    "Frisian, Spantsiretti, Canadian, Thai), keep them in game databases and exchange\n"
    "them as PDN. The command-line tool veltra-cli does the same work in a terminal.\n"
    "\n"
    "options:\n"
    "  --home DIR  use DIR as the program folder (settings, log, databases, books,\n"
    "              engine files); the environment variable VELTRA_HOME does the same\n"
    "  --version   print the version and the build\n"
    "  --help      print this text\n"
    "  FILE.pdn    open this PDN file: its games are listed to pick one\n"
    "\n"
    "Without --home or VELTRA_HOME the program folder is the program's own folder when\n"
    "the shipped data lies beside it (a build), otherwise $XDG_DATA_HOME/veltra\n"
    "(~/.local/share/veltra), which the first start fills with the shipped data.\n"
    "\n"
    "The window's colours follow the desktop's light or dark preference; the\n"
    "environment variable VELTRA_COLOR_SCHEME=dark or light chooses them instead.\n";

bool displayAvailable() {
  return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
         !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

}  // namespace

int main(int argc, char** argv) {
  using namespace veltra;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--version") return std::fputs(VersionText("veltra").c_str(), stdout) < 0;
    if (arg == "--help" || arg == "-h") return std::fputs(kHelp, stdout) < 0;
  }
  if (!displayAvailable()) {
    std::fprintf(stderr, "veltra: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); the command-line tool is %s\n",
                 (ExecutableFolder() + "veltra-cli").c_str());
    return 1;
  }
  const std::vector<std::string> args(argv, argv + argc);
  InitProgramFolder(args);

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("veltra"));
  QApplication::setApplicationVersion(QString::fromStdString(ProgramVersion()));
  // No display name: Qt would append it to every window's title. Message
  // boxes carry the application title themselves.
  QApplication::setDesktopFileName(QStringLiteral("veltra"));

  // Light or dark colours as the desktop prefers, before the first window.
  TDesktopPalette desktopPalette(true);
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
