#include "database/db_transfer.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "game/pdn_file.h"
#include "game/pdn_writer.h"
#include "game/work_file.h"

namespace veltra {

namespace {

bool copyInto(const std::string& from, std::FILE* out) {
  std::FILE* in = std::fopen(from.c_str(), "rb");
  if (!in) return errno == ENOENT;
  char buf[1 << 16];
  size_t n;
  bool ok = true;
  while (ok && (n = std::fread(buf, 1, sizeof buf, in)) > 0) ok = std::fwrite(buf, 1, n, out) == n;
  ok = ok && !std::ferror(in);
  std::fclose(in);
  return ok;
}

}  // namespace

TImportResult ImportPdnFile(const std::string& pdnPath, TVeltraDB& db, TypeOfGame variant,
                            const TImportProgressFn& progress) {
  TImportResult result;
  TPdnFileReader reader;
  // 1. The file, read line by line by the reader.
  if (!reader.Open(pdnPath, &result.error, DBSettings.CodePage)) return result;
  TGame game;
  TPdnReadResult read;
  // 2. Game by game until the end of the file or a cancel.
  while (ReadNextPdnGame(reader, game, variant, &read)) {
    if (read.error) ++result.unreadable;
    // d. Appended without saving the names each time.
    if (!WriteGame(game, 0, db, false)) {
      result.error = db.LastError;
      SaveDBNames(db);
      return result;
    }
    ++result.games;
    // e. Progress every 100th game.
    if (progress && result.games % 100 == 0 &&
        !progress({reader.BytesRead(), reader.FileSize(), result.games})) {
      result.cancelled = true;
      break;
    }
  }
  db.DBSize = IndexRecordCount(db);
  // 3. The names.
  result.ok = SaveDBNames(db);
  if (!result.ok) result.error = db.LastError;
  if (progress) progress({reader.BytesRead(), reader.FileSize(), result.games});
  return result;
}

TImportResult ImportPdnAsDatabase(const std::string& pdnPath, TypeOfGame variant, std::string& dbPath,
                                  const TImportProgressFn& progress) {
  dbPath = DatabaseBaseName(pdnPath) + ".vmd";
  TVeltraDB db;
  if (!CreateDatabase(dbPath, db)) {
    TImportResult failed;
    failed.error = db.LastError;
    return failed;
  }
  TImportResult result = ImportPdnFile(pdnPath, db, variant, progress);
  if (!CloseDatabase(db) && result.ok) {
    result.ok = false;
    result.error = db.LastError;
  }
  return result;
}

std::string PdnExportPath(const std::string& chosen) {
  std::filesystem::path path(chosen);
  std::string ext = path.extension().string();
  for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (ext != ".pdn") path.replace_extension(".pdn");
  return path.string();
}

bool ExportPdnGames(TVeltraDB& db, const std::vector<int32_t>& numbers, const std::string& chosenPath,
                    std::string& error, const TImportProgressFn& progress, const TPdnTextConvert& convert) {
  const std::string pdnPath = PdnExportPath(chosenPath);
  const std::string temp = pdnPath + ".tmp";
  std::FILE* out = CreateWorkStream(temp);
  if (!out) {
    error = "cannot write " + pdnPath + ": " + std::strerror(errno);
    return false;
  }
  bool ok = copyInto(pdnPath, out);
  if (!ok) error = "cannot read " + pdnPath;
  TGame game;
  std::string text;
  int64_t done = 0;
  for (int32_t n : numbers) {
    if (!ok) break;
    if (!ReadGame(db, n, false, game)) {
      error = db.LastError;
      ok = false;
      break;
    }
    text.clear();
    WritePdnGame(game, text);
    if (convert) text = convert(text);
    ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    if (!ok) error = "cannot write " + pdnPath + ": " + std::strerror(errno);
    ++done;
    if (progress && done % 100 == 0) progress({0, 0, done});
  }
  ok = std::fflush(out) == 0 && ::fsync(::fileno(out)) == 0 && ok;
  ok = std::fclose(out) == 0 && ok;
  if (ok && std::rename(temp.c_str(), pdnPath.c_str()) != 0) {
    error = "cannot write " + pdnPath + ": " + std::strerror(errno);
    ok = false;
  }
  if (!ok) {
    if (error.empty()) error = "cannot write " + pdnPath;
    std::remove(temp.c_str());
  }
  return ok;
}

}  // namespace veltra
