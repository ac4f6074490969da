#include "app/engine_games.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "app/clock.h"
#include "app/engine_line.h"
#include "app/files.h"
#include "app/language.h"
#include "app/move_input.h"
#include "app/result_rules.h"
#include "engine/board/bitboard.h"
#include "engine/book/book.h"
#include "engine/edb/edb.h"
#include "engine/engine.h"
#include "engine/eval/eval.h"
#include "engine/search/hash.h"

namespace veltra {
namespace {

// The engine's pause before a book move.
constexpr int kBookPauseMs = 300;
// Fixed-depth play: a per-move time so large that the depth ends every search.
constexpr int32_t kUnlimitedMoveTime = 50000000;

int64_t centisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count() / 10;
}

TDateRec today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  TDateRec d;
  d.Day = static_cast<uint8_t>(local.tm_mday);
  d.Month = static_cast<uint8_t>(local.tm_mon + 1);
  d.Year = static_cast<uint16_t>(local.tm_year + 1900);
  return d;
}

std::string nowText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%d.%m.%Y %H:%M:%S", &local);
  return text;
}

// The last node of the main line.
int32_t mainLineEnd(const TGame& g) {
  const auto kids = ChildLists(g);
  int32_t node = 0;
  for (size_t steps = 0; steps < g.Moves.size() && !kids[node].empty(); ++steps) node = kids[node][0];
  return node;
}

void message(TEngineGameEnv& env, const std::string& text, bool toPanel) {
  if (env.Sink) env.Sink->Message(text, toPanel);
}

// EngineType and EngineNm of the search information for the side to move.
void showEngineName(const TEngineParams& params) {
  std::lock_guard<std::mutex> lock(EngineLock);
  SearchInfo.EngineType = params.Engine == 1 ? kEngineTypeBitboard : kEngineTypeMailbox;
  SearchInfo.EngineNm = params.Engine == 1 ? params.EvalFunc.Name : std::string();
  SearchInfo.Depth.clear();
}

// The engine move of the game window: from the book when the set uses it
// and the book offers a move, else a search with the level and the time
// budget of the side's clock. Null when no move came (`failed` tells
// whether the engine refused to search).
std::optional<TMove> engineMove(const TGame& g, const TEngineParams& e, TEngineGameEnv& env, TEngine& engine,
                                bool& failed) {
  const TypeOfGame t = g.Header.TypeOfGame;
  TMoveList list;
  const int count = LegalMoves(g.CurBoard, g.SideToMove, t, list);
  if (count == 0) return std::nullopt;
  if (BookApplies(e.UseBook, false, g.CurBoard, HalfMoveNumber(g))) {
    TOpenMoves book;
    BookLookup(t, book, g.CurBoard, g.SideToMove);
    const int entry = ChooseBookMove(book, env.BookLevel, env.Random);
    if (entry > 0 && book.openmoves[entry].num < count) {
      env.Shared->WaitForStop(kBookPauseMs);
      return list[book.openmoves[entry].num];
    }
  }
  TGameClock clock;
  clock.Clock = env.Clock.Clock;
  clock.BaseTime = env.Clock.BaseTime;
  clock.MovesPerControl = env.Clock.MovesPerControl;
  const TTimeBudget budget = EngineTimeBudget(clock, g.SideToMove == white ? 0 : 1, t);
  std::string problem;
  if (env.LastSearched != &e) ClearHash(MainHash);
  env.LastSearched = &e;
  if (!env.Shared->Search(engine, g, e, env.Level, false, budget.Maximum, budget.Target, problem)) {
    message(env, std::string(e.Engine == 1 ? kEngineTypeBitboard : kEngineTypeMailbox) + ": " + problem, false);
    failed = true;
    return std::nullopt;
  }
  const TMove best = engine.BestMove();
  for (int i = 0; i < count; ++i)
    if (SameMoveSquares(list[i], best)) return list[i];
  return std::nullopt;
}

void setComment(std::vector<std::string>& comments, int32_t node, const std::string& text) {
  if (node < 0) return;
  if (comments.size() <= static_cast<size_t>(node)) comments.resize(static_cast<size_t>(node) + 1);
  comments[static_cast<size_t>(node)] = text;
}

}  // namespace

// ---- Texts ---------------------------------------------------------------------------

std::string EngineClockText(int64_t centiseconds) {
  const int64_t seconds = std::max<int64_t>(0, centiseconds) / 100;
  char text[48];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  return text;
}

TEngineGameTexts CurrentEngineGameTexts() {
  TEngineGameTexts texts;
  texts.NewGame = Lang(59);
  texts.Draw = Lang(148);
  texts.BlackWin = Lang(55);
  texts.WhiteWin = Lang(56);
  return texts;
}

std::string MatchScoreText(int wins, int losses, int draws) {
  const int games = wins + losses + draws;
  const int percent = games == 0 ? 0 : (draws + 2 * wins) * 50 / games;
  return "+" + std::to_string(wins) + "-" + std::to_string(losses) + "=" + std::to_string(draws) + " (" +
         std::to_string(percent) + "%)";
}

std::string MatchFunctionLines(int index, int wins, int losses, int draws) {
  const int games = wins + losses + draws;
  const int score = 2 * wins + draws;
  const int percent = games == 0 ? 0 : score * 100 / (2 * games);
  return "\nfunction " + std::to_string(index) + "\n+" + std::to_string(wins) + "-" + std::to_string(losses) + "=" +
         std::to_string(draws) + "\n" + std::to_string(score) + "/" + std::to_string(2 * games) + " =" +
         std::to_string(percent) + "%\n";
}

std::string TournamentPairLine(const std::string& nameJ, const std::string& nameK, int wins, int losses, int draws) {
  const int games = wins + losses + draws;
  const int percent = games == 0 ? 0 : (200 * wins + 100 * draws) / (2 * games);
  return nameJ + " - " + nameK + " +" + std::to_string(wins) + "-" + std::to_string(losses) + "=" +
         std::to_string(draws) + "   " + std::to_string(2 * wins + draws) + "/" + std::to_string(2 * games) + " =" +
         std::to_string(percent) + "%";
}

std::string RightAligned(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string CrosstableRow(const std::string& name, const std::vector<int>& scores, int self, int total) {
  std::string row = RightAligned(name + " ", 15);
  for (int c = 0; c < static_cast<int>(scores.size()); ++c)
    row += RightAligned(c == self ? std::string("*") : std::to_string(scores[static_cast<size_t>(c)]), 4);
  return row + " = " + std::to_string(total);
}

// ---- One game --------------------------------------------------------------------------

bool TEngineGameEnv::Stopped() const { return Shared->Stop.load() || Shared->BatchStop.load(); }

int EngineGameResult(TGame& g, bool edb, bool store, bool announce, TEngineGamesSink* sink,
                     const TEngineGameTexts& texts) {
  const TypeOfGame t = g.Header.TypeOfGame;
  if (!IsValidVariant(t)) return kGameGoesOn;
  TMoveList list;
  const int count = LegalMoves(g.CurBoard, g.SideToMove, t, list);
  if (edb && IsBitboardVariant(t) && init64masks()) {
    const TPieceCount c = CountPieces(g.CurBoard.b);
    if (c.allPieces <= 10 && c.whitePieces > 0 && c.blackPieces > 0) {
      TBitBoard64 pos;
      BoardToBit64(g.CurBoard, pos, t);
      if (g.SideToMove == black) FlipBit64(pos, t);
      int value = 0;
      if (ProbeEDB(pos, t, 0, value)) {
        const int toMoveWins = g.SideToMove == white ? kWhiteWon : kBlackWon;
        const int code = value == 0 ? kDrawn : value > 0 ? toMoveWins : kWhiteWon + kBlackWon - toMoveWins;
        if (store) g.Header.Result = static_cast<uint8_t>(code);
        return code;
      }
    }
  }
  if (store && g.Header.Result != kResultNone) return g.Header.Result;
  if (DrawRuleHolds(g)) {
    if (announce && sink) sink->Message(texts.Draw, g.Header.Result != kResultNone);
    if (store && g.Header.Result == kResultNone) g.Header.Result = kResultDraw;
    return kDrawn;
  }
  if (count == 0) {
    // A side without a legal move has lost; the result is kept whatever
    // the store flag says.
    const bool side0 = g.SideToMove == white;
    const int code = side0 ? kBlackWon : kWhiteWon;
    if (g.Header.Result == kResultNone) {
      g.Header.Result = static_cast<uint8_t>(code);
      const bool swapped = t == kEnglish || t == kPool;
      if (announce && sink) sink->Message(side0 != swapped ? texts.BlackWin : texts.WhiteWin, false);
    }
    return code;
  }
  return kGameGoesOn;
}

TEngineGameOutcome PlayEngineGame(TGame& game, const TEngineParams& a, const TEngineParams& b, bool match,
                                  TEngineGameEnv& env) {
  // Copies of A and B are used.
  const TEngineParams engines[2] = {a, b};
  TEngine engine;
  TEngineGameOutcome out;
  bool timeOut = false;
  for (;;) {
    // 1. The end-of-game rules.
    out.Code = EngineGameResult(game, !match, match, !match, env.Sink, env.Texts);
    if (out.Code != kGameGoesOn) break;
    const int side = game.SideToMove == white ? 0 : 1;
    const TEngineParams& e = engines[side];
    // 2. The engine of the side to move makes its move.
    TMoveList list;
    const int count = LegalMoves(game.CurBoard, game.SideToMove, game.Header.TypeOfGame, list);
    showEngineName(e);
    const auto start = std::chrono::steady_clock::now();
    bool failed = false;
    const std::optional<TMove> move = engineMove(game, e, env, engine, failed);
    int32_t node = 0;
    if (move) {
      node = AddMove(game, *move, game.CurMovPos);
      if (node != 0) {
        GoToNode(game, node);
        game.Modified = true;
      }
    }
    if (failed) {
      out.Failed = true;
      return out;
    }
    // 3. A stop request ends the game here.
    if (env.Stopped()) {
      out.Stopped = true;
      if (env.Sink) env.Sink->GameChanged(game, env.Clock);
      return out;
    }
    if (node == 0) {
      // No move could be added (the move tree is full): the game ends drawn.
      if (match && game.Header.Result == kResultNone) game.Header.Result = kResultDraw;
      out.Code = kDrawn;
      break;
    }
    // 4. The clock of the side that moved.
    const int64_t elapsed = centisecondsSince(start);
    int64_t left = env.Clock.Clock[side];
    left += env.Clock.MovesPerControl != 0 ? elapsed : -elapsed;
    env.Clock.Clock[side] = static_cast<int32_t>(std::clamp<int64_t>(left, 0, INT32_MAX));
    if (left < 0) {
      game.Header.Result = side == 0 ? kResultBlackOnTime : kResultWhiteOnTime;
      out.Code = game.Header.Result;
      timeOut = true;
      if (env.Sink) env.Sink->GameChanged(game, env.Clock);
      break;
    }
    // 5. The search's value, depth and time after the move.
    {
      std::lock_guard<std::mutex> lock(EngineLock);
      if (count > 1 && !SearchInfo.Depth.empty())
        setComment(game.CommentsAft, node,
                   EvalText(SearchInfo.Eval) + "/" + SearchInfo.Depth + " - " + SearchInfo.Time);
    }
    if (env.Sink) env.Sink->GameChanged(game, env.Clock);
  }
  // The end: Autoplay notes the result after the last move, every game the
  // clocks before its first move.
  if (!match && !timeOut && out.Code >= kWhiteWon && out.Code <= kBlackWon) {
    static const char* const kResultWords[] = {"", "won", "draw", "lost"};
    setComment(game.CommentsAft, game.CurMovPos, kResultWords[out.Code]);
  }
  const auto kids = ChildLists(game);
  const int32_t first = kids.empty() || kids[0].empty() ? 0 : kids[0].front();
  setComment(game.CommentsBef, first,
             EngineClockText(env.Clock.Clock[0]) + "-" + EngineClockText(env.Clock.Clock[1]));
  if (env.Sink) env.Sink->GameChanged(game, env.Clock);
  return out;
}

// ---- Start positions -----------------------------------------------------------------

bool PrepareSortitionGame(TVeltraDB& sortition, int32_t p, TypeOfGame t, TEngineClock& clock,
                          const std::string& newGameText, TGame& game, std::string* error) {
  TGame g;
  if (!ReadGame(sortition, p, false, g)) {
    if (error) *error = "Cannot read game " + std::to_string(p) + " of " + sortition.DBNameIdx + ": " +
                        sortition.LastError;
    return false;
  }
  clock.Reset();
  g.DBGameNo = 0;
  g.DBName.clear();
  g.Header.TypeOfGame = t;
  g.Header.Result = kResultNone;
  g.Tournament = newGameText + " " + std::to_string(clock.BaseTime[0] / 6000) + " min";
  g.Header.Date = today();
  g.Modified = false;
  g.Closed = false;
  GoToNode(g, mainLineEnd(g));
  game = std::move(g);
  return true;
}

TEngineParams EngineGameParams(const TEvalFuncNew& ef) {
  TEngineParams p;
  p.Engine = 1;
  p.UseBook = false;
  p.EvalFunc = ef;
  p.EngineName = ef.Name;
  return p;
}

// ---- Shared by the match and the tournament --------------------------------------------

namespace {

// A text file written line by line, every write checked.
class TRoundFile {
 public:
  TRoundFile(std::string path, bool append = false) : path_(std::move(path)) {
    file_ = std::fopen(path_.c_str(), append ? "ab" : "wb");
  }
  ~TRoundFile() { close(); }
  TRoundFile(const TRoundFile&) = delete;
  TRoundFile& operator=(const TRoundFile&) = delete;

  bool ok() const { return file_ != nullptr && ok_; }
  // Writes the text and flushes it to the file.
  bool write(const std::string& text) {
    if (!file_) return false;
    ok_ = ok_ && std::fwrite(text.data(), 1, text.size(), file_) == text.size() && std::fflush(file_) == 0;
    return ok_;
  }
  bool close() {
    if (!file_) return ok_;
    ok_ = std::fclose(file_) == 0 && ok_;
    file_ = nullptr;
    return ok_;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::FILE* file_ = nullptr;
  bool ok_ = true;
};

std::string writeError(const std::string& path) { return "Cannot write " + path; }

// Which side of a stored result won: +1 side 0, -1 side 1, 0 a draw (or no result).
int winner(uint8_t result) {
  if (result == kResultWhiteWins || result == kResultWhiteOnTime) return 1;
  if (result == kResultBlackWins || result == kResultBlackOnTime) return -1;
  return 0;
}

// A file name made of a set's name: folder separators become "_".
std::string fileSafe(std::string name) {
  for (char& c : name)
    if (c == '/' || c == '\\' || c == '\0') c = '_';
  if (name.empty() || name == "." || name == "..") name = "_" + name;
  return name;
}

uint32_t seedOf(uint32_t seed) { return seed != 0 ? seed : std::random_device{}(); }

int randomIn(std::mt19937& rng, int from, int to) {
  return to <= from ? from : from + static_cast<int>(rng() % static_cast<uint32_t>(to - from + 1));
}

// Plays one game from sortition position p and stores it; +1 when `first`
// (playing side 0 when `firstIsSide0`) won, -1 when it lost, 0 a draw;
// nullopt when the work must end (stop, failure; the message is out).
struct TStoredGameSetup {
  const TEngineParams* side0;
  const TEngineParams* side1;
  std::string tournament;
  std::string site;  // empty: left as read
  int32_t round = 0;
  int32_t subround = 0;
};

std::optional<int> playStoredGame(TVeltraDB& sortition, int32_t p, TypeOfGame t, TVeltraDB& games,
                                  const TStoredGameSetup& setup, TEngineGameEnv& env) {
  TGame game;
  std::string error;
  if (!PrepareSortitionGame(sortition, p, t, env.Clock, env.Texts.NewGame, game, &error)) {
    message(env, error, false);
    return std::nullopt;
  }
  game.WhiteName = setup.side0->EvalFunc.Name;
  game.BlackName = setup.side1->EvalFunc.Name;
  game.Tournament = setup.tournament;
  if (!setup.site.empty()) game.Site = setup.site;
  game.Header.Round = setup.round;
  game.Header.Subround = setup.subround;
  if (env.Sink) env.Sink->GameChanged(game, env.Clock);
  const TEngineGameOutcome out = PlayEngineGame(game, *setup.side0, *setup.side1, true, env);
  if (out.Stopped || out.Failed) return std::nullopt;
  if (!WriteGame(game, 0, games, false)) {
    message(env, "Cannot save the game to " + games.DBNameIdx + ": " + games.LastError, false);
    return std::nullopt;
  }
  games.DBSize = IndexRecordCount(games);
  if (env.Sink) env.Sink->GameFinished(game);
  return winner(game.Header.Result);
}

bool sortitionUsable(TVeltraDB& sortition, TEngineGameEnv& env) {
  if (!sortition.DBOpened || sortition.DBSize <= 0) {
    message(env, "The sortition database holds no positions.", false);
    return false;
  }
  return true;
}

}  // namespace

// ---- The engine match ------------------------------------------------------------------

bool RunEnginesMatch(const TEnginesMatchOptions& options, TVeltraDB& sortition, TVeltraDB& games,
                     TEngineGameEnv& env) {
  if (!sortitionUsable(sortition, env)) return false;
  std::mt19937& rng = env.Random;
  rng.seed(seedOf(options.Seed));
  const TypeOfGame t = options.Variant;
  const TEngineParams base = EngineGameParams(options.Base);
  constexpr int kSets = 10;
  std::array<TEvalFuncNew, kSets + 1> sets;
  std::array<int, kSets + 1> scores{};
  const auto breed = [&](int i, const TEvalFuncNew& x, const TEvalFuncNew& y, int round) {
    CrossEvalFuncs(x, y, sets[static_cast<size_t>(i)], options.SearchMutation, options.EvalMutation, 4, rng);
    sets[static_cast<size_t>(i)].Name = std::to_string(round) + "_" + std::to_string(i);
  };
  for (int r = 1; options.Rounds == 0 || r <= options.Rounds; ++r) {
    // 1. The round file.
    TRoundFile round(options.Folder + "Round" + std::to_string(r) + ".txt");
    if (!round.ok()) {
      message(env, writeError(round.path()), false);
      return false;
    }
    // 2. The sets: read or bred in round 1, sets 5..10 bred again later.
    if (r == 1) {
      for (int i = 1; i <= kSets; ++i) {
        const std::string path = options.Folder + std::to_string(i) + ".eng";
        std::string error;
        const EngineReadStatus status = ReadEngine(path, sets[static_cast<size_t>(i)], &error);
        if (status == EngineReadStatus::Bad) {
          message(env, error, false);
          return false;
        }
        if (status == EngineReadStatus::Missing) {
          if (i == 1) {
            breed(1, options.Base, options.Base, r);
          } else {
            breed(i, sets[static_cast<size_t>(randomIn(rng, 1, i - 1))],
                  sets[static_cast<size_t>(randomIn(rng, 1, i - 1))], r);
          }
        }
      }
    } else {
      for (int i = 5; i <= kSets; ++i)
        breed(i, sets[static_cast<size_t>(randomIn(rng, 1, 2))], sets[static_cast<size_t>(randomIn(rng, 1, 4))], r);
    }
    // 3. Each new set plays the base over every position, both colours.
    for (int i = r == 1 ? 1 : 5; i <= kSets; ++i) {
      const TEngineParams set = EngineGameParams(sets[static_cast<size_t>(i)]);
      int wins = 0, losses = 0, draws = 0;
      for (int32_t p = 1; p <= sortition.DBSize; ++p) {
        for (int sub = 1; sub <= 2; ++sub) {
          const bool setFirst = sub == 1;
          if (!setFirst) env.Clock.Swap();
          const TStoredGameSetup setup{setFirst ? &set : &base, setFirst ? &base : &set, std::to_string(i), "", p, sub};
          const std::optional<int> won = playStoredGame(sortition, p, t, games, setup, env);
          if (!setFirst) env.Clock.Swap();
          if (!won) return env.Stopped();
          const int forSet = setFirst ? *won : -*won;
          (forSet > 0 ? wins : forSet < 0 ? losses : draws)++;
          message(env, MatchScoreText(wins, losses, draws), true);
        }
      }
      const int score = 2 * wins + draws;
      scores[static_cast<size_t>(i)] = score;
      const std::string file = options.Folder + std::to_string(score) + "#" + std::to_string(r) + "_" +
                               std::to_string(i) + ".eng";
      std::string error;
      if (!WriteEngine(file, sets[static_cast<size_t>(i)], &error)) {
        message(env, error.empty() ? writeError(file) : error, false);
        return false;
      }
      if (!round.write(MatchFunctionLines(i, wins, losses, draws))) {
        message(env, writeError(round.path()), false);
        return false;
      }
    }
    // 4. The scores, then the sets best first.
    std::string list = "\n";
    for (int i = 1; i <= kSets; ++i) list += std::to_string(i) + "=" + std::to_string(scores[static_cast<size_t>(i)]) + "\n";
    std::array<int, kSets> order{};
    for (int i = 0; i < kSets; ++i) order[static_cast<size_t>(i)] = i + 1;
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
      return scores[static_cast<size_t>(x)] > scores[static_cast<size_t>(y)];
    });
    const auto oldSets = sets;
    const auto oldScores = scores;
    for (int i = 1; i <= kSets; ++i) {
      sets[static_cast<size_t>(i)] = oldSets[static_cast<size_t>(order[static_cast<size_t>(i - 1)])];
      scores[static_cast<size_t>(i)] = oldScores[static_cast<size_t>(order[static_cast<size_t>(i - 1)])];
    }
    for (int i = 1; i <= kSets; ++i) list += std::to_string(i) + "=" + std::to_string(scores[static_cast<size_t>(i)]) + "\n";
    if (!round.write(list) || !round.close()) {
      message(env, writeError(round.path()), false);
      return false;
    }
  }
  return true;
}

// ---- The engine tournament -------------------------------------------------------------

namespace {

std::string tableText(const std::vector<TTournamentEntry>& field, const std::vector<std::vector<int>>& cross,
                      const std::string& heading) {
  std::string text = "\n[" + nowText() + "] " + heading + "\n";
  for (size_t j = 0; j < field.size(); ++j)
    text += CrosstableRow(field[j].Name, cross[j], static_cast<int>(j), field[j].Total) + "\n";
  return text + "\n";
}

}  // namespace

TEnginesTournamentResult RunEnginesTournament(const TEnginesTournamentOptions& o, TVeltraDB& sortition,
                                              TVeltraDB& games, TEngineGameEnv& env) {
  TEnginesTournamentResult result;
  if (!sortitionUsable(sortition, env)) return result;
  std::mt19937& rng = env.Random;
  rng.seed(seedOf(o.Seed));
  const int n = std::max(o.Functions, 2);
  const int best = std::clamp(o.Best, 1, n);
  const int p = o.Games > 0 ? o.Games : sortition.DBSize;
  const uint8_t stage = static_cast<uint8_t>(std::clamp(o.MutateStage, 0, 4));
  std::vector<TTournamentEntry>& field = result.Field;
  field.resize(static_cast<size_t>(n));
  int nextId = n + 1;
  const auto breed = [&](TTournamentEntry& child, const TTournamentEntry& x, const TTournamentEntry& y, int id) {
    child.Params = EngineGameParams(TEvalFuncNew());
    CrossEvalFuncs(x.Params.EvalFunc, y.Params.EvalFunc, child.Params.EvalFunc, o.Dynamic, o.Static, stage, rng);
    child.Id = id;
    child.Name = o.NamePrefix + "-" + std::to_string(id);
    child.Params.EvalFunc.Name = child.Name;
    child.Params.EngineName = child.Name;
  };
  for (int r = 1; o.Rounds == 0 || r <= o.Rounds; ++r) {
    // 1. The positions.
    std::vector<int32_t> positions;
    for (int g = 1; g <= p; ++g)
      positions.push_back(p == sortition.DBSize ? g : randomIn(rng, 1, sortition.DBSize));
    // 2. The round file.
    TRoundFile round(o.Folder + "Round" + std::to_string(r) + ".txt");
    if (!round.ok()) {
      message(env, writeError(round.path()), false);
      return result;
    }
    // 3. The field: the Engines list and children in round 1, children of
    // the best later; every set written as a parameter file.
    if (r == 1) {
      TTournamentEntry baseEntry;
      baseEntry.Params = EngineGameParams(o.Base);
      for (int j = 1; j <= n; ++j) {
        TTournamentEntry& e = field[static_cast<size_t>(j - 1)];
        if (j <= static_cast<int>(o.Engines.size())) {
          const std::string& path = o.Engines[static_cast<size_t>(j - 1)];
          TEvalFuncNew ef;
          std::string error;
          const EngineReadStatus status = ReadEngine(path, ef, &error);
          if (status != EngineReadStatus::Read) {
            message(env, status == EngineReadStatus::Missing ? "Cannot read engine file " + path : error, false);
            return result;
          }
          e.Params = EngineGameParams(ef);
          e.Id = j;
          e.Name = ef.Name;
        } else if (j == 1) {
          breed(e, baseEntry, baseEntry, j);
        } else {
          breed(e, field[static_cast<size_t>(randomIn(rng, 1, j - 1) - 1)],
                field[static_cast<size_t>(randomIn(rng, 1, j - 1) - 1)], j);
        }
      }
    } else {
      for (int j = best + 1; j <= n; ++j)
        breed(field[static_cast<size_t>(j - 1)], field[static_cast<size_t>(randomIn(rng, 1, std::max(1, best / 2)) - 1)],
              field[static_cast<size_t>(randomIn(rng, 1, best) - 1)], nextId++);
    }
    for (const TTournamentEntry& e : field) {
      const std::string file = o.Folder + fileSafe(e.Name) + ".eng";
      std::string error;
      if (!WriteEngine(file, e.Params.EvalFunc, &error)) {
        message(env, error.empty() ? writeError(file) : error, false);
        return result;
      }
    }
    // 4. The crosstable and the totals.
    std::vector<std::vector<int>> cross(static_cast<size_t>(n), std::vector<int>(static_cast<size_t>(n), 0));
    for (TTournamentEntry& e : field) e.Total = 0;
    // 5. Every pair, two games from every position.
    int lastJ = 1, lastK = 2;
    for (int g = 1; g <= p; ++g) {
      for (int j = 1; j <= n; ++j) {
        for (int k = j + 1; k <= n; ++k) {
          const TTournamentEntry& ej = field[static_cast<size_t>(j - 1)];
          const TTournamentEntry& ek = field[static_cast<size_t>(k - 1)];
          int wins = 0, losses = 0, draws = 0;
          for (int sub = 1; sub <= 2; ++sub) {
            const bool jFirst = sub == 1;
            if (!jFirst) env.Clock.Swap();
            TStoredGameSetup setup{jFirst ? &ej.Params : &ek.Params, jFirst ? &ek.Params : &ej.Params,
                           std::to_string(r) + "/ " + std::to_string(j) + " vs " + std::to_string(k),
                           env.FixedDepth ? "depth " + std::to_string(env.Level)
                                          : EngineClockText(env.Clock.BaseTime[0]) + " vs " +
                                                EngineClockText(env.Clock.BaseTime[1]),
                           g, sub};
            const std::optional<int> won = playStoredGame(sortition, positions[static_cast<size_t>(g - 1)],
                                                          o.Variant, games, setup, env);
            if (!jFirst) env.Clock.Swap();
            if (!won) {
              result.Ok = env.Stopped();
              return result;
            }
            const int forJ = jFirst ? *won : -*won;
            (forJ > 0 ? wins : forJ < 0 ? losses : draws)++;
            message(env, MatchScoreText(wins, losses, draws), true);
          }
          cross[static_cast<size_t>(j - 1)][static_cast<size_t>(k - 1)] += 2 * wins + draws;
          cross[static_cast<size_t>(k - 1)][static_cast<size_t>(j - 1)] += 2 * losses + draws;
          for (int x = 0; x < n; ++x) {
            int sum = 0;
            for (int y = 0; y < n; ++y)
              if (y != x) sum += cross[static_cast<size_t>(x)][static_cast<size_t>(y)];
            field[static_cast<size_t>(x)].Total = sum;
          }
          lastJ = j;
          lastK = k;
          const std::string heading = "Table after round " + std::to_string(g) + ", " + std::to_string(j) + "/" +
                                      std::to_string(k);
          if (!round.write(TournamentPairLine(ej.Name, ek.Name, wins, losses, draws) + "\n" +
                           tableText(field, cross, heading))) {
            message(env, writeError(round.path()), false);
            return result;
          }
        }
      }
      const std::string tbPath = o.Folder + "Round" + std::to_string(r) + "tb.txt";
      const std::string heading = "Table after round " + std::to_string(r) + ", " + std::to_string(lastJ) + "/" +
                                  std::to_string(lastK);
      if (!WriteFileAtomic(tbPath, tableText(field, cross, heading))) {
        message(env, writeError(tbPath), false);
        return result;
      }
    }
    // 6. The field best first.
    std::stable_sort(field.begin(), field.end(),
                     [](const TTournamentEntry& x, const TTournamentEntry& y) { return x.Total > y.Total; });
    std::string list = "\n";
    for (int j = 1; j <= n; ++j)
      list += std::to_string(j) + "." + field[static_cast<size_t>(j - 1)].Name + " = " +
              std::to_string(field[static_cast<size_t>(j - 1)].Total) + "\n";
    if (!round.write(list) || !round.close()) {
      message(env, writeError(round.path()), false);
      return result;
    }
  }
  result.Ok = true;
  return result;
}

}  // namespace veltra
