// Searching the main database: header criteria, the position walk, the
// combination filter and the search for drawn games.
//
// A search fills the game list with the games that pass every criterion, in
// game-number order. The header criteria read the 88-byte index records
// alone (read in large blocks, with the name filters decided once per table
// entry). The position criterion replays each remaining game's whole move
// tree depth first and compares every position with a pattern board, plain
// and colour-reversed, under material limits; a subtree in which no position
// can match any more (a side has fewer men or pieces than the pattern needs;
// neither can grow) is not replayed. Games are replayed on two threads when
// the machine has them; hits are listed in game order all the same.
//
// The criteria record is `dbsearch::TSearchInfo` (the engine's search
// information owns the plain name).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "database/db_access.h"
#include "database/db_list.h"
#include "database/db_progress.h"

namespace veltra::dbsearch {

// Board choices of the search dialog and the squares each compares.
enum TBoardChoice : int { kBoard64 = 0, kBoard100, kBoard64It, kBoard64En, kBoard80, kBoard144 };
constexpr int kBoardChoices = 6;
int BoardChoiceSquares(int choice);
// The variant whose start position "Start" puts on the board of a choice.
TypeOfGame BoardChoiceVariant(int choice);

// Pattern square values: 3 any, 0 empty, 1/2 white man/king, -1/-2 black.
constexpr int8_t kPatternAny = 3;

// The search criteria; one instance kept between searches.
struct TSearchInfo {
  std::array<std::string, 2> name;  // white and black player filters, lower-cased; empty = none
  std::string tourn;                // tournament filter, lower-cased
  std::string site;                 // site filter, lower-cased
  std::string annot;                // annotator filter, lower-cased
  uint16_t yearstart = 0, yearend = 2100;  // accepted Date.Year range
  uint16_t movestart = 0, moveend = 255;   // accepted GameLength range
  std::array<bool, 6> rescheck{true, true, true, true, true, true};  // accepted result codes
  bool SearchForPos = false;        // kept, not read by the search
  bool ignorecol = false;           // "Ignore colors": players may match with colours swapped
  bool ignorecolboard = true;       // "Reversed": positions may match colour-reversed
  bool onlyinitial = false;         // "Only initial position"
  bool whitemovechecked = true;     // test positions with White to move
  bool blackmovechecked = true;     // test positions with Black to move
  bool tot = false, wm = false, bm = false, wk = false, bk = false;  // material limits in force
  uint8_t totmin = 0, totmax = 20, wmmin = 0, bmmin = 0, wkmin = 0, bkmin = 0;
  uint8_t wmmax = 20, bmmax = 20, wkmax = 20, bkmax = 20;
  std::array<int8_t, kMaxSquares> brdsearch = filledPattern();     // pattern of squares 1..N
  std::array<int8_t, kMaxSquares> brdsearchrev = filledPattern();  // mirrored, colours negated (derived)
  int32_t CombFr = -1, CombTo = -1;  // combination start and end square, -1 any
  bool Comb = false;                 // "Combination:" in force
  uint8_t CombCnt = 1;               // pieces the combination captures at least

  // Check boxes of the dialog that the search reads.
  bool deleted = false;          // "Deleted": only games marked as deleted
  bool variantchecked = false;   // the variant box: only games of `variant` + 1
  int variant = 0;               // item of the variant list (0 = Russian)
  bool comments = false;         // "Comments"
  bool variations = false;       // "Variations"
  bool uncommented = false;      // "Uncommented"
  bool position = false;         // "Position": the position walk applies
  int board = kBoard64;          // board choice, TBoardChoice

  static std::array<int8_t, kMaxSquares> filledPattern() {
    std::array<int8_t, kMaxSquares> p{};
    p.fill(kPatternAny);
    return p;
  }
};

// brdsearchrev from brdsearch over the N squares of the board choice:
// rev[N - k + 1] = 3 where pattern[k] is 3, else -pattern[k].
void DeriveReversed(TSearchInfo& info);

// Criteria that cannot match anything (a year, length or material range
// whose start lies after its end, no result accepted, positions of neither
// side, a combination square off the board): a message, else empty.
std::string CheckCriteria(const TSearchInfo& info);

// Text filters lower-cased by the rules of the code page of the names.
std::string LowerCaseName(const std::string& text);

// ---- The pattern board editor ---------------------------------------------------

enum class TPatternButton { Left, Right, Middle };
// A click on square `sq` (1..N): changes its value (left 3 -> 1, else +1;
// right 3 -> -1, else -1; middle 3 -> 0, else 3; above 3 -> -2, below -2 ->
// 3), or with "Combination:" on sets the combination squares (left CombFr,
// right CombTo, each cleared by a second click; middle clears either).
void PatternClick(TSearchInfo& info, int sq, TPatternButton button);
// "Clear": every square empty.
void PatternClear(TSearchInfo& info);
// "Clean": every square any, no combination squares; "Combination:" off.
void PatternClean(TSearchInfo& info);
// "Copy": the N squares of a board; "Start": the start position of the
// board choice. Both switch "Combination:" off.
void PatternCopy(TSearchInfo& info, const TBrd& board);
void PatternStart(TSearchInfo& info);

// "Quick search" criteria for the position of the main window's game: the
// position alone, with its side to move, colour-reversed too, on the board
// of the game's variant; "Uncommented" and the variant box keep their state.
void SetQuickSearch(TSearchInfo& info, const TGame& game);

// ---- The position walk ----------------------------------------------------------

// The pattern and limits prepared for the walk.
class TPositionMatcher {
 public:
  explicit TPositionMatcher(const TSearchInfo& info);
  // The last matching node of the game's tree in depth-first order (0 for
  // the start position), or -1 when nothing matches. Without `prune` every
  // node is replayed (the reference for the pruned walk).
  int32_t Walk(const TGame& game, bool prune = true) const;

 private:
  struct Limits {
    bool wm, bm, wk, bk, tot;
    int wmmin, wmmax, bmmin, bmmax, wkmin, wkmax, bkmin, bkmax, totmin, totmax;
  };
  struct Square {
    uint8_t index;  // 0-based square
    int8_t value;
  };
  bool limitsHold(const TPieceCount& c, bool reversed) const;
  bool boardHolds(const TBrd& b, bool reversed) const;
  bool combHolds(const TGame& game, int32_t p, bool reversed) const;
  bool canStillMatch(const TPieceCount& c) const;

  bool white_, black_, reversed_, onlyInitial_, comb_;
  int n_;
  Limits limits_{};
  bool anyLimit_ = false;
  std::vector<Square> straight_, reversedSquares_;
  int combFr_, combTo_, combFrRev_, combToRev_, combCnt_;
  // Least men and pieces of White and Black on the board, and in all, that
  // a match of the plain and of the reversed test needs.
  struct TNeed {
    int men[2]{}, pieces[2]{}, total = 0;
  };
  TNeed straightNeed_, reversedNeed_;
};

// ---- Searches -------------------------------------------------------------------

struct TSearchResult {
  int32_t hits = 0;
  bool cancelled = false;
  bool ok = true;     // false when the index or a game could not be read
  std::string error;  // what could not be read
};

// "New search": fills `list` with the games of the open database that pass
// every criterion (the text filters of `info` already lower-cased), with
// gotomove the matching node of the position test, else 0. `threads` is the
// number of threads that replay games (1 or more).
TSearchResult Search(TVeltraDB& db, const TSearchInfo& info, TGameList& list, TProgress& progress, int threads = 0);

// "Search for draws": the games whose main line reaches a draw by the
// repetition or the move-limit rule, gotomove the move after which it holds.
// `caption` is language text 243 ("Search for draws").
TSearchResult SearchForDraws(TVeltraDB& db, TGameList& list, TProgress& progress, const std::string& caption);
// The first main-line move after which the game is drawn by those rules, or -1.
int32_t FirstDrawMove(const TGame& game);

// Reads game n for a search: its block decoded under header h, without the
// changes a load makes (names, opening line, Russian as Pool). False when
// the block cannot be read or the variant is unknown.
bool ReadGameForSearch(const TVeltraDB& db, int32_t n, const TGameHeader& h, TGame& game,
                       std::vector<uint8_t>& buffer, int64_t movesSize);

}  // namespace veltra::dbsearch
