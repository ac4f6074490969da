// The large database of the database benchmarks: VELTRA_BENCH_DB, or one of
// 1,000,000 games generated on first use in the temporary folder (a few
// minutes; kept for later runs): the games of the public PDN collections,
// each stored many times under players, events, sites, dates, rounds and
// results drawn from those of the collections.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "database/db_access.h"
#include "database/db_transfer.h"

namespace veltra::bench {

namespace fs = std::filesystem;

inline const fs::path kPublicPdn = fs::path(__FILE__).parent_path().parent_path() / "../shared/data/pdn";

// The readable games of the public collections.
inline std::vector<TGame> gamePool() {
  struct Source {
    const char* file;
    TypeOfGame variant;
  };
  const Source sources[] = {{"english/tinsley.pdn", kEnglish},
                            {"russian/ussr1947.pdn", kRussian},
                            {"russian/mrcd2006.pdn", kRussian},
                            {"international/wiersma.pdn", kInternational},
                            {"international/DUTCH96H.pdn", kInternational},
                            {"italian/Campionato Assoluto 2005.pdn", kItalian},
                            {"brazilian/pydraughts_random_brazilian.pdn", kBrazilian}};
  const fs::path temp = fs::temp_directory_path() / ("veltra-pool-" + std::to_string(::getpid()));
  fs::create_directories(temp);
  std::vector<TGame> pool;
  for (const Source& s : sources) {
    const fs::path pdn = kPublicPdn / s.file;
    if (!fs::exists(pdn)) continue;
    TVeltraDB db;
    if (!CreateDatabase((temp / "pool.vmd").string(), db)) continue;
    ImportPdnFile(pdn.string(), db, s.variant);
    db.DBSize = IndexRecordCount(db);
    for (int32_t n = 1; n <= db.DBSize; ++n) {
      TGame g;
      if (ReadGame(db, n, true, g) && !(g.Header.Flags & kHdrDeleted) && g.Header.LastMove > 0) pool.push_back(g);
    }
    CloseDatabase(db);
  }
  fs::remove_all(temp);
  return pool;
}

// A database of `games` games re-combined from the pool.
inline bool generate(const std::string& path, int32_t games) {
  const std::vector<TGame> pool = gamePool();
  if (pool.empty()) {
    std::fprintf(stderr, "no public PDN games under %s\n", kPublicPdn.c_str());
    return false;
  }
  std::vector<std::string> players, events, sites;
  for (const TGame& g : pool) {
    players.push_back(g.WhiteName);
    players.push_back(g.BlackName);
    events.push_back(g.Tournament);
    sites.push_back(g.Site);
  }
  TVeltraDB db;
  if (!CreateDatabase(path, db)) return false;
  std::mt19937 rng(20240601);
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  for (int32_t i = 0; i < games; ++i) {
    TGame g = pool[pick(pool.size())];
    // Some 20,000 players, 5,000 events and 1,000 sites.
    g.WhiteName = players[pick(players.size())] + " " + std::to_string(pick(40));
    g.BlackName = players[pick(players.size())] + " " + std::to_string(pick(40));
    g.Tournament = events[pick(events.size())] + " " + std::to_string(1950 + pick(70));
    g.Site = sites[pick(sites.size())] + " " + std::to_string(pick(10));
    g.Header.Date = TDateRec{static_cast<uint8_t>(pick(29)), static_cast<uint8_t>(pick(13)),
                             static_cast<uint16_t>(1950 + pick(70))};
    g.Header.Round = static_cast<int32_t>(pick(12));
    g.Header.Result = static_cast<uint8_t>(pick(4));
    if (!WriteGame(g, 0, db, false)) {
      std::fprintf(stderr, "%s\n", db.LastError.c_str());
      return false;
    }
    if ((i + 1) % 100000 == 0) std::fprintf(stderr, "%d games\n", i + 1);
  }
  return CloseDatabase(db);
}

inline std::string benchDatabase() {
  if (const char* own = std::getenv("VELTRA_BENCH_DB")) return own;
  const fs::path path = fs::temp_directory_path() / "veltra-bench-big" / "big.vmd";
  if (!DatabaseExists(path.string())) {
    fs::create_directories(path.parent_path());
    std::fprintf(stderr, "generating %s\n", path.c_str());
    if (!generate(path.string(), 1000000)) std::exit(1);
  }
  return path.string();
}

}  // namespace veltra::bench
