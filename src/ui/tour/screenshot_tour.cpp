/*
 * Takes the main set of screenshots and returns the paths of the pictures written. It first
 * pictures the main window: the start position of four board classes, coordinates, a commented
 * game with its tree, the reversed board, set-up and play mode. It then pictures the dialogs one
 * at a time and the database batch-editing dialogs, and appends the lists returned by the
 * database, engine-games and beyond parts. Last come the Russian texts and the smallest window.
 * Each step undoes the global Settings or window modes it changed, so the next picture starts from
 * the plain window.
 */
#include "ui/tour/screenshot_tour.h"

#include <QApplication>
#include <QDir>
#include <QThread>

#include "app/html_export.h"
#include "app/language.h"
#include "app/program_folder.h"
#include "app/results.h"
#include "app/settings.h"
#include "game/pdn_reader.h"
#include "ui/dialogs/about_dialog.h"
#include "ui/dialogs/comment_dialog.h"
#include "ui/dialogs/engine_options_dialog.h"
#include "ui/dialogs/game_analysis_dialog.h"
#include "ui/dialogs/interface_dialog.h"
#include "ui/dialogs/game_info_dialog.h"
#include "ui/dialogs/new_move_dialog.h"
#include "ui/dialogs/pdn_list_dialog.h"
#include "ui/dialogs/select_colors_dialog.h"
#include "ui/dialogs/set_time_dialog.h"
#include "ui/db/db_form.h"
#include "ui/db/html_export_hooks.h"
#include "ui/db/maint_dialogs.h"
#include "ui/db/search_dialog.h"
#include "ui/db/sort_dialog.h"
#include "ui/desktop_palette.h"
#include "ui/dialogs/import_text_dialog.h"
#include "ui/dialogs/upload_account_dialog.h"
#include "ui/main_window.h"

namespace veltra {

namespace {

// A Russian game with two variations of the first reply, one of them with
// a sub-variation, and comments.
constexpr const char* kTourMoves =
    "1. c3-d4 {The most popular opening move.} f6-g5 (1... b6-a5 2. b2-c3 (2. d4-c5 d6:b4 3. a3:c5) "
    "2... a7-b6) (1... f6-e5 2. d4:f6 g7:e5) 2. g3-f4 {Attacking at once.} g7-f6 3. b2-c3 h8-g7 "
    "4. c1-b2 b6-a5 5. f4-e5 d6:f4 6. f2-g3 {Forcing an exchange on the next move.} *";

// Players of the listed games of the "Open PDN" picture.
constexpr const char* kPdnPlayers[][2] = {{"Ivanov", "Petrov"}, {"Sidorov", "Ivanov"}, {"Petrov", "Kuznetsov"}};

// Lets the window lay itself out and run its timer duties.
void settle(TMainWindow& w) {
  // Eight rounds of events, a clock tick and a 30 ms sleep, about a quarter second, so layout and
  // timer work are done before a grab.
  for (int i = 0; i < 8; ++i) {
    QApplication::processEvents();
    w.Window().Tick();
    QThread::msleep(30);
  }
}

// The database window's batch-editing dialogs over a small database of the
// tour's game under three names.
template <typename Shot>
void databaseDialogShots(TMainWindow& w, const TGame& game, Shot dialogShot) {
  // The form is never shown; only its logic's database is used, and if that cannot be created no
  // database dialog is pictured.
  TDatabaseForm form(nullptr, &w);
  TVeltraDB& db = form.Logic().Db();
  if (!CreateDatabase(ProgramFolder + "tour.vmd", db)) return;
  const char* const players[][3] = {{"Ivanov", "Petrov", "Club championship"},
                                    {"Sidorov", "Ivanov", "Club championship"},
                                    {"Petrov", "Kuznetsov", "Riga Open"}};
  // The same game is written three times under different players, in two tournaments, so the
  // tables and the tournament list have entries to show.
  for (const auto& p : players) {
    TGame g = game;
    g.WhiteName = p[0];
    g.BlackName = p[1];
    g.Tournament = p[2];
    WriteGame(g, 0, db, true);
  }
  // The reset comes after the writes, so the logic starts from the database with its three games
  // in it.
  form.Logic().Reset();
  TDBLogList log(&w);
  TDBMaintenance commands(form.Logic(), form, form.Services(), log);
  std::vector<std::string> results;
  // Result codes 0 to 5, written in the style set in Settings, are the texts the headers dialog
  // offers.
  for (int code = 0; code < 6; ++code) results.emplace_back(ResultText(code, Settings.ResType));
  THeadersEdit headers(db, results, &w);
  dialogShot(headers, "db1-headers-edit");
  TFMatchPar match(&w);
  dialogShot(match, "db2-match-games");
  TNumberGames number(&w);
  dialogShot(number, "db3-number-games");
  TEditTables tables(commands, db, &w);
  tables.LoadNames();
  dialogShot(tables, "db4-edit-tables");
  TListForm list(commands, &w);
  list.Create();
  dialogShot(list, "db5-tournaments-list");
  // The log lines are added by hand, so its picture has content without running a check.
  log.AddLine("Damaged moves in Game: #2");
  log.AddLine("Found 1 damaged games, 0 damaged headers.");
  dialogShot(log, "db6-check-log");
  // The search dialog's board source returns null, so it has no current board to search by.
  TFSearch search(form.Logic(), [] { return static_cast<const TBrd*>(nullptr); }, &w);
  search.Prepare();
  dialogShot(search, "db7-search");
  TSortDialog sort(true, &w);
  dialogShot(sort, "db8-sort");
  // Only the database is closed here; the form and the dialogs go when the function returns.
  CloseDatabase(db);
}

}  // namespace

QStringList RunScreenshotTour(TMainWindow& w, const QString& folder) {
  // The palette is set before any picture, so every part, the beyond-only one included, is taken
  // in dark colours.
  if (!qgetenv("VELTRA_TOUR_DARK").isEmpty()) QApplication::setPalette(DarkPalette());
  // This returns before the folder is made here; the beyond part makes the folder itself.
  if (!qgetenv("VELTRA_TOUR_BEYOND_ONLY").isEmpty()) return RunBeyondScreenshots(w, folder);
  QDir().mkpath(folder);
  QStringList written;
  // The whole main window is grabbed after settling, and a path is listed only if the save
  // succeeded.
  auto shot = [&](const char* name) {
    settle(w);
    const QString path = QDir(folder).filePath(QString::fromLatin1(name) + ".png");
    if (w.grab().save(path)) written << path;
  };
  TGameWindow& game = w.Window();
  w.resize(1100, 760);
  settle(w);

  // The start position of each board class.
  const struct {
    TypeOfGame variant;
    const char* name;
  } boards[] = {{kRussian, "1-russian"}, {kSpantsiretti, "2-spantsiretti"}, {kInternational, "3-international"},
                {kCanadian, "4-canadian"}};
  for (const auto& b : boards) {
    game.SetVariant(b.variant, false);
    game.NewGame(0);
    shot(b.name);
  }
  // Coordinates: the square numbers of a numbered board, the letters and
  // numbers of an algebraic one with a picked-up piece and its targets.
  Settings.ShowCoords = true;
  w.ApplyBoardSettings();
  game.SetVariant(kInternational, false);
  game.NewGame(0);
  shot("3b-international-numbers");
  game.SetVariant(kRussian, false);
  game.NewGame(0);
  // The press picks up a piece so its targets show; ClearInput drops it again before the
  // coordinates are switched off.
  game.BoardPress(10, 0);
  shot("1b-russian-picked-up");
  game.ClearInput();
  Settings.ShowCoords = false;
  w.ApplyBoardSettings();

  // A game with variations and comments, shown at its fourth move.
  game.Game().Modified = false;
  game.SetVariant(kRussian, false);
  game.NewGame(0);
  TGame& g = game.Game();
  // GameType 25 matches kRussian, as it does in the beyond part.
  ReadPdnGame({"[Event \"Club championship\"]", "[Site \"Riga\"]", "[Date \"2024.05.07\"]", "[White \"Ivanov\"]",
               "[Black \"Petrov\"]", "[GameType \"25\"]"},
              kTourMoves, g, kRussian);
  // The main line has 11 plies, so Last then five Backs leaves the board after ply 6, 3... h8-g7,
  // with the fourth move next.
  game.Last();
  settle(w);
  for (int i = 0; i < 5; ++i) game.Back();
  // The tree is built, given its header and shown, so it appears in the picture.
  game.RequestTree(TGameWindow::kTreeBuild | TGameWindow::kTreeHeader | TGameWindow::kTreeShow);
  shot("5-game-tree");

  // The same position on the reversed board.
  game.ToggleReversed();
  // The board is turned twice around the picture, so later pictures are taken the right way up.
  shot("6-reversed");
  game.ToggleReversed();

  // Setting up a position: the current board with a king added.
  game.Game().Modified = false;
  game.EnterSetup(false);
  game.BoardPress(14, 0);
  game.BoardPress(14, 0);
  shot("7-setup");
  // Set-up is left before play mode is entered.
  game.SetupDone(0, 1);

  // Play mode: the clock above the game panel. (The tour's games are never
  // saved: no question may stop it.)
  game.Game().Modified = false;
  // After the picture, Analysis_Mode returns the window to the mode the later steps assume.
  game.PlayMode();
  game.NewGame(0);
  shot("8-play-mode");
  game.Analysis_Mode();

  // The dialogs, each on its own.
  auto dialogShot = [&](QDialog& d, const char* name) {
    d.show();
    settle(w);
    const QString path = QDir(folder).filePath(QString::fromLatin1(name) + ".png");
    if (d.grab().save(path)) written << path;
    d.close();
  };
  {
    TGameInfoDialog info(&w);
    info.SetResultTexts(ResultList(Settings.ResType));
    info.Load(g, nullptr);
    dialogShot(info, "d1-game-information");
    TCommentDialog comment(&w);
    comment.SetTexts("Before the move.", "A long comment after the move. [#]");
    dialogShot(comment, "d2-comment");
    TSetTimeDialog time(&w);
    time.SetFields(TSetTime{}, kEnglish);
    dialogShot(time, "d3-set-time");
    TNewMoveDialog newMove(&w);
    newMove.SetContinuations({"c3-d4", "g3-h4"});
    dialogShot(newMove, "d4-new-move");
    TSelectColorsDialog colours(&w);
    colours.Load(Settings);
    dialogShot(colours, "d5-select-colors");
    TAboutDialog about(&w);
    dialogShot(about, "d6-about");
    // Show fills the options object before the dialog's Load reads from it, and the engine options
    // follow the same order.
    TInterfaceOptions interfaceOptions(game);
    interfaceOptions.Show();
    TInterfaceDialog interfaceDialog(interfaceOptions, &w);
    interfaceDialog.Load();
    dialogShot(interfaceDialog, "d7-interface");
    TEngineOptions engineOptions;
    engineOptions.Show();
    TEngineOptionsDialog engineDialog(engineOptions, &w);
    engineDialog.Load();
    dialogShot(engineDialog, "d8-engine-options");
    TGameAnalysisDialog analysisDialog(&w);
    dialogShot(analysisDialog, "d9-game-analysis");
    THtmlExportDialog html(&w);
    html.Load(HtmlExportParams, Settings.Ftp);
    dialogShot(html, "d11-export-html");
    TUploadAccountDialog upload(&w);
    upload.Load(Settings.Ftp);
    dialogShot(upload, "d12-upload-account");
    TImportTextDialog importText(&w);
    importText.Recaption();
    dialogShot(importText, "d13-import-text");
    TPdnOpenFile pdn;
    pdn.Path = ProgramFolder + "club.pdn";
    pdn.Variant = kRussian;
    for (const auto& p : kPdnPlayers)
      pdn.Entries.push_back({p[0], p[1], "Club championship", "2024.05.07", "1-1", 23, true});
    // Of the three listed games the last is marked unreadable, so the picture shows both kinds of
    // entry.
    pdn.Entries.back().Readable = false;
    TPdnListDialog pdnList(pdn, &w);
    dialogShot(pdnList, "d14-open-pdn");
    TBuildTreeDialog buildTree(&w);
    dialogShot(buildTree, "d15-build-tree");
  }
  databaseDialogShots(w, g, dialogShot);
  // The database part returns nothing when VELTRA_TOUR_PDN does not name a folder.
  written << RunDatabaseScreenshots(w, folder);

  // The engine analysing the game's position, every root move in the grid.
  game.ToggleExtendedAnalysis();
  game.Compute();
  // There are 40 settles of eight 30 ms rounds each, roughly ten seconds of search before the grid
  // is pictured.
  for (int i = 0; i < 40; ++i) settle(w);
  shot("11-analysis");
  game.StopButton();
  game.StopEngine();
  // Extended analysis is turned off again, so the engine-games and beyond parts start with it off.
  game.ToggleExtendedAnalysis();

  written << RunEngineGamesScreenshots(w, folder);
  written << RunBeyondScreenshots(w, folder);

  // The Russian texts.
  if (ReadLanguage("Russian")) {
    Settings.LanguageName = "Russian";
    w.ChangeLanguage();
    shot("9-russian");
    ReadLanguage("English");
    Settings.LanguageName = "English";
    w.ChangeLanguage();
  }
  // The smallest window, in set-up mode.
  w.resize(w.minimumSizeHint().expandedTo(QSize(640, 520)));
  // The game is marked unmodified so entering set-up asks no question that would stop the walk.
  game.Game().Modified = false;
  game.EnterSetup(false);
  shot("10-small-setup");
  game.SetupDone(0, 1);
  return written;
}

}  // namespace veltra
