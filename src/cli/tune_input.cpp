// Training positions for `tune` and `label` (cli/tune_input.h).
#include "cli/tune_input.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "cli/cli.h"
#include "database/db_access.h"
#include "game/pdn_file.h"

namespace veltra::cli {
namespace {

// Positions files larger than this are refused.
constexpr uintmax_t kMaxPositionsFile = 1u << 30;

}  // namespace

// The quiet positions of the games of a PDN file or a database.
void readGames(const std::string& path, TypeOfGame t, int skipPlies, uint32_t& gameNumber,
               std::vector<TTunePosition>& out) {
  size_t games = 0;
  const size_t before = out.size();
  if (DatabaseExists(path)) {
    TVeltraDB db;
    if (!OpenDatabase(path, db, false)) throw UsageError("cannot open database " + path);
    const int32_t count = IndexRecordCount(db);
    for (int32_t n = 1; n <= count; ++n) {
      TGame game;
      if (!ReadGame(db, n, false, game) || game.Header.TypeOfGame != t) continue;
      AddGamePositions(game, t, ++gameNumber, skipPlies, out);
      ++games;
    }
    CloseDatabase(db);
  } else {
    requireInputFile(path, "games file");
    TPdnFileReader reader;
    std::string error;
    if (!reader.Open(path, &error)) throw UsageError(error);
    for (TGame game; ReadNextPdnGame(reader, game, t);) {
      if (game.Header.TypeOfGame != t) continue;
      AddGamePositions(game, t, ++gameNumber, skipPlies, out);
      ++games;
    }
  }
  std::printf("%s: %zu games, %zu positions\n", path.c_str(), games, out.size() - before);
}

void readPositions(const std::string& path, TypeOfGame t, uint32_t& gameNumber, std::vector<TTunePosition>& out) {
  requireInputFile(path, "positions file");
  std::error_code ec;
  if (std::filesystem::file_size(path, ec) > kMaxPositionsFile) throw UsageError("positions file too large: " + path);
  std::ifstream in(path, std::ios::binary);
  const size_t before = out.size();
  // Game numbers are kept apart from those of other files.
  const uint32_t offset = gameNumber;
  long lineNo = 0;
  for (std::string line; std::getline(in, line);) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    TTunePosition p;
    std::string error;
    if (!ParseTunePositionLine(line, t, p, &error))
      throw UsageError(path + " line " + std::to_string(lineNo) + ": " + error);
    p.game += offset;
    gameNumber = std::max(gameNumber, p.game);
    out.push_back(p);
  }
  const size_t scored = static_cast<size_t>(
      std::count_if(out.begin() + static_cast<std::ptrdiff_t>(before), out.end(), [](const TTunePosition& p) { return p.scored; }));
  std::printf("%s: %zu positions, %zu with a score\n", path.c_str(), out.size() - before, scored);
}

}  // namespace veltra::cli
