// Whole-game analysis: the engine looks at every position of a game's main
// line (and, on request, of its variations), from the last move back to the
// first, marks the game's moves that were clearly best ("!") or clearly weak
// ("?"), notes the value of each weaker move and inserts the engine's line
// beside it, and sums up the depth and time in a comment before the first
// move. The game window runs it on its game-analysis thread; veltra-cli
// analyse-game runs it in a terminal. The search is passed in, so the rules
// here are tested without an engine.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/engine_file.h"
#include "game/game.h"

namespace veltra {

// One root move of a finished search: the move, its exact value for the
// side to move (hundredths of a man) and its principal variation, which
// starts with the move itself.
struct TAnalysedRoot {
  TMove move;
  int16_t eval = 0;
  std::vector<TMove> line;
};

// What one search found: the depth reached and the root moves, best first.
struct TPositionAnalysis {
  int depth = 0;
  std::vector<TAnalysedRoot> roots;
};

// Searches the game's current position with a target and a maximum time
// (hundredths of a second).
using TPositionSearch = std::function<TPositionAnalysis(const TGame& game, int64_t target, int64_t maximum)>;

struct TGameAnalysisOptions {
  int minutes = 5;               // "Time": the whole game, 1..1440 minutes
  int64_t timePerPosition = 0;   // when above 0, the target per position instead (hundredths)
  bool firstSide = true;         // "White moves": the moves of side 0
  bool secondSide = true;        // "Black moves": the moves of side 1
  bool insertVariations = true;  // "Insert variations": the engine's line beside a weaker move
  bool analyseVariations = false;  // "Analyse variations"
  // Every judged move gets its value note ("0.15/12 ") after it, not only
  // the weaker ones, so the value graph has a point for each move.
  bool noteValues = false;
};

struct TGameAnalysisResult {
  int positions = 0;      // positions searched deeper than 7 and counted
  int64_t depthTotal = 0;
  double seconds = 0;
};

// Called before each search with the move about to be judged (its node) and
// after it with the analysis found; `after` is null before.
using TGameAnalysisProgress = std::function<void(const TGame& game, int32_t node, const TPositionAnalysis* after)>;

// The language texts of the dialog's "White moves" and "Black moves" boxes,
// the box of side 0 first: in English and Pool side 0 is Black.
std::array<int, 2> AnalysisSideTexts(TypeOfGame t);

// The time per position of the options for a game: minutes x 6000 divided
// by the positions to analyse (the main-line moves, or half the moves of the
// tree with "Analyse variations"), doubled when one side only is analysed.
int64_t AnalysisTimePerPosition(const TGame& game, const TGameAnalysisOptions& options);

// Analyses the game in place. `stop`, when set, ends the analysis between
// positions; what was done keeps its marks and lines and the summary covers
// it. The game is left at its start position.
TGameAnalysisResult AnalyseGame(TGame& game, const TGameAnalysisOptions& options, const TPositionSearch& search,
                                const std::atomic<bool>* stop = nullptr, const TGameAnalysisProgress& progress = nullptr);

// The depth and root moves of the search that has just ended, read from
// SearchInfo under EngineLock.
TPositionAnalysis ReadPositionAnalysis();

// The engine as TPositionSearch: the search driver at level 50 with every
// root move searched to an exact value, the results read from SearchInfo.
TPositionSearch EngineAnalysisSearch(const TEngineParams& params);

}  // namespace veltra
