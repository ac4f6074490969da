// Engine-against-engine games: Autoplay, the evolutionary engine match and
// the round-robin engine tournament.
//
// `PlayEngineGame` plays a game from its current position with one engine
// parameter set per side, under a clock of its own, and is what all three
// use. The match (`RunEnginesMatch`) lets ten parameter sets play a base set
// over a database of start positions (sortition positions), writes a round
// file per round and breeds the weaker half again from the best; the
// tournament (`RunEnginesTournament`) lets N sets play each other, keeps a
// crosstable and breeds all but the best B each round. Every game is
// appended to a games database.
//
// The work runs on the calling thread and reads its stop requests from a
// `TEngineShared`: the engine threads of the main window (`TAutoPlayThread`,
// `TEnginesMatchThread`, `TEnginestOURNThread`, engine_game_threads.h) run
// it on their worker, `veltra-cli tournament` and `veltra-cli breed` in the
// terminal. What the work has to show goes to a `TEngineGamesSink`.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/analysis_thread.h"
#include "database/db_access.h"
#include "engine/engine_file.h"
#include "game/game.h"

namespace veltra {

// The clocks of an engine game (hundredths of a second, side 0 first). With
// `MovesPerControl` 0 they count down from the base and a clock below zero
// loses; otherwise they count up from 0 and never decide a game.
struct TEngineClock {
  std::array<int32_t, 2> Clock{18000, 18000};
  std::array<int32_t, 2> BaseTime{18000, 18000};
  int32_t MovesPerControl = 0;

  // The clocks at the start of a game.
  void Reset() {
    for (int side = 0; side < 2; ++side) Clock[side] = MovesPerControl == 0 ? BaseTime[side] : 0;
  }
  // Side 0 and side 1 exchange their clocks and base times.
  void Swap() {
    std::swap(Clock[0], Clock[1]);
    std::swap(BaseTime[0], BaseTime[1]);
  }
};

// A time as two-digit hours, minutes and seconds: "00:03:00".
std::string EngineClockText(int64_t centiseconds);

// What the engine games show while they run. Called on the working thread.
class TEngineGamesSink {
 public:
  virtual ~TEngineGamesSink() = default;
  // The game after a move (and a new game before its first move), with the clocks.
  virtual void GameChanged(const TGame& /*game*/, const TEngineClock& /*clock*/) {}
  // A finished game of a match or tournament, as it was stored.
  virtual void GameFinished(const TGame& /*game*/) {}
  // A text for the information panel (toPanel) or a message box.
  virtual void Message(const std::string& /*text*/, bool /*toPanel*/) {}
};

// The language texts the engine games write, taken on the user-interface
// thread: 59 "New Game", 148 "Draw", 55 "Black win!", 56 "White win!".
struct TEngineGameTexts {
  std::string NewGame = "New Game", Draw = "Draw", BlackWin = "Black win!", WhiteWin = "White win!";
};
// The current language's texts.
TEngineGameTexts CurrentEngineGameTexts();

// How the engines of an engine game search.
struct TEngineGameEnv {
  TEngineShared* Shared = nullptr;  // stop requests; required
  TEngineGamesSink* Sink = nullptr;  // may be null
  uint8_t Level = 50;                // SearchLevel: the depth limit of every search
  bool FixedDepth = false;           // the Level ends every search (the clock only bounds it): the
                                     // tournament games' Site names the depth, not the clocks
  TEngineClock Clock;
  int BookLevel = 2;                 // the book move's choice, for sets with UseBook
  std::mt19937 Random{1};            // book choices and breeding
  TEngineGameTexts Texts;
  // The parameter set of the last search: the kept transposition table is
  // cleared when the other side's set searches next, so that neither side
  // reads values of the other's evaluation.
  const TEngineParams* LastSearched = nullptr;

  // Any stop request: the STOP button, StopEngine, the batch stop flag.
  bool Stopped() const;
};

// How an engine game ended.
struct TEngineGameOutcome {
  int Code = 0;          // the last result check: 0 none, 1 side 0 won, 2 draw, 3 side 1 won
  bool Stopped = false;  // a stop request ended it; nothing more was written
  bool Failed = false;   // an engine could not search (its message was posted)
};

// The end-of-game rules on an engine game at its current move (the game
// window's CheckResult on a game of its own): with `edb` the endgame
// databases decide; with `store` a stored result is returned and a draw by
// rule is stored; a side to move without a legal move loses, and that result
// is always stored. With `announce` the rule's text goes to the sink. Returns
// 0 while the game goes on, else 1, 2 or 3.
int EngineGameResult(TGame& game, bool edb, bool store, bool announce, TEngineGamesSink* sink,
                     const TEngineGameTexts& texts);

// Plays the game to its end from its current position, `a` for side 0 and
// `b` for side 1, each move searched with the env's level and its side's
// time budget. `match`: results come without endgame databases and are
// stored; without it (Autoplay) the endgame databases decide, nothing is
// stored but a side without moves, and the last move gets "won", "draw" or
// "lost". A finished game gets the two clocks as its first comment.
TEngineGameOutcome PlayEngineGame(TGame& game, const TEngineParams& a, const TEngineParams& b, bool match,
                                  TEngineGameEnv& env);

// ---- Texts of the round files and the information panel ----

// "+6-2=2 (70%)": a running match score; percent = (draws + 2 wins) x 50 / games.
std::string MatchScoreText(int wins, int losses, int draws);
// A function's lines in the match round file: "", "function 3", "+6-2=2",
// "14/20 =70%".
std::string MatchFunctionLines(int index, int wins, int losses, int draws);
// A pair's line in the tournament round file:
// "A - B +1-0=1   3/4 =75%".
std::string TournamentPairLine(const std::string& nameJ, const std::string& nameK, int wins, int losses, int draws);
// One crosstable row: the name and a space right-aligned in 15, each column
// right-aligned in 4 ("*" on the row's own column), " = " and the total.
std::string CrosstableRow(const std::string& name, const std::vector<int>& scores, int self, int total);
// Right alignment that never cuts.
std::string RightAligned(const std::string& text, size_t width);

// ---- Start positions ----

// Game p (1-based) of the sortition database as the next engine game: the
// clocks reset, the variant set, Tournament = "New Game <minutes> min", the
// date today, at the end of its main line. False (with *error) when it
// cannot be read.
bool PrepareSortitionGame(TVeltraDB& sortition, int32_t p, TypeOfGame t, TEngineClock& clock,
                          const std::string& newGameText, TGame& game, std::string* error);

// A parameter set for match and tournament games: the bitboard engine, no book.
TEngineParams EngineGameParams(const TEvalFuncNew& ef);

// ---- The engine match ----

struct TEnginesMatchOptions {
  TypeOfGame Variant = kRussian;
  TEvalFuncNew Base;        // the working evaluation parameters
  std::string Folder;       // where "Round<r>.txt", "<i>.eng" and the bred files are (ends in "/")
  int Rounds = 0;           // 0: until stopped
  uint32_t Seed = 0;        // 0: from the system
  bool SearchMutation = true;  // the crossover's flags, stage 4 (random)
  bool EvalMutation = true;
};

// Rounds of ten parameter sets against the base set (see the file comment);
// false when a file could not be written or read (the message went to the
// sink) or an engine could not search. Stops between moves on a stop request.
bool RunEnginesMatch(const TEnginesMatchOptions& options, TVeltraDB& sortition, TVeltraDB& games,
                     TEngineGameEnv& env);

// ---- The engine tournament ----

struct TEnginesTournamentOptions {
  TypeOfGame Variant = kRussian;
  TEvalFuncNew Base;            // the working evaluation parameters
  std::string Folder;           // F: the folder of the games database (ends in "/")
  std::vector<std::string> Engines;  // the "Engines" list
  int Games = 0;                // P, "Games for  match:"
  int Functions = 20;           // N, "Total functions"
  int Best = 1;                 // B, "Best in round"
  int MutateStage = 4;          // "Mutate stage:" 0..3, 4 = "All"
  bool Static = true;           // the crossover's evaluation mutation
  bool Dynamic = false;         // the crossover's search mutation
  std::string NamePrefix;       // "Name Prefix"
  int Rounds = 1;               // rounds while "Run next genetics functions" is ticked; 0: until stopped
  uint32_t Seed = 0;            // 0: from the system
};

// One set of the tournament field.
struct TTournamentEntry {
  std::string Name;
  int Id = 0;
  TEngineParams Params;
  int Total = 0;
};

// The field after the last round, best first (tests and the CLI's summary).
struct TEnginesTournamentResult {
  bool Ok = false;
  std::vector<TTournamentEntry> Field;
};

TEnginesTournamentResult RunEnginesTournament(const TEnginesTournamentOptions& options, TVeltraDB& sortition,
                                              TVeltraDB& games, TEngineGameEnv& env);

}  // namespace veltra
