#include "database/db_convert.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "game/work_file.h"

namespace veltra {

namespace {

bool copyFile(const std::string& from, const std::string& to) {
  const std::string temp = to + ".tmp";
  std::FILE* in = std::fopen(from.c_str(), "rb");
  if (!in) return false;
  std::FILE* out = CreateWorkStream(temp);
  bool ok = out != nullptr;
  char buf[1 << 16];
  size_t n;
  while (ok && (n = std::fread(buf, 1, sizeof buf, in)) > 0) ok = std::fwrite(buf, 1, n, out) == n;
  ok = ok && !std::ferror(in);
  std::fclose(in);
  if (out) ok = std::fclose(out) == 0 && ok;
  // Never replaces an existing file: link the copy in, then drop the temp.
  ok = ok && ::link(temp.c_str(), to.c_str()) == 0;
  ::unlink(temp.c_str());
  return ok;
}

// Keeps `path` also as path + ".old". An existing ".old" file is kept and
// fails the step, unless it is this very file (an earlier, interrupted run).
bool keepAsOld(const std::string& path) {
  const std::string old = path + ".old";
  if (::link(path.c_str(), old.c_str()) == 0) return true;
  if (errno == EEXIST) {
    struct stat a {}, b {};
    return ::stat(path.c_str(), &a) == 0 && ::stat(old.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
  }
  return copyFile(path, old);
}

bool copyGames(TVeltraDB& from, TVeltraDB& to) {
  TGame game;
  for (int32_t n = 1; n <= from.DBSize; ++n) {
    ReadGame(from, n, false, game);  // an unreadable game is copied empty, keeping the numbers
    if (!WriteGame(game, 0, to, false)) {
      from.LastError = to.LastError;
      return false;
    }
  }
  return true;
}

}  // namespace

bool ConvertLegacyDatabase(TVeltraDB& db) {
  const std::string base = DatabaseBaseName(db.DBNameIdx);
  const std::string fresh = base + "_new";
  auto target = std::make_unique<TVeltraDB>();
  // 1.-3. The games into a new database.
  bool ok = CreateDatabase(fresh + ".vmd", *target);
  if (!ok) db.LastError = target->LastError;
  ok = ok && copyGames(db, *target);
  CloseDatabase(db);
  ok = CloseDatabase(*target) && ok;
  // 4. Old files kept, new files under the old names, moves file last.
  for (const char* ext : {".vmd", ".vmn", ".vmm"}) ok = ok && keepAsOld(base + ext);
  for (const char* ext : {".vmd", ".vmn", ".vmm"}) {
    ok = ok && std::rename((fresh + ext).c_str(), (base + ext).c_str()) == 0;
  }
  // 5. The converted database.
  const std::string error = db.LastError;
  if (ok && OpenDatabase(base + ".vmd", db, true)) return true;
  CloseDatabase(db);
  db.LastError = std::string(kTextErrorConverting) + (error.empty() ? "" : " " + error);
  if (DBSettings.ShowMessage) DBSettings.ShowMessage(kTextErrorConverting);
  return false;
}

}  // namespace veltra
