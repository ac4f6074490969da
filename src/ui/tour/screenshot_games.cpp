// The screenshot walk's part for the engine games and developer windows:
// Autoplay under way, the Engines Tournament dialog, the connection window
// and the endgame database generator window after a small run.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>
#include <QTimer>

#include "ui/dialogs/connection_window.h"
#include "ui/dialogs/edbgen_window.h"
#include "ui/dialogs/engines_tourn_dialog.h"
#include "ui/main_window.h"
#include "ui/tour/screenshot_tour.h"

namespace veltra {

QStringList RunEngineGamesScreenshots(TMainWindow& w, const QString& folder) {
  QStringList written;
  auto settle = [&](int rounds) {
    for (int i = 0; i < rounds; ++i) {
      QApplication::processEvents();
      w.Window().Tick();
      QThread::msleep(30);
    }
  };
  auto save = [&](QWidget& widget, const char* name) {
    settle(8);
    const QString path = QDir(folder).filePath(QString::fromLatin1(name) + ".png");
    if (widget.grab().save(path)) written << path;
  };
  TGameWindow& game = w.Window();
  // Autoplay from the start position at "Level C", one second a move. The
  // Set time dialog, and the result message when the game ends early, are
  // confirmed whenever they come up.
  game.NewGame(0);
  game.SetLevel(5);
  game.SetTimeControl(5);
  QTimer confirm;
  confirm.setInterval(200);
  QObject::connect(&confirm, &QTimer::timeout, [] {
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->accept();
  });
  confirm.start();
  if (QAction* autoplay = w.Action("autoplay")) autoplay->trigger();
  settle(120);
  save(w, "12-autoplay");
  game.StopButton();
  game.StopEngine();
  settle(4);
  confirm.stop();

  TEnginesTournDialog tourn(&w);
  tourn.AddEngines({QStringLiteral("EvalFunc/Russian/Russian.eng")});
  tourn.show();
  save(tourn, "d10-engines-tournament");
  tourn.close();

  TConnectionWindow connection(&w);
  connection.show();
  save(connection, "w1-connection");
  connection.close();

  TEDB1 edb(&w);
  edb.show();
  edb.Count()->setValue(3);
  edb.GenerateFull()->click();
  for (int i = 0; i < 3000 && edb.StopButton()->isEnabled(); ++i) {
    edb.Poll();
    settle(1);
  }
  save(edb, "w2-edb1");
  edb.close();
  return written;
}

}  // namespace veltra
