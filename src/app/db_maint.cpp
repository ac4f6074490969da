#include "app/db_maint.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "app/game_window.h"
#include "app/language.h"
#include "app/settings.h"
#include "database/book_build.h"

namespace veltra {

TDBMaintenance::TDBMaintenance(TDatabaseWindow& window, TDatabaseWindowView& view, TUiServices& services,
                               TDBMaintLog& log)
    : window_(window), view_(view), services_(services), log_(log) {}

bool TDBMaintenance::Ready() {
  if (window_.Db().DBOpened) return true;
  services_.ShowInformation(Lang(87));
  return false;
}

std::vector<int32_t> TDBMaintenance::selectedOrCurrent() const {
  return SelectedGameNumbers(window_.List(), window_.Db().DBCurPos);
}

void TDBMaintenance::showErrors(const std::vector<std::string>& errors) {
  if (errors.empty()) return;
  // One message for all of them: the first few lines and how many more.
  std::string text;
  for (size_t i = 0; i < errors.size() && i < 10; ++i) text += (i ? "\r" : "") + errors[i];
  if (errors.size() > 10) text += "\r... (" + std::to_string(errors.size() - 10) + " more)";
  services_.ShowError(text);
}

// ---- Maintenance -----------------------------------------------------------------------

void TDBMaintenance::Copy(const std::string& targetPath) {
  if (!Ready()) return;
  const std::vector<int32_t> numbers = selectedOrCurrent();
  if (numbers.empty()) return;
  TVeltraDB target;
  if (!OpenOrCreateDatabase(targetPath, target, [this](const std::string& q) { return services_.AskYesNo(q); })) {
    return;
  }
  const TTransferResult r = CopyGames(window_.Db(), numbers, target, view_.Progress());
  std::vector<std::string> errors = r.errors;
  if (!CloseDatabase(target)) errors.push_back(target.LastError);
  showErrors(errors);
}

void TDBMaintenance::Merge(const std::vector<std::string>& files, TypeOfGame variant) {
  if (!Ready()) return;
  const TTransferResult r = MergeDatabases(window_.Db(), files, variant, view_.Progress());
  showErrors(r.errors);
  window_.Reset();
}

void TDBMaintenance::Check() {
  if (!Ready()) return;
  window_.Reset();
  const TCheckResult r = CheckDatabase(window_.Db(), view_.Progress(), [this](const std::string& line) { log_.AddLine(line); });
  if (!r.error.empty()) services_.ShowError(r.error);
  log_.AddLine(r.Summary());
  window_.Reset();
}

void TDBMaintenance::RepairHeaders() {
  if (!Ready()) return;
  std::vector<std::string> messages;
  if (!RepairDatabaseHeaders(window_.Db(), messages)) {
    services_.ShowError(window_.Db().LastError);
  } else {
    for (const std::string& m : messages) services_.ShowInformation(m);
  }
  window_.Reset();
}

void TDBMaintenance::CleanUpQuick() {
  if (!Ready()) return;
  if (!QuickCleanUp(window_.Db())) services_.ShowError(window_.Db().LastError);
  window_.Reset();
}

void TDBMaintenance::CleanUpFull() {
  if (!Ready()) return;
  const TCleanUpResult r = FullCleanUp(window_.Db(), view_.Progress());
  if (!r.ok && !r.cancelled) services_.ShowError(r.error);
  window_.Reset();
}

void TDBMaintenance::DeletePhysically() {
  if (!Ready() || window_.List().SelectedCount() == 0) return;
  if (!DeleteGamesPhysically(window_.Db(), window_.List())) services_.ShowError(window_.Db().LastError);
  window_.Reset();
}

std::string TDBMaintenance::BackupProposal(const std::tm& now) const {
  return BackupFileName(window_.Db().DBNameMain, now);
}

void TDBMaintenance::Backup(const std::string& zipPath) {
  if (!Ready()) return;
  std::string error;
  if (!BackupDatabase(window_.Db(), zipPath, view_.Progress(), error)) services_.ShowError(error);
  window_.Refresh();
}

// ---- Batch editing ----------------------------------------------------------------------

void TDBMaintenance::ApplyTables(const std::vector<std::pair<std::string, std::string>>& rows) {
  if (!Ready()) return;
  if (!EditPlayerTable(window_.Db(), rows)) services_.ShowError(window_.Db().LastError);
  window_.Reset();
}

bool TDBMaintenance::Transliterate() {
  if (!Ready() || !services_.AskYesNo(kTextTransliterateQuestion)) return false;
  const bool ok = TransliterateNames(window_.Db());
  if (!ok) services_.ShowError(window_.Db().LastError);
  window_.Refresh();
  return ok;
}

void TDBMaintenance::RemoveComments() {
  if (!Ready() || window_.List().SelectedCount() == 0) return;
  const TBatchResult r = EditGames(window_.Db(), selectedOrCurrent(), TGameEdit::RemoveComments, view_.Progress());
  if (!r.ok) {
    services_.ShowError(r.error);
  } else if (!r.cancelled) {
    services_.ShowInformation(kTextOk);
  }
  window_.Refresh();
}

void TDBMaintenance::RemoveVariations() {
  if (!Ready() || window_.List().SelectedCount() == 0) return;
  const TBatchResult r = EditGames(window_.Db(), selectedOrCurrent(), TGameEdit::RemoveVariations, view_.Progress());
  if (!r.ok) {
    services_.ShowError(r.error);
  } else if (!r.cancelled) {
    services_.ShowInformation(kTextOk);
  }
  window_.Refresh();
}

bool TDBMaintenance::CanNumberGames() {
  if (!Ready()) return false;
  if (window_.List().SelectedCount() > 0) return true;
  services_.ShowInformation(kTextNoGamesSelected);
  return false;
}

void TDBMaintenance::NumberGames(int32_t start, TNumberField field) {
  if (!CanNumberGames()) return;
  const TBatchResult r = veltra::NumberGames(window_.Db(), selectedOrCurrent(), field, start, view_.Progress());
  if (!r.ok) services_.ShowError(r.error);
  window_.Refresh();
}

void TDBMaintenance::SetHeaders(const THeadersSet& set) {
  if (!Ready()) return;
  const TGameList& list = window_.List();
  std::vector<int32_t> entries;
  for (int32_t e = 1; e <= list.Length(); ++e) {
    if (list[e].selected) entries.push_back(e);
  }
  const TBatchResult r = veltra::SetHeaders(window_.Db(), list, entries, set, view_.Progress());
  if (!r.ok) services_.ShowError(r.error);
  window_.Refresh();
}

void TDBMaintenance::MatchGames(const TMatchParams& params) {
  if (!Ready()) return;
  const TMatchResult r = veltra::MatchGames(window_.Db(), params, window_.List(), view_.Progress());
  if (!r.ok) services_.ShowError(r.error);
  if (r.cancelled && r.groups == 0 && window_.List().Length() == window_.Db().DBSize) {
    window_.Refresh();  // stopped while loading: the list is as it was
    return;
  }
  window_.ShowNewList();
}

std::vector<TTournList> TDBMaintenance::CountTournaments() {
  std::vector<TTournList> all;
  if (!Ready()) return all;
  if (!veltra::CountTournaments(window_.Db(), window_.List(), all)) services_.ShowError(window_.Db().LastError);
  return all;
}

void TDBMaintenance::Append() {
  TGameWindow* w = window_.GameWindow();
  if (!Ready() || !w) return;
  const TGameList& list = window_.List();
  const std::vector<int32_t> entries = list.SelectedOrCurrent(window_.Db().DBCurPos);
  if (entries.empty()) return;
  w->StopEngine();
  TGame& target = w->Game();
  for (int32_t e : entries) {
    TGame other;
    if (!ReadGame(window_.Db(), list[e].num, false, other)) {
      services_.ShowError(window_.Db().LastError);
      continue;
    }
    other.Header.ShowFrom = list[e].gotomove == -1 ? 0 : list[e].gotomove;
    if (!AppendGame(target, other, Settings.ResType)) services_.ShowInformation(kTextCannotAdd);
  }
  w->RequestTree(TGameWindow::kTreeBuild | TGameWindow::kTreeShow | TGameWindow::kTreeHeader);
  w->GoToMove(target.CurMovPos, true);
}

void TDBMaintenance::BuildTree(const std::string& bookPath, const TBuildTreeOptions& options) {
  if (!Ready()) return;
  std::filesystem::path path(bookPath);
  std::string ext = path.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext != ".cbk") path.replace_extension(".cbk");
  const std::vector<int32_t> games =
      window_.List().SelectedCount() > 0 ? selectedOrCurrent() : std::vector<int32_t>{};
  TProgress& progress = view_.Progress();
  progress.Open(Lang(118), kTextBookCounting, games.empty() ? window_.Db().DBSize : static_cast<int64_t>(games.size()));
  std::string stage = kTextBookCounting;
  const TBookBuildResult r = BuildBook(
      window_.Db(), path.string(), std::clamp(options.MaxMoves, 1, 255), std::max(0, options.MinPieces),
      options.Clear, games,
      [&](const std::string& text, int64_t done, int64_t) {
        if (text != stage) progress.SetText(stage = text);
        progress.Update(done);
      },
      GameSettings.CurrentVariant);
  progress.Close();
  if (!r.ok) {
    services_.ShowError(PathText(r.error));
    return;
  }
  std::string text = PathText(path.string()) + ": " + std::to_string(r.records) + " positions from " +
                     std::to_string(r.games) + " games";
  const int64_t skipped = r.unreadable + r.deleted + r.otherVariant;
  if (skipped > 0) {
    text += " (" + std::to_string(skipped) + " skipped: " + std::to_string(r.unreadable) + " unreadable, " +
            std::to_string(r.deleted) + " deleted, " + std::to_string(r.otherVariant) + " of other variants)";
  }
  if (!r.warning.empty()) text += ". " + r.warning;
  services_.ShowInformation(text + ".");
}

}  // namespace veltra
