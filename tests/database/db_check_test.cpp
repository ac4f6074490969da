// The move check of "Check database" against a plain replay that lists every
// position's moves with the mailbox generator and compares origin and
// landing squares: the same answer on the games of the public collections
// and on damaged copies of them (squares changed, captures made quiet, wrong
// parents), for variants the bitboard generator serves and for some it does
// not.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "database/db_maint.h"
#include "database/db_transfer.h"
#include "db_test_util.h"
#include "rules/movegen.h"

namespace veltra {
namespace {

namespace fs = std::filesystem;

// The replay the check must agree with: depth-first over the tree, each
// move's squares on the board and among the listed moves' paths.
bool plainReplay(const TGame& g, int32_t node, const TBoard& board, TDColor side, int32_t& reached) {
  const TypeOfGame t = g.Header.TypeOfGame;
  const int32_t last = std::min<int32_t>(g.Header.LastMove, static_cast<int32_t>(g.Moves.size()) - 1);
  TMoveList list;
  int count = 0;
  GenerateMoves(board, side, list, t, count);
  for (int32_t i = 1; i <= last; ++i) {
    const TMove& m = g.Moves[static_cast<size_t>(i)];
    if (m.free || m.parent != node) continue;
    if (!ValidMove(m, t) || ++reached > last) return false;
    bool legal = false;
    for (int k = 0; k < count && !legal; ++k) {
      const TMove& l = list[static_cast<size_t>(k)];
      legal = l.lt == m.lt && l.mv[0] == m.mv[0];
      for (int j = 1; legal && j <= std::max<int>(l.lt, 1); ++j) {
        const size_t at = l.lt == 0 ? 1 : static_cast<size_t>(2 * j);
        legal = l.mv[at] == m.mv[at];
      }
    }
    if (!legal) return false;
    TBoard next = board;
    MakeMove(m, next, t);
    if (!plainReplay(g, i, next, Opponent(side), reached)) return false;
  }
  return true;
}

bool plainCheck(const TGame& g) {
  const int32_t last = std::min<int32_t>(g.Header.LastMove, static_cast<int32_t>(g.Moves.size()) - 1);
  int32_t inUse = 0;
  for (int32_t i = 1; i <= last; ++i) {
    const TMove& m = g.Moves[static_cast<size_t>(i)];
    if (m.free) continue;
    if (m.parent < 0 || m.parent > last || m.parent == i) return false;
    ++inUse;
  }
  int32_t reached = 0;
  return plainReplay(g, 0, GameStartBoard(g), static_cast<TDColor>(g.Header.FirstMove & 1), reached) &&
         reached == inUse;
}

std::vector<TGame> gamesOf(const fs::path& file, TypeOfGame variant, size_t most) {
  dbtest::TempDir dir;
  TVeltraDB db;
  std::vector<TGame> games;
  if (!CreateDatabase(dir.path("g.vmd"), db)) return games;
  ImportPdnFile(file.string(), db, variant);
  const int32_t size = IndexRecordCount(db);
  for (int32_t n = 1; n <= size && games.size() < most; ++n) {
    TGame g;
    if (ReadGame(db, n, false, g) && g.Header.LastMove > 0) games.push_back(g);
  }
  CloseDatabase(db);
  return games;
}

TEST(CheckMoves, AgreesWithThePlainReplayOnRealAndDamagedGames) {
  const fs::path pdn = VELTRA_PUBLIC_PDN;
  if (!fs::exists(pdn)) GTEST_SKIP() << "no public PDN files";
  struct Source {
    const char* file;
    TypeOfGame variant;
  };
  const Source sources[] = {{"russian/ussr1947.pdn", kRussian},
                            {"russian/mrcd2006.pdn", kCzech},
                            {"english/tinsley.pdn", kEnglish},
                            {"english/Tricks traps and shots.pdn", kEnglish},
                            {"international/DUTCH96H.pdn", kInternational},
                            {"international/wiersma.pdn", kInternational},
                            {"italian/Campionato Assoluto 2005.pdn", kItalian},
                            {"brazilian/pydraughts_random_brazilian.pdn", kBrazilian},
                            {"frisian/pydraughts_random_frisian/00.pdn", kFrisian}};
  std::mt19937 rng(16);
  for (const Source& s : sources) {
    SCOPED_TRACE(s.file);
    const std::vector<TGame> games = gamesOf(pdn / s.file, s.variant, 60);
    ASSERT_FALSE(games.empty());
    int sound = 0, damaged = 0, found = 0;
    for (const TGame& original : games) {
      EXPECT_EQ(GameMovesValid(original), plainCheck(original));
      sound += GameMovesValid(original);
      const int32_t last = original.Header.LastMove;
      const int squares = Rules(s.variant).SquareCount;
      for (int kind = 0; kind < 6; ++kind) {
        TGame g = original;
        TMove& m = g.Moves[static_cast<size_t>(1 + rng() % static_cast<unsigned>(last))];
        switch (kind) {
          case 0: m.mv[0] = static_cast<uint8_t>(1 + rng() % static_cast<unsigned>(squares)); break;
          case 1: m.mv[m.lt == 0 ? 1 : 2 * m.lt] = static_cast<uint8_t>(1 + rng() % static_cast<unsigned>(squares)); break;
          case 2:  // a capture made quiet, or a quiet move made a capture over a square
            if (m.lt == 0) {
              m.lt = 1;
              m.mv[2] = m.mv[1];
              m.mv[1] = static_cast<uint8_t>(1 + rng() % static_cast<unsigned>(squares));
            } else {
              m.lt = 0;
            }
            break;
          case 3: if (m.lt > 0) m.mv[1] = m.mv[0]; break;                 // a wrong taken square only
          case 4: m.parent = static_cast<int32_t>(rng() % static_cast<unsigned>(last + 1)); break;
          case 5: m.mv[0] = static_cast<uint8_t>(squares + 1); break;     // off the board
        }
        const bool fast = GameMovesValid(g);
        EXPECT_EQ(fast, plainCheck(g)) << "game " << original.WhiteName << " - " << original.BlackName << ", kind "
                                       << kind;
        ++damaged;
        found += !fast;
      }
    }
    // Most games are sound, and most damage is found.
    EXPECT_GT(sound * 2, static_cast<int>(games.size()));
    EXPECT_GT(found * 2, damaged);
  }
}

}  // namespace
}  // namespace veltra
