#include "app/db_window.h"

#include <algorithm>

#include "app/game_window.h"
#include "app/language.h"
#include "app/settings.h"
#include "database/db_sort.h"

namespace veltra {

namespace {

// Adds the moves of `other` to `target` as variations: each line of the
// other game follows the moves the target already has and branches off
// where it differs. A game of another variant or start position adds nothing.
void appendAsVariations(TGame& target, const TGame& other) {
  if (other.Header.TypeOfGame != target.Header.TypeOfGame || other.StartBoard != target.StartBoard ||
      other.Header.FirstMove != target.Header.FirstMove) {
    return;
  }
  const std::vector<std::vector<int32_t>> kids = ChildLists(other);
  std::vector<std::pair<int32_t, int32_t>> stack = {{0, 0}};  // node of other, node of target
  while (!stack.empty()) {
    const auto [from, to] = stack.back();
    stack.pop_back();
    const auto& children = kids[static_cast<size_t>(from)];
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      TMove m = other.Moves[static_cast<size_t>(*it)];
      const int32_t before = HighestUsedNode(target);
      const int32_t node = AddMove(target, m, to);
      if (node == 0) return;  // the tree is full
      if (node > before) {
        target.CommentsBef[static_cast<size_t>(node)] = other.CommentsBef[static_cast<size_t>(*it)];
        target.CommentsAft[static_cast<size_t>(node)] = other.CommentsAft[static_cast<size_t>(*it)];
      }
      stack.push_back({*it, node});
    }
  }
}

}  // namespace

TDatabaseWindow::TDatabaseWindow(TDatabaseWindowView& view, TUiServices& services, TVeltraDB& db, TGameList& list)
    : view_(view), services_(services), db_(db), list_(list) {
  Panel.SetColumnWidths(kDefaultColumnWidths);
}

// ---- The panel ---------------------------------------------------------------------

void TDatabaseWindow::Resize(int panelHeight, int textHeight) {
  panelHeight_ = panelHeight;
  textHeight_ = textHeight;
  Panel.SetParams(panelHeight, textHeight, list_.Length());
  Refresh();
}

void TDatabaseWindow::Refresh() {
  if (db_.DBOpened) db_.DBCurPos = std::clamp(db_.DBCurPos, 1, std::max(list_.Length(), 1));
  Panel.ReadGames(db_, list_, ResultStyle);
  view_.SetCaption(Caption());
  view_.RepaintList();
}

void TDatabaseWindow::syncList() {
  if (db_.DBOpened && listOf_ != db_.DBNameIdx) Reset();
}

void TDatabaseWindow::Prepare() {
  syncList();
  Refresh();
}

void TDatabaseWindow::Scrolled(int32_t position) {
  Panel.SetPosition(position);
  Refresh();
}

void TDatabaseWindow::Wheel(int notches) {
  Panel.Wheel(notches);
  Refresh();
}

void TDatabaseWindow::Navigate(TListKey key) {
  if (!db_.DBOpened || list_.Length() == 0) return;
  Panel.Navigate(key, db_.DBCurPos, list_.Length());
  Refresh();
  view_.CurrentChanged();
}

void TDatabaseWindow::InsertKey() {
  list_.ToggleSelected(db_.DBCurPos);
  Navigate(TListKey::Down);
  view_.SetCaption(Caption());
}

void TDatabaseWindow::DeleteKey() {
  const int32_t n = CurrentGameNumber();
  if (n == 0) return;
  uint8_t flags = 0;
  if (!FlipDeletionMark(db_, n, flags)) services_.ShowError(db_.LastError);
  Refresh();
  Navigate(TListKey::Down);
}

void TDatabaseWindow::EnterKey() { Load(TLoadSource::EnterKey); }

void TDatabaseWindow::Press(int y, int textHeight, TListButton button) {
  if (!db_.DBOpened) return;
  const int32_t index = Panel.GetLine(y, textHeight);
  const bool load = Panel.Press(index, button, services_.NowCentiseconds(), list_, db_.DBCurPos);
  view_.SetCaption(Caption());
  view_.RepaintList();
  view_.CurrentChanged();
  if (load) Load(TLoadSource::DoubleClick);
}

void TDatabaseWindow::SelectAll(bool on) {
  list_.SelectAll(on);
  view_.SetCaption(Caption());
  view_.RepaintList();
}

void TDatabaseWindow::SelectRange(bool on) {
  if (!needDatabase()) return;
  int32_t from = 1, to = db_.DBSize;
  if (!view_.AskGameRange(db_.DBSize, from, to)) return;
  list_.SelectRange(from, to, on);
  view_.SetCaption(Caption());
  view_.RepaintList();
}

void TDatabaseWindow::ScrollToGame() {
  if (!db_.DBOpened || list_.Length() == 0) return;
  int32_t index = db_.DBCurPos;
  if (!view_.AskListIndex(list_.Length(), index)) return;
  Panel.ScrollTo(index, db_.DBCurPos, list_.Length());
  Refresh();
  view_.CurrentChanged();
}

void TDatabaseWindow::SetMovesList(bool on) {
  Panel.MovesList = on;
  Refresh();
}

int32_t TDatabaseWindow::CurrentGameNumber() const {
  return db_.DBOpened && list_.Valid(db_.DBCurPos) ? list_[db_.DBCurPos].num : 0;
}

std::string TDatabaseWindow::Caption() const {
  const std::string name = PathText(db_.DBNameIdx);
  return DatabaseCaption(db_, list_, Lang(37), Lang(135), &name);
}

// ---- Database ----------------------------------------------------------------------

bool TDatabaseWindow::OpenDatabase(const std::string& path) {
  bool ok = veltra::OpenDatabase(path, db_, true);
  if (!ok && !DatabaseExists(path)) {
    ok = services_.AskYesNo(Lang(306)) && CreateDatabase(path, db_);
    if (!ok && !db_.LastError.empty()) services_.ShowError(db_.LastError);
  } else if (!ok) {
    services_.ShowError(Lang(307) + (db_.LastError.empty() ? std::string() : "\n" + db_.LastError));
  }
  Panel.MovesList = false;
  Reset();
  return ok;
}

void TDatabaseWindow::CloseDatabase() {
  if (!veltra::CloseDatabase(db_)) services_.ShowError(db_.LastError);
  Reset();
}

void TDatabaseWindow::Reset() {
  if (db_.DBOpened) db_.DBSize = IndexRecordCount(db_);
  list_.Reset(db_.DBOpened ? db_.DBSize : 0);
  listOf_ = db_.DBOpened ? db_.DBNameIdx : std::string();
  db_.DBCurPos = 1;
  Panel.MovesList = false;
  Panel.SetPosition(0);
  Resize(panelHeight_, textHeight_);
  view_.CurrentChanged();
}

void TDatabaseWindow::ShowNewList() {
  listOf_ = db_.DBOpened ? db_.DBNameIdx : std::string();
  db_.DBCurPos = 1;
  Panel.SetPosition(0);
  Resize(panelHeight_, textHeight_);
  view_.CurrentChanged();
}

// ---- Games ---------------------------------------------------------------------------

bool TDatabaseWindow::needDatabase() {
  if (db_.DBOpened) return true;
  services_.ShowInformation(Lang(87));
  return false;
}

void TDatabaseWindow::Load(TLoadSource source) { loadEntry(source, false); }

void TDatabaseWindow::LoadInNew() { loadEntry(TLoadSource::Menu, true); }

void TDatabaseWindow::loadEntry(TLoadSource source, bool newGame) {
  if (!needDatabase() || !list_.Valid(db_.DBCurPos) || !gameWindow_) return;
  TGameWindow& w = *gameWindow_;
  if (!newGame && !w.MayReplaceGame()) return;
  // The selected games from the menu, else the current game alone.
  std::vector<int32_t> entries{db_.DBCurPos};
  if (source == TLoadSource::Menu && list_.SelectedCount() > 0) {
    if (list_.SelectedCount() > kMaxLoadedGames) {
      services_.ShowInformation(kTextTooLargeQuantity + std::to_string(list_.SelectedCount()));
      return;
    }
    entries = list_.SelectedOrCurrent(db_.DBCurPos);
  }
  const TDBListRec& first = list_[entries.front()];
  TGame loaded;
  if (!ReadGame(db_, first.num, false, loaded)) {
    services_.ShowError(db_.LastError);
    return;
  }
  if (first.gotomove != -1) loaded.Header.ShowFrom = first.gotomove;
  loaded.Selected = first.selected;
  for (size_t i = 1; i < entries.size(); ++i) {
    TGame other;
    if (ReadGame(db_, list_[entries[i]].num, false, other)) appendAsVariations(loaded, other);
  }
  // No engine may read the game while it is replaced.
  w.StopEngine();
  if (newGame) w.GamesMenuNew();
  w.Game() = std::move(loaded);
  showLoaded(w.Game());
  view_.CloseWindow();
}

void TDatabaseWindow::showLoaded(TGame& game) {
  TGameWindow& w = *gameWindow_;
  const int32_t showFrom = game.Header.ShowFrom;
  w.GamesMenuChoose(w.CurGame);
  w.GoToMove(showFrom, true);
}

void TDatabaseWindow::Replace() {
  if (!needDatabase() || !gameWindow_) return;
  const int32_t n = CurrentGameNumber();
  if (n == 0) return;
  if (!services_.AskYesNo(Lang(144) + std::to_string(n) + Lang(145))) return;
  TGame& game = gameWindow_->Game();
  if (!WriteGame(game, n, db_, true)) {
    services_.ShowError(db_.LastError);
    return;
  }
  game.DBGameNo = n;
  game.DBName = db_.DBNameMain;
  game.Modified = false;
  gameWindow_->GameSaved();
  Refresh();
}

void TDatabaseWindow::SaveAsNew() {
  if (gameWindow_) saveAsNew(gameWindow_->Game());
}

bool TDatabaseWindow::saveAsNew(TGame& game) {
  if (!needDatabase()) return false;
  if (!view_.EditGameInformation(game)) return false;
  if (!WriteGame(game, 0, db_, true)) {
    services_.ShowError(db_.LastError);
    return false;
  }
  game.Modified = false;
  db_.DBSize = IndexRecordCount(db_);
  game.DBGameNo = db_.DBSize;
  game.DBName = db_.DBNameMain;
  Reset();
  if (gameWindow_) {
    gameWindow_->GameSaved();
    gameWindow_->BuildGamesMenu();
  }
  return true;
}

bool TDatabaseWindow::SaveGame(TGame& game) {
  if (!needDatabase()) return false;
  if (game.DBGameNo <= 0 || game.DBName != db_.DBNameMain) return saveAsNew(game);
  if (!WriteGame(game, game.DBGameNo, db_, true)) {
    services_.ShowError(db_.LastError);
    return false;
  }
  game.Modified = false;
  if (gameWindow_) gameWindow_->GameSaved();
  Refresh();
  return true;
}

void TDatabaseWindow::EditHeader() {
  if (!needDatabase()) return;
  const int32_t n = CurrentGameNumber();
  if (n == 0) return;
  TQuickGameHeader qh;
  if (!ReadHeader(n, qh, db_)) {
    services_.ShowError(db_.LastError);
    return;
  }
  TGame game;
  ClearGame(game, IsValidVariant(qh.Header.TypeOfGame) ? static_cast<TypeOfGame>(qh.Header.TypeOfGame) : TypeOfGame{kRussian});
  game.Header = qh.Header;
  game.WhiteName = qh.WhiteName;
  game.BlackName = qh.BlackName;
  game.AnnotatorName = qh.AnnotatorName;
  game.Tournament = qh.Tournament;
  game.Site = qh.Site;
  if (!view_.EditGameInformation(game)) return;
  qh.Header = game.Header;
  qh.WhiteName = game.WhiteName;
  qh.BlackName = game.BlackName;
  qh.AnnotatorName = game.AnnotatorName;
  qh.Tournament = game.Tournament;
  qh.Site = game.Site;
  if (!WriteHeader(n, qh, db_)) services_.ShowError(db_.LastError);
  Refresh();
}

void TDatabaseWindow::DeleteGames() {
  if (!needDatabase()) return;
  if (!ToggleDeletionMarks(db_, list_, db_.DBCurPos)) services_.ShowError(db_.LastError);
  Refresh();
}

// ---- Search and sort ------------------------------------------------------------------

bool TDatabaseWindow::Search(const dbsearch::TSearchInfo& criteria) {
  if (!needDatabase()) return true;
  dbsearch::TSearchInfo s = criteria;
  for (std::string* text : {&s.name[0], &s.name[1], &s.tourn, &s.site, &s.annot}) *text = dbsearch::LowerCaseName(*text);
  if (const std::string problem = dbsearch::CheckCriteria(s); !problem.empty()) {
    services_.ShowInformation(problem);
    return false;
  }
  Criteria = s;
  dbsearch::DeriveReversed(Criteria);
  const dbsearch::TSearchResult r = dbsearch::Search(db_, Criteria, list_, view_.Progress());
  if (!r.error.empty()) services_.ShowError(r.error);
  listOf_ = db_.DBNameIdx;
  db_.DBCurPos = 1;
  Panel.SetPosition(0);
  Resize(panelHeight_, textHeight_);
  view_.CurrentChanged();
  return true;
}

void TDatabaseWindow::SearchForDraws() {
  if (!needDatabase()) return;
  const dbsearch::TSearchResult r = dbsearch::SearchForDraws(db_, list_, view_.Progress(), Lang(243));
  if (!r.error.empty()) services_.ShowError(r.error);
  listOf_ = db_.DBNameIdx;
  db_.DBCurPos = 1;
  Panel.SetPosition(0);
  Resize(panelHeight_, textHeight_);
  view_.CurrentChanged();
}

void TDatabaseWindow::Sort(const std::vector<int>& keys, bool saveToDatabase) {
  if (!needDatabase()) return;
  const TSortResult r = SortGameList(db_, list_, keys);
  if (r.keyError) services_.ShowError(kTextSortOptionsError);
  if (!r.ok) services_.ShowError(r.error);
  if (r.ok && saveToDatabase && SaveToDatabaseAllowed()) {
    std::vector<int32_t> newNumbers;
    if (SaveListOrder(db_, list_, &newNumbers)) {
      renumberOpenGames(newNumbers);
    } else {
      services_.ShowError(db_.LastError);
    }
  }
  Refresh();
}

void TDatabaseWindow::renumberOpenGames(const std::vector<int32_t>& newNumbers) {
  if (!gameWindow_) return;
  for (TGame& g : gameWindow_->OpenGames) {
    if (g.DBName == db_.DBNameMain && g.DBGameNo > 0 && static_cast<size_t>(g.DBGameNo) < newNumbers.size()) {
      g.DBGameNo = newNumbers[static_cast<size_t>(g.DBGameNo)];
    }
  }
}

// ---- The main window's commands -------------------------------------------------------

void TDatabaseWindow::QuickSearch() {
  if (!needDatabase() || !gameWindow_) return;
  dbsearch::SetQuickSearch(Criteria, gameWindow_->Game());
  const dbsearch::TSearchResult r = dbsearch::Search(db_, Criteria, list_, view_.Progress());
  if (!r.error.empty()) services_.ShowError(r.error);
  listOf_ = db_.DBNameIdx;
  db_.DBCurPos = 1;
  Panel.SetPosition(0);
  Resize(panelHeight_, textHeight_);
  view_.CurrentChanged();
}

void TDatabaseWindow::moveCurrent(int32_t delta) {
  if (!needDatabase()) return;
  syncList();
  if (list_.Length() == 0) return;
  const int32_t length = list_.Length();
  db_.DBCurPos = (std::clamp(db_.DBCurPos, 1, length) - 1 + delta + length) % length + 1;
  loadEntry(TLoadSource::NextPrevious, false);
  Refresh();
}

void TDatabaseWindow::LoadNext() { moveCurrent(1); }

void TDatabaseWindow::LoadPrevious() { moveCurrent(-1); }

TGame* TDatabaseWindow::loadedGame() {
  if (!gameWindow_) return nullptr;
  TGame& game = gameWindow_->Game();
  // A game of another database names no game of this one.
  if (!db_.DBOpened || game.DBGameNo <= 0 || game.DBName != db_.DBNameMain) {
    services_.ShowInformation(Lang(275));
    return nullptr;
  }
  return &game;
}

void TDatabaseWindow::SelectLoaded() {
  TGame* game = loadedGame();
  if (!game) return;
  syncList();
  list_.ToggleSelected(db_.DBCurPos);
  if (list_.Valid(db_.DBCurPos)) game->Selected = list_[db_.DBCurPos].selected;
  gameWindow_->RequestTree(TGameWindow::kTreeHeader);
  view_.SetCaption(Caption());
  view_.RepaintList();
}

void TDatabaseWindow::ReplaceLoaded() {
  TGame* game = loadedGame();
  if (!game) return;
  if (!services_.AskYesNo(Lang(144) + std::to_string(game->DBGameNo) + Lang(145))) return;
  SaveGame(*game);
}

void TDatabaseWindow::DeleteLoaded() {
  TGame* game = loadedGame();
  if (!game) return;
  uint8_t flags = 0;
  if (!FlipDeletionMark(db_, game->DBGameNo, flags)) {
    services_.ShowError(db_.LastError);
    return;
  }
  game->Header.Flags = flags;
  gameWindow_->RequestTree(TGameWindow::kTreeHeader);
  Refresh();
}

}  // namespace veltra
