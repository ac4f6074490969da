#include "ui/db/db_hooks.h"

#include <QAction>
#include <functional>

#include "ui/db/db_form.h"
#include "ui/main_window.h"

namespace veltra {

void ShowDatabaseWindow(TMainWindow& main, TDatabaseForm& form) {
  main.Window().StopEngine();
  form.setWindowModality(Qt::ApplicationModal);
  form.showMaximized();
  form.raise();
  main.hide();
}

TDatabaseForm* AttachDatabaseWindow(TMainWindow& main, TUiServices* services) {
  auto* form = new TDatabaseForm(services, &main);
  form->SetGameWindow(&main.Window());
  QObject::connect(form, &QDialog::finished, &main, [&main] { main.show(); });
  TDatabaseWindow& logic = form->Logic();
  auto connect = [&main](const char* name, std::function<void()> run) {
    if (QAction* a = main.Action(name)) {
      a->setEnabled(true);
      QObject::connect(a, &QAction::triggered, &main, [run] { run(); });
    }
  };
  connect("goToDatabase", [&main, form] { ShowDatabaseWindow(main, *form); });
  connect("quickSearch", [&main, form, &logic] {
    const bool open = logic.Db().DBOpened;
    logic.QuickSearch();  // without a database it says so
    if (open) ShowDatabaseWindow(main, *form);
  });
  connect("save", [&main, &logic] { logic.SaveGame(main.Window().Game()); });
  connect("saveAsNew", [&logic] { logic.SaveAsNew(); });
  connect("replaceGame", [&logic] { logic.ReplaceLoaded(); });
  // The tool button follows the game's modified state from now on.
  if (QAction* replace = main.Action("replaceGame")) {
    replace->setProperty("attached", true);
    replace->setEnabled(main.Window().MenuState().ReplaceGameEnabled);
  }
  connect("loadPrevious", [&logic] { logic.LoadPrevious(); });
  connect("loadNext", [&logic] { logic.LoadNext(); });
  connect("deleteGame", [&logic] { logic.DeleteLoaded(); });
  connect("selectGame", [&logic] { logic.SelectLoaded(); });
  return form;
}

}  // namespace veltra
