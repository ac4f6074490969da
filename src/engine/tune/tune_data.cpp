// Training positions of the tuner: the quiet positions of finished games,
// and the positions file that keeps them.
#include <charconv>

#include "engine/board/movegen64.h"
#include "engine/tune/tune.h"
#include "rules/movegen.h"
#include "rules/position_text.h"

namespace veltra {

// A position is quiet only when neither side has a capture: the board is checked as given, then
// turned with FlipBit64 so the opponent is the mover and checked again.
bool IsQuietPosition(const TBitBoard64& pos, TypeOfGame t) {
  if (HasCapture64(pos, t) != 0) return false;
  TBitBoard64 turned = pos;
  FlipBit64(turned, t);
  return HasCapture64(turned, t) == 0;
}

int AddGamePositions(const TGame& game, TypeOfGame t, uint32_t gameNumber, int skipPlies,
                     std::vector<TTunePosition>& out) {
  const uint8_t code = game.Header.Result;
  // Deleted games, games without moves and any result code other than the three decided ones add
  // nothing.
  if ((game.Header.Flags & kHdrDeleted) != 0 || game.Moves.empty()) return 0;
  if (code != kResultWhiteWins && code != kResultDraw && code != kResultBlackWins) return 0;
  const float whiteResult = code == kResultWhiteWins ? 1.0f : code == kResultDraw ? 0.5f : 0.0f;
  TBoard board = GameStartBoard(game);
  TDColor side = static_cast<TDColor>(game.Header.FirstMove & 1);
  const auto kids = ChildLists(game);
  int added = 0;
  MoveList64 moves;
  // node indexes the lists from ChildLists, starting at 0; the walk ends when the current node has
  // no children or the index leaves the range.
  for (int32_t node = 0, ply = 0; node >= 0 && node < static_cast<int32_t>(kids.size()); ++ply) {
    if (ply >= skipPlies) {
      TTunePosition p;
      BoardToBit64(board, p.pos, t);
      // Stored with the side to move as W, so the evaluation and the result are both from the
      // mover's view.
      if (side != white) FlipBit64(p.pos, t);
      int count = 0;
      GenerateMoves64(p.pos, moves, count, t);
      // A position where the mover has no move is skipped.
      if (count > 0 && IsQuietPosition(p.pos, t)) {
        // For example, White won (1.0) and Black is to move: the stored result is 0.0.
        p.result = side == white ? whiteResult : 1.0f - whiteResult;
        p.game = gameNumber;
        out.push_back(p);
        ++added;
      }
    }
    // The main line: the child marked as such, else the first.
    if (kids[node].empty()) break;
    int32_t next = kids[node].front();
    // When several children are marked main, the last one is followed; when none is marked, the
    // first.
    for (int32_t k : kids[node])
      if (game.Moves[k].main) next = k;
    MakeMove(game.Moves[next], board, t);
    side = Opponent(side);
    node = next;
  }
  return added;
}

std::string TunePositionLine(const TTunePosition& p, TypeOfGame t) {
  // Stored with the side to move as White, so the result is White's.
  TBrd b{};
  Bit64toBoard(p.pos, b, t);
  // A blended result such as 0.6 is written as 1/2-1/2, since only values above 0.75 or below 0.25
  // count as decided.
  const char* result = p.result > 0.75f ? "1-0" : p.result < 0.25f ? "0-1" : "1/2-1/2";
  std::string line = std::to_string(p.game) + " " + result + " " + PositionToFenValue(b, white, t);
  if (p.scored) line += " " + std::to_string(p.score);
  return line;
}

bool ParseTunePositionLine(std::string_view line, TypeOfGame t, TTunePosition& p, std::string* error) {
  auto fail = [&](const char* what) {
    if (error) *error = what;
    return false;
  };
  const size_t a = line.find(' ');
  if (a == std::string_view::npos) return fail("expected: GAME RESULT FEN");
  const size_t b = line.find(' ', a + 1);
  if (b == std::string_view::npos) return fail("expected: GAME RESULT FEN");
  uint32_t game = 0;
  // The whole first word must be the game number; a trailing character such as "12a" fails.
  const auto [end, ec] = std::from_chars(line.data(), line.data() + a, game);
  if (ec != std::errc() || end != line.data() + a) return fail("bad game number");
  const std::string_view result = line.substr(a + 1, b - a - 1);
  float whiteResult = 0;
  if (result == "1-0") whiteResult = 1;
  else if (result == "0-1") whiteResult = 0;
  else if (result == "1/2-1/2") whiteResult = 0.5f;
  else return fail("bad result (1-0, 0-1 or 1/2-1/2)");
  // The FEN, then an optional score: a last word that is a whole number.
  std::string_view fen = line.substr(b + 1);
  bool scored = false;
  int32_t score = 0;
  // A last word that parses completely as a number is the score and is cut from the FEN, as in
  // "... 37". A word that parses only in part, such as "12x", stays in the FEN.
  if (const size_t c = fen.rfind(' '); c != std::string_view::npos) {
    const std::string_view text = fen.substr(c + 1);
    const auto [scoreEnd, scoreEc] = std::from_chars(text.data(), text.data() + text.size(), score);
    if (scoreEc == std::errc::result_out_of_range || (scoreEc == std::errc() && scoreEnd == text.data() + text.size() &&
                                                      (score < -kMaxTeacherScore || score > kMaxTeacherScore)))
      return fail("score out of range");
    if (scoreEc == std::errc() && scoreEnd == text.data() + text.size()) {
      scored = true;
      fen = fen.substr(0, c);
    }
  }
  TBoard board = StartBoard(t);
  TDColor side = white;
  std::string fenError;
  if (!ReadFenStrict(t, fen, board.b, side, &fenError)) {
    if (error) *error = fenError;
    return false;
  }
  p.game = game;
  p.scored = scored;
  p.score = score;
  BoardToBit64(board, p.pos, t);
  // With Black to move, the board is turned and the result inverted, so "1-0" becomes 0 for the
  // mover.
  if (side != white) FlipBit64(p.pos, t);
  p.result = side == white ? whiteResult : 1.0f - whiteResult;
  return true;
}

}  // namespace veltra
