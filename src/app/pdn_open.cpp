// Game / "Open PDN": a PDN file's games listed, one loaded into the window.
#include "app/pdn_open.h"

#include "app/game_window.h"
#include "app/settings.h"
#include "database/db_list.h"
#include "database/pdn_survey.h"
#include "game/game_header.h"

namespace veltra {

bool ReadPdnForList(const std::string& path, TypeOfGame current, TPdnOpenFile& out, std::string& error,
                    const TPdnOpenProgress& progress) {
  const TPdnImportCheck check = CheckPdnImport(path, current);
  if (!check.error.empty()) {
    error = check.error;
    return false;
  }
  if (check.notPdn) {
    error = path + " is not a PDN file: no tag line and no readable move.";
    return false;
  }
  out = TPdnOpenFile();
  out.Path = path;
  out.Variant = check.guess ? check.guess->variant : current;
  TPdnFileReader reader;
  if (!OpenPdnForSurvey(reader, path, error)) return false;
  TGame game;
  TPdnReadResult result;
  TPdnGameText text;
  while (ReadNextPdnGame(reader, game, out.Variant, &result, &text)) {
    if (out.Entries.size() == kMaxOpenPdnGames) {
      out.Capped = true;
      break;
    }
    TPdnListEntry e;
    e.White = game.WhiteName;
    e.Black = game.BlackName;
    e.Event = game.Tournament;
    e.Date = DateText(game.Header.Date);
    e.Result = std::string(ResultText(game.Header.Result, Settings.ResType));
    e.Moves = (MainLineLength(game) + 1) / 2;
    e.Readable = !result.error;
    out.Entries.push_back(std::move(e));
    out.Texts.push_back(std::move(text));
    text = TPdnGameText();
    if (progress && !progress(reader.BytesRead(), reader.FileSize())) break;
  }
  return true;
}

bool LoadPdnGame(TGameWindow& w, const TPdnOpenFile& file, size_t index) {
  if (index >= file.Texts.size() || w.SetupMode) return false;
  if (!w.MayReplaceGame()) return false;
  TGame loaded;
  const TPdnGameText& text = file.Texts[index];
  ReadPdnGame(text.tagLines, text.moveText, loaded, file.Variant);
  loaded.Modified = false;
  loaded.DBGameNo = 0;
  loaded.DBName.clear();
  // No engine may read the game while it is replaced.
  w.StopEngine();
  w.Game() = std::move(loaded);
  const int32_t showFrom = w.Game().Header.ShowFrom;
  w.GamesMenuChoose(w.CurGame);
  w.GoToMove(showFrom, true);
  return true;
}

std::string FileFromArgs(const std::vector<std::string>& args) {
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--home" || a == "--screenshots" || a == "--export-tour") {
      ++i;
      continue;
    }
    if (a.empty() || a[0] == '-') continue;
    return a;
  }
  return std::string();
}

}  // namespace veltra
