// PDN import into a database and PDN export of its games.
//
// The import reads a PDN file game by game (streaming, so memory stays
// bounded whatever the file's size) and appends every game to an open
// database; a game whose moves cannot be read is stored with its deletion
// mark. The export writes chosen games with the PDN writer, appending them
// to the file when it exists; the file is written beside its final name and
// renamed, so a failed export leaves the old file as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "database/db_access.h"

namespace veltra {

struct TImportProgress {
  uint64_t bytesRead = 0;
  uint64_t fileSize = 0;
  int64_t games = 0;
};
// Called every 100th game; returns false to cancel the import.
using TImportProgressFn = std::function<bool(const TImportProgress&)>;

struct TImportResult {
  bool ok = false;          // the file was read to its end (or cancelled) and every game stored
  bool cancelled = false;
  int64_t games = 0;        // games stored
  int64_t unreadable = 0;   // of them, stored with the deletion mark
  std::string error;
};

// Appends every game of the PDN file to the open database `db`; `variant`
// is the variant of games without a GameType tag. The names are saved at
// the end. Games stored before a failure stay stored.
TImportResult ImportPdnFile(const std::string& pdnPath, TVeltraDB& db, TypeOfGame variant,
                            const TImportProgressFn& progress = nullptr);

// "Import PDN": a new database B.vmd beside the PDN file (B is its path
// without the extension), replacing a database of that name, filled with the
// file's games and closed. The database's index-file path is `dbPath`.
TImportResult ImportPdnAsDatabase(const std::string& pdnPath, TypeOfGame variant, std::string& dbPath,
                                  const TImportProgressFn& progress = nullptr);

// The file a PDN export writes for the chosen name: its extension replaced
// by ".pdn" ("games" and "games.txt" give "games.pdn"); an extension that is
// ".pdn" in any case is kept, so "Games.PDN" is appended to as it is.
std::string PdnExportPath(const std::string& chosen);

// Writes the games with these numbers to the PDN file PdnExportPath(pdnPath),
// after its present content when it exists. False with `error` when a game
// cannot be read or the file cannot be written; the old file is then untouched.
// `convert`, when given, turns the PDN text of each game (8-bit text as
// stored) into the encoding the file is written in.
using TPdnTextConvert = std::function<std::string(const std::string&)>;
bool ExportPdnGames(TVeltraDB& db, const std::vector<int32_t>& numbers, const std::string& pdnPath,
                    std::string& error, const TImportProgressFn& progress = nullptr,
                    const TPdnTextConvert& convert = nullptr);

}  // namespace veltra
