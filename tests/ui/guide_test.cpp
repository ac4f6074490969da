// The user guide (the Help pages data/Docs/<language>.htm) against the
// program itself: every command of the main window's menus (the developer
// menu, the game panel's pop-up menu and the grids' right-click menus too)
// and of the database window's menus is named in the guide of its language,
// as the menu shows it.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <algorithm>

#include "../app/game_window_fakes.h"
#include "../app/temp_folder.h"
#include "app/language.h"
#include "app/program_folder.h"
#include "app/settings.h"
#include "database/db_access.h"
#include "ui/db/db_form.h"
#include "ui/main_window.h"

namespace veltra {
namespace {

// A caption as a reader finds it in the text: without the keyboard marker
// and the dots of commands that open a dialog, spaces made single.
QString plain(QString text) {
  text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  text.remove(QLatin1Char('&'));
  text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
  text.replace(QChar(0x2026), QString());
  while (text.endsWith(QStringLiteral("..."))) text.chop(3);
  return text.simplified();
}

// The visible text of a guide page.
QString guideText(const QString& language) {
  QFile file(QStringLiteral(VELTRA_DATA_DIR "Docs/") + language + QStringLiteral(".htm"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QString html = QString::fromUtf8(file.readAll());
  return QTextDocumentFragment::fromHtml(html).toPlainText().simplified();
}

// "Menu > Submenu" for a menu of the window.
QString menuPath(QMenu* menu, const QList<QMenu*>& menus) {
  QString path = plain(menu->title());
  for (QMenu* m = menu; m;) {
    QMenu* parent = nullptr;
    for (QMenu* candidate : menus)
      if (candidate != m && candidate->actions().contains(m->menuAction())) parent = candidate;
    if (parent) path = plain(parent->title()) + QStringLiteral(" > ") + path;
    m = parent;
  }
  return path.isEmpty() ? QStringLiteral("(pop-up menu)") : path;
}

// The commands of every menu of `window` and its child windows that the
// guide does not name, one "Menu > Command" a line.
QStringList unnamedCommands(QWidget& window, const QString& guide) {
  QStringList missing;
  const QList<QMenu*> menus = window.findChildren<QMenu*>();
  for (QMenu* menu : menus) {
    // The Window menu lists the open games after its own commands.
    const QList<QAction*> actions = menu->actions();
    const bool gamesList = std::any_of(actions.begin(), actions.end(),
                                       [](QAction* a) { return a->objectName() == QStringLiteral("windowNew"); });
    for (QAction* action : actions) {
      // Separators, the hidden item of the Options menu, the open games.
      if (action->isSeparator() || !action->isVisible()) continue;
      if (gamesList && action->objectName().isEmpty()) continue;
      const QString text = plain(action->text());
      if (text.isEmpty() || guide.contains(text)) continue;
      missing << menuPath(menu, menus) + QStringLiteral(" > ") + text;
    }
    const QString title = plain(menu->title());
    if (!title.isEmpty() && !guide.contains(title)) missing << menuPath(menu, menus);
  }
  // Widgets whose right-click menu is their own list of actions.
  for (QWidget* widget : window.findChildren<QWidget*>()) {
    if (widget->contextMenuPolicy() != Qt::ActionsContextMenu) continue;
    for (QAction* action : widget->actions()) {
      const QString text = plain(action->text());
      if (!action->isSeparator() && !text.isEmpty() && !guide.contains(text))
        missing << QStringLiteral("(right-click menu of %1) > %2").arg(widget->objectName(), text);
    }
  }
  missing.removeDuplicates();
  return missing;
}

class GuideTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ProgramFolder = home_.dir();
    ResetLanguage();
    main_ = std::make_unique<TMainWindow>(&services_);
    InitVeltra(*main_, TEngineHooks{});
    form_ = main_->findChild<TDatabaseForm*>();
    ASSERT_NE(form_, nullptr);
  }
  void TearDown() override {
    main_->SetCloseSequence(false);
    main_.reset();
    if (MainDatabase.DBOpened) CloseDatabase(MainDatabase);
    ResetLanguage();
  }
  // The window's captions in `language`.
  void speak(const char* language) {
    ASSERT_TRUE(ReadLanguageFile(std::string(VELTRA_DATA_DIR "Languages/") + language + ".txt"));
    Settings.LanguageName = language;
    main_->ChangeLanguage();
    form_->Recaption();
  }

  testing::TempFolder home_;
  testing::FakeServices services_;
  std::unique_ptr<TMainWindow> main_;
  TDatabaseForm* form_ = nullptr;
};

TEST_F(GuideTest, EveryMenuCommandIsNamedInTheGuideOfItsLanguage) {
  for (const char* language : {"English", "Russian"}) {
    SCOPED_TRACE(language);
    speak(language);
    const QString guide = guideText(QString::fromLatin1(language));
    ASSERT_FALSE(guide.isEmpty()) << "data/Docs/" << language << ".htm is missing or empty";
    const QStringList missing = unnamedCommands(*main_, guide);
    EXPECT_TRUE(missing.isEmpty()) << "data/Docs/" << language
                                   << ".htm does not name these menu commands (write each as the menu shows it):\n  "
                                   << missing.join(QStringLiteral("\n  ")).toStdString();
  }
}

}  // namespace
}  // namespace veltra
