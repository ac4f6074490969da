#include "game/pdn_reader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <optional>

#include "rules/notation.h"
#include "rules/position_text.h"

namespace veltra {
namespace {

bool isBlank(char ch) { return static_cast<unsigned char>(ch) <= ' '; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

// A decimal number, or 0 for anything else (as the tags read numbers).
int toInt(std::string_view s) {
  s = trim(s);
  bool neg = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    neg = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty() || s.size() > 9) return 0;
  int n = 0;
  for (char ch : s) {
    if (ch < '0' || ch > '9') return 0;
    n = n * 10 + (ch - '0');
  }
  return neg ? -n : n;
}

// Reads "year.month.day" or "day.month.year" (or with "-") into the date.
void readDate(std::string_view v, TDateRec& d) {
  size_t p = v.find('.');
  if (p == std::string_view::npos) p = v.find('-');
  std::string_view a, b, c;
  if (p == std::string_view::npos) {
    c = v;
  } else {
    a = v.substr(0, p);
    const std::string_view rest = v.substr(p + 1);
    const size_t q = rest.find_first_of(".-");
    b = rest.substr(0, q);
    if (q != std::string_view::npos) c = rest.substr(q + 1);
  }
  const int ia = toInt(a), ib = toInt(b), ic = toInt(c);
  int day, year;
  if (ia < 32) {
    day = ia;
    year = ic;
  } else {
    day = ic;
    year = ia;
  }
  if (year > 2100) year = 2100;
  d.Day = static_cast<uint8_t>(day >= 0 && day <= 31 ? day : 0);
  d.Month = static_cast<uint8_t>(ib >= 0 && ib <= 12 ? ib : 0);
  d.Year = static_cast<uint16_t>(year >= 0 ? year : 0);
}

// Undoes the \" escape of other programs' tag values.
std::string unescapeQuotes(std::string v) {
  size_t p = 0;
  while ((p = v.find("\\\"", p)) != std::string::npos) v.erase(p, 1), ++p;
  return v;
}

void readRound(std::string_view v, TGameHeader& h) {
  const size_t dot = v.find('.');
  h.Round = toInt(v.substr(0, dot)) & 0xFF;
  h.Subround = dot == std::string_view::npos ? 0 : (toInt(v.substr(dot + 1)) & 0xFF);
}

}  // namespace

TypeOfGame VariantFromGameType(int gameType) {
  switch (gameType) {
    case 20: return kInternational;
    case 21: return kEnglish;
    case 22: return kItalian;
    case 23: return kPool;
    case 24: return kSpanish;
    case 25: return kRussian;
    case 26: return kBrazilian;
    case 27: return kCanadian;
    case 29: return kCzech;
    case 31: return kThai;
    case 40: return kFrisian;
    case 41: return kSpantsiretti;
    default: return 0;
  }
}

bool IsResultText(std::string_view text) {
  static constexpr std::string_view kResults[] = {
      "1:0", "1-0", "2:0", "2-0", "1/2:1/2", "1/2-1/2", "1:1", "1-1", "0:1", "0-1", "0:2",
      "0-2", "1:0t", "1-0t", "0:1t", "0-1t", "2:0t", "2-0t", "0:2t", "0-2t", "*"};
  for (std::string_view r : kResults) {
    if (r == text) return true;
  }
  return false;
}

int ResultFromTag(std::string_view v, bool termination) {
  static constexpr std::string_view kWhite[] = {"1:0", "1-0", "2:0", "2-0", "1 : 0", "1 - 0", "2 : 0", "2 - 0"};
  static constexpr std::string_view kDraw[] = {"1/2:1/2", "1/2-1/2",   "1:1",   "1-1",
                                               "1/2 : 1/2", "1/2 - 1/2", "1 : 1", "1 - 1"};
  static constexpr std::string_view kBlack[] = {"0:1", "0-1", "0:2", "0-2", "0 : 1", "0 - 1", "0 : 2", "0 - 2"};
  static constexpr std::string_view kWhiteTime[] = {"1:0t", "1-0t", "2:0t", "2-0t"};
  static constexpr std::string_view kBlackTime[] = {"0:1t", "0-1t", "0:2t", "0-2t"};
  for (auto s : kWhite) if (s == v) return termination ? kResultWhiteOnTime : kResultWhiteWins;
  for (auto s : kDraw) if (s == v) return kResultDraw;
  for (auto s : kBlack) if (s == v) return termination ? kResultBlackOnTime : kResultBlackWins;
  for (auto s : kWhiteTime) if (s == v) return kResultWhiteOnTime;
  for (auto s : kBlackTime) if (s == v) return kResultBlackOnTime;
  return kResultNone;
}

std::string CleanComment(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  int depth = 0;
  bool blank = false;
  for (char ch : text) {
    if (isBlank(ch)) {
      blank = true;
      continue;
    }
    if (ch == '}' && depth == 0) continue;  // would end the comment early
    if (blank && !out.empty()) out += ' ';
    blank = false;
    if (ch == '{') ++depth;
    if (ch == '}') --depth;
    out += ch;
  }
  out.append(static_cast<size_t>(depth), '}');
  return out;
}

std::string MaskEventGameNumber(std::string value) {
  const size_t a = value.find(", game ");
  if (a == std::string::npos) return value;
  const size_t semi = value.find(';');
  if (semi != std::string::npos && semi < a) return value;
  const size_t end = semi == std::string::npos ? value.size() : semi;
  for (size_t i = a + 7; i < end; ++i) value[i] = 'x';
  return value;
}

void ParseTagLine(std::string_view line, TGame& game, TPdnReadState& st) {
  std::string tag, value;
  if (!SplitTagLine(line, tag, value)) return;
  std::string word = lower(tag);
  if (!word.empty() && word.back() == '=') word.pop_back();
  value = unescapeQuotes(std::move(value));
  TGameHeader& h = game.Header;
  if (word == "event" || word == "dati") {
    if (value != "?") game.Tournament = MaskEventGameNumber(value);
  } else if (word == "site" || word == "apertura" || word == "localita") {
    if (value != "?") game.Site = value;
  } else if (word == "timecontrol") {
    if (value != "?") game.Site += value;
  } else if (word == "white" || word == "bianco" || word == "black" || word == "nero") {
    (st.nameRead ? game.BlackName : game.WhiteName) = value;
    st.nameRead = true;
  } else if (word == "result" || word == "esito" || word == "risultato") {
    h.Result = static_cast<uint8_t>(ResultFromTag(value, st.termination));
  } else if (word == "termination") {
    st.termination = lower(value) != "normal";
  } else if (word == "day") {
    h.Date.Day = static_cast<uint8_t>(toInt(value));
  } else if (word == "month") {
    h.Date.Month = static_cast<uint8_t>(toInt(value));
  } else if (word == "year") {
    h.Date.Year = static_cast<uint16_t>(toInt(value));
  } else if (word == "date" || word == "anno") {
    readDate(value, h.Date);
  } else if (word == "round" || word == "turno") {
    readRound(value, h);
  } else if (word == "gametype") {
    const TypeOfGame t = VariantFromGameType(toInt(std::string_view(value).substr(0, value.find(','))));
    if (t != 0) st.variant = t;
  } else if (word == "fen" || word == "posizione") {
    st.fenRead = true;
    st.fenValue = value;
  }
}

namespace {

// One piece list of a FEN with its ranges expanded ("W31-33" -> "W31,32,33").
std::string expandPieceList(std::string_view part) {
  std::string_view body = trim(part);
  if (body.empty() || (body.front() != 'W' && body.front() != 'B')) return std::string(part);
  std::string out(1, body.front());
  body.remove_prefix(1);
  const bool stop = !body.empty() && body.back() == '.';
  if (stop) body.remove_suffix(1);
  bool firstItem = true;
  while (true) {
    const size_t comma = body.find(',');
    std::string_view item = trim(body.substr(0, comma));
    std::string king;
    if (!item.empty() && (item.front() == 'K' || item.front() == 'k')) {
      king = "K";
      item.remove_prefix(1);
    }
    const size_t dash = item.find('-');
    const int a = dash == std::string_view::npos ? 0 : toInt(item.substr(0, dash));
    const int b = dash == std::string_view::npos ? 0 : toInt(item.substr(dash + 1));
    if (a > 0 && b >= a && b - a < 100) {
      for (int s = a; s <= b; ++s) {
        out += (firstItem ? "" : ",") + king + std::to_string(s);
        firstItem = false;
      }
    } else {
      out += (firstItem ? "" : ",") + king + std::string(item);
      firstItem = false;
    }
    if (comma == std::string_view::npos) break;
    body.remove_prefix(comma + 1);
  }
  if (stop) out += '.';
  return out;
}

// Expands the square ranges of other programs' FENs (W:W31-50:B1-20); a FEN
// without ranges comes out unchanged in meaning.
std::string expandFenRanges(std::string_view fen) {
  std::string out;
  size_t start = 0;
  for (bool first = true;; first = false) {
    const size_t colon = fen.find(':', start);
    const std::string_view part = fen.substr(start, colon == std::string_view::npos ? colon : colon - start);
    if (!first) out += ':';
    out += first ? std::string(part) : expandPieceList(part);
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  return out;
}

}  // namespace

TPdnReadResult ReadPdnGame(const std::vector<std::string>& tagLines, std::string_view moveText, TGame& game,
                           TypeOfGame variant) {
  // 1. An empty game and a fresh reading state.
  if (!IsValidVariant(variant)) variant = kRussian;
  ClearGame(game, variant);
  TPdnReadState st;
  st.variant = variant;
  // 2. The tags.
  for (const std::string& line : tagLines) ParseTagLine(line, game, st);
  game.Header.TypeOfGame = st.variant;
  // 3. The start position: the FEN (read with the final variant, whatever
  // the order of the tags), or the standard one.
  TBoard start = StartBoard(st.variant);
  TDColor side = white;
  if (st.fenRead) {
    FenToPosition(st.variant, expandFenRanges(st.fenValue), start.b, side);
    start.nmpiece = {0, 0};
    start.nmcount = {0, 0};
  }
  PackBoard(start, game.StartBoard);
  game.Header.FirstMove = side;
  // 4. The moves.
  TPdnReadResult result = ParseGameText(moveText, game);
  if (result.error) game.Header.Flags |= kHdrDeleted;
  game.Modified = false;
  GoToNode(game, 0);
  return result;
}

namespace {

// Deepest nesting of variations followed; a deeper one is unreadable text.
constexpr size_t kMaxVariationDepth = 20000;

// Walks the move text: tokens are cut at blanks, comments at matching braces.
class TextCursor {
 public:
  explicit TextCursor(std::string_view text) : text_(text) {}
  void skipBlanks() {
    while (pos_ < text_.size() && isBlank(text_[pos_])) ++pos_;
  }
  // The next character after blanks, or 0 at the end.
  char peek() {
    skipBlanks();
    return pos_ < text_.size() ? text_[pos_] : '\0';
  }
  // The next token. Parentheses are tokens of their own even when glued to
  // a move, as most files write variations: "(1... f6-g5)". A strength sign
  // in parentheses, "(!?)", stays one token. A comment glued to a move ends
  // the move's token: "32-28{?}".
  std::string_view token() {
    skipBlanks();
    const size_t start = pos_;
    if (pos_ < text_.size() && (text_[pos_] == '(' || text_[pos_] == ')')) {
      size_t end = pos_ + 1;
      while (end < text_.size() && (text_[end] == '!' || text_[end] == '?')) ++end;
      if (text_[pos_] == '(' && end > pos_ + 1 && end < text_.size() && text_[end] == ')') {
        pos_ = end + 1;
      } else {
        ++pos_;
      }
      return text_.substr(start, pos_ - start);
    }
    while (pos_ < text_.size() && !isBlank(text_[pos_]) && text_[pos_] != '(' && text_[pos_] != ')' &&
           !(text_[pos_] == '{' && pos_ > start)) {
      ++pos_;
    }
    return text_.substr(start, pos_ - start);
  }
  // The comment at the cursor (which is on "{"), nested braces counted; an
  // unclosed comment runs to the end of the text.
  std::string_view comment() {
    const size_t start = ++pos_;
    int depth = 1;
    while (pos_ < text_.size()) {
      const char ch = text_[pos_++];
      if (ch == '{') ++depth;
      if (ch == '}' && --depth == 0) return trim(text_.substr(start, pos_ - 1 - start));
    }
    return trim(text_.substr(start));
  }
  std::string_view rest() {
    skipBlanks();
    return text_.substr(pos_);
  }
  size_t pos() const { return pos_; }
  void seek(size_t p) { pos_ = p; }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

// Appends every comment at the cursor to `to`, without separator.
void readComments(TextCursor& c, std::string& to) {
  while (c.peek() == '{') to += CleanComment(c.comment());
}

bool onlyDigitsAndDots(std::string_view s) {
  for (char ch : s) {
    if (ch != '.' && (ch < '0' || ch > '9')) return false;
  }
  return true;
}

// The next token that is not a move number; a number glued to a move is
// cut off (1.c3-d4 and 1...c3-d4 give c3-d4). Empty at the end of the text.
// Comments that follow a move number ("77. ... {end of the game} *") go to
// `comments` when given.
std::string_view moveToken(TextCursor& c, std::string* comments = nullptr) {
  while (true) {
    std::string_view tok = c.token();
    if (tok.empty()) return tok;
    if (onlyDigitsAndDots(tok)) {
      if (comments) readComments(c, *comments);
      continue;
    }
    const size_t dot = tok.find('.');
    if (dot != std::string_view::npos) {
      tok.remove_prefix(dot + 1);
      // Other programs write the dots of a Black move number: 12...c3-d4.
      while (!tok.empty() && tok.front() == '.') tok.remove_prefix(1);
      if (tok.empty()) continue;
    }
    return tok;
  }
}

// Move mark of a strength sign ("!!" 1, "!" 2, "!?" 3, "?!" 4, "?" 5, "??" 6), 0 for others.
int markOfSign(std::string_view s) {
  static constexpr std::string_view kSigns[] = {"!!", "!", "!?", "?!", "?", "??"};
  for (int i = 0; i < 6; ++i) {
    if (kSigns[i] == s) return i + 1;
  }
  return 0;
}

// A strength sign standing alone, "!?" or "(!?)".
bool isSignToken(std::string_view s, int& mark) {
  if (s.size() >= 3 && s.front() == '(' && s.back() == ')') s = s.substr(1, s.size() - 2);
  if (s.empty() || s.find_first_not_of("!?") != std::string_view::npos) return false;
  mark = markOfSign(s);
  return true;
}

// Cuts a strength sign glued to a move ("32-28!?", "32-28(!?)", "27-20*").
std::string_view cutGluedSign(std::string_view tok, int& mark) {
  size_t end = tok.size();
  if (end >= 3 && tok.back() == ')') {
    const size_t open = tok.rfind('(');
    if (open != std::string_view::npos && open > 0 && isSignToken(tok.substr(open), mark)) return tok.substr(0, open);
  }
  // A star glued to a move marks it as forced in some books (27-20*).
  if (end > 1 && tok.back() == '*') --end;
  const size_t star = end;
  while (end > 0 && (tok[end - 1] == '!' || tok[end - 1] == '?')) --end;
  if (end == tok.size() || end == 0) return tok;
  mark = markOfSign(tok.substr(end, star - end));
  return tok.substr(0, end);
}

// c3:e5:g3 -> c3-g3: the part before the first separator, "-", the part
// after the last one.
std::string normaliseMove(std::string_view tok) {
  const size_t first = tok.find_first_of("-:x");
  if (first == std::string_view::npos) return std::string(tok);
  const size_t last = tok.find_last_of("-:x");
  return std::string(tok.substr(0, first)) + "-" + std::string(tok.substr(last + 1));
}

// Applies a numeric annotation code ($1 ... $18) to a node.
void applyCode(std::string_view tok, TGame& g, int32_t node) {
  static constexpr int kMoveMarks[7] = {0, 2, 5, 1, 6, 3, 4};
  const int code = toInt(tok.substr(1));
  if (code >= 1 && code <= 6) SetMark(g, node, 1, kMoveMarks[code]);
  switch (code) {
    case 10: SetMark(g, node, 2, 3); break;
    case 13: SetMark(g, node, 2, 7); break;
    case 14: SetMark(g, node, 2, 2); break;
    case 15: SetMark(g, node, 2, 4); break;
    case 16:
    case 18: SetMark(g, node, 2, 1); break;
    case 17: SetMark(g, node, 2, 5); break;
    default: break;
  }
}

int ballotSquare(std::string_view name) {
  const std::string l = lower(name);
  for (int s = 1; s <= 32; ++s) {
    if (l == AlgebraicSquares32[s - 1]) return s;
  }
  return 0;
}

bool isBallotToken(std::string_view tok) { return tok == "-" || (tok.size() == 5 && tok[2] == '>'); }

// The two ballot tokens of the program's own opening notation (c3>d4 f6>e5)
// change the start position; returns whether they were there.
bool readBallot(TextCursor& c, TBoard& start, TypeOfGame t) {
  const size_t mark = c.pos();
  const std::string_view w = c.token(), b = c.token();
  if (w.empty() || b.empty() || !isBallotToken(w) || !isBallotToken(b)) {
    c.seek(mark);
    return false;
  }
  const int n = VariantRules[t].SquareCount;
  auto valid = [n](int s) { return s >= 1 && s <= n; };
  if (w != "-") {
    const int from = ballotSquare(w.substr(0, 2)), to = ballotSquare(w.substr(3, 2));
    if (valid(from)) start.b[from - 1] = 0;
    if (valid(to)) start.b[to - 1] = 1;
  }
  if (b != "-") {
    const int from = ballotSquare(b.substr(0, 2)), to = ballotSquare(b.substr(3, 2));
    if (valid(to)) start.b[to - 1] = -1;
    if (valid(from) && start.b[from - 1] < 0) start.b[from - 1] = 0;
  }
  return true;
}

// Whether some text of the move can begin as `want` does: every form starts
// with the origin square (algebraic: its file letter; numeric: its number,
// in the full form with a leading zero below 10). Most moves are ruled out
// here without making their texts.
bool mayName(const TMove& m, const std::string& want, TypeOfGame t) {
  const std::string origin = SquareName(m.mv[0], t, kNotationShort);
  if (origin.empty()) return false;
  return want[0] == origin[0] || (want[0] == '0' && origin.size() == 1 && !IsAlgebraicVariant(t));
}

int matchForms(const std::string& want, const TMoveList& list, int count, TypeOfGame t) {
  const std::optional<std::string_view> none;
  bool maybe[kMaxMoves];
  int candidates = 0;
  for (int i = 0; i < count; ++i) candidates += maybe[i] = mayName(list[i], want, t);
  if (candidates == 0) return 0;
  for (int i = 0; i < count; ++i) {
    if (maybe[i] && MoveToText(list[i], t, 0, "x") == want) return i + 1;
  }
  for (int i = 0; i < count; ++i) {
    if (maybe[i] && MoveToText(list[i], t, 1, "x") == want) return i + 1;
  }
  for (int i = 0; i < count; ++i) {
    if (maybe[i] && MoveToPathText(list[i], t, 1, "x") == want) return i + 1;
  }
  for (int i = 0; i < count; ++i) {
    if (!maybe[i]) continue;
    const TMove& m = list[i];
    if (MoveToCaptureText(m, t) == want || MoveToPathText(m, t, 0, "x") == want || MoveToText(m, t, 0, "-") == want ||
        MoveToText(m, t, 0, ":") == want || MoveToText(m, t, 0, none) == want ||
        MoveToPathText(m, t, 0, ":") == want || MoveToPathText(m, t, 1, "-") == want ||
        MoveToText(m, t, 1, ":") == want || MoveToText(m, t, 1, "-") == want || MoveToText(m, t, 1, none) == want ||
        MoveToPathText(m, t, 1, ":") == want) {
      return i + 1;
    }
  }
  return 0;
}

}  // namespace

int MatchPdnMove(std::string_view text, const TBoard& position, TDColor side, TypeOfGame t, TMoveList& list) {
  if (!IsValidVariant(t) || text.empty() || text.size() > 200) return 0;
  const std::string want = lower(text);
  int count = 0;
  GenerateMoves(position, side, list, t, count);
  count = std::min(count, kMaxMoves);
  int idx = matchForms(want, list, count, t);
  // Pool games written in algebraic notation, and English games as some
  // programs write them (c3-d4): the texts made as for Russian.
  if (idx == 0 && (t == kPool || t == kEnglish)) idx = matchForms(want, list, count, kRussian);
  // Russian, Brazilian and Czech games in the numeric notation of other
  // programs (24-20 for g3-h4): the numbers of their numeric FENs, which
  // are the Thai square numbers.
  if (idx == 0 && (t == kRussian || t == kBrazilian || t == kCzech)) idx = matchForms(want, list, count, kThai);
  return idx;
}

int MatchPdnMove(std::string_view text, const TBoard& position, TDColor side, TypeOfGame t) {
  auto list = std::make_unique<TMoveList>();
  return MatchPdnMove(text, position, side, t, *list);
}

namespace {

// One level of ParseMoves: the line being read and the state before its
// last move (where a following "(" branches off).
struct TLineFrame {
  int32_t node = 0;
  TBoard pos;
  TDColor side = white;
  bool played = false;
  int32_t prevNode = 0;
  TBoard prevPos;
  TDColor prevSide = white;
};

class MoveTextParser {
 public:
  MoveTextParser(std::string_view text, TGame& g) : c_(text), g_(g), t_(g.Header.TypeOfGame) {}

  TPdnReadResult run() {
    TPdnReadResult result;
    if (!IsValidVariant(t_)) t_ = kRussian;
    // 1. Position and side.
    TBoard start = GameStartBoard(g_);
    // 2. Ballot tokens.
    if (readBallot(c_, start, t_)) PackBoard(start, g_.StartBoard);
    const auto kids = ChildLists(g_);
    hasChild_.assign(g_.Moves.size(), 0);
    for (size_t i = 0; i < kids.size(); ++i) hasChild_[i] = kids[i].empty() ? 0 : 1;
    TLineFrame root;
    root.pos = start;
    root.side = static_cast<TDColor>(g_.Header.FirstMove & 1);
    stack_.push_back(root);
    // 3. ParseMoves, with the variations on an explicit stack.
    parseMoves(result);
    return result;
  }

 private:
  void parseMoves(TPdnReadResult& result) {
    while (true) {
      // 1. Comments before the next move.
      readComments(c_, pending_);
      // 2. The next token that is not a move number.
      const std::string_view tok = moveToken(c_, &pending_);
      if (tok.empty()) break;
      // 3. End of a variation (a stray one at the top level is skipped).
      if (tok == ")") {
        if (stack_.size() > 1) {
          flushPending();
          stack_.pop_back();
        }
        continue;
      }
      // 4. A variation replacing the last move of this line.
      if (tok == "(") {
        if (stack_.size() >= kMaxVariationDepth) {
          fail(tok, result);
          return;
        }
        const TLineFrame& f = stack_.back();
        TLineFrame v;
        v.node = f.played ? f.prevNode : f.node;
        v.pos = f.played ? f.prevPos : f.pos;
        v.side = f.played ? f.prevSide : f.side;
        stack_.push_back(v);
        continue;
      }
      // 6. and 7. The move.
      if (!readMove(tok, result)) return;
    }
    flushPending();
  }

  // Recognises and plays one move; false after an unreadable one.
  bool readMove(std::string_view tok, TPdnReadResult& result) {
    TLineFrame& f = stack_.back();
    int mark = 0;
    std::string joined;
    int idx = MatchPdnMove(tok, f.pos, f.side, t_, list_);
    if (idx == 0) {
      if (IsResultText(tok)) return true;
      idx = MatchPdnMove(normaliseMove(tok), f.pos, f.side, t_, list_);
    }
    if (idx == 0) {
      // Forms of other programs: a strength sign alone or glued to the move,
      // and a move split by a blank after its separator ("1- 6", "47x 9").
      if (isSignToken(tok, mark)) {
        if (mark != 0 && f.node != 0) SetMark(g_, f.node, 1, mark);
        return true;
      }
      const std::string_view base = cutGluedSign(tok, mark);
      if (base != tok) idx = matchEither(base, f);
      if (idx == 0) idx = joinJumps(tok, f);
      if (idx == 0 && !tok.empty() && std::string_view("-x:").find(tok.back()) != std::string_view::npos) {
        const size_t back = c_.pos();
        const std::string_view next = c_.token();
        joined = std::string(tok) + std::string(next);
        if (!next.empty() && next.find_first_not_of("0123456789") == std::string_view::npos) idx = matchEither(joined, f);
        if (idx == 0) c_.seek(back);
      }
    }
    if (idx == 0) {
      fail(tok, result);
      return false;
    }
    return playMove(idx, mark, tok, result);
  }

  // Some programs write each jump of a capture as a move of its own
  // (e7xc5 c5xe3, also across a move number): the following tokens that
  // each start where the text so far ends are joined until they name a
  // legal capture. The cursor is left after them, or restored.
  int joinJumps(std::string_view tok, const TLineFrame& f) {
    if (tok.find_first_of("x:") == std::string_view::npos) return 0;
    const size_t back = c_.pos();
    std::string combined(tok);
    for (int jumps = 0; jumps < kMaxCaptured; ++jumps) {
      const std::string_view next = moveToken(c_);
      const size_t sep = next.find_first_of("x:");
      const size_t lastSep = combined.find_last_of("x:");
      if (sep == std::string_view::npos || lower(next.substr(0, sep)) != lower(combined.substr(lastSep + 1))) break;
      combined += next.substr(sep);
      const int idx = MatchPdnMove(combined, f.pos, f.side, t_, list_);
      if (idx != 0) return idx;
    }
    c_.seek(back);
    return 0;
  }

  int matchEither(std::string_view text, const TLineFrame& f) {
    const int idx = MatchPdnMove(text, f.pos, f.side, t_, list_);
    return idx != 0 ? idx : MatchPdnMove(normaliseMove(text), f.pos, f.side, t_, list_);
  }

  bool playMove(int idx, int mark, std::string_view tok, TPdnReadResult& result) {
    TLineFrame& f = stack_.back();
    const TMove m = list_[idx - 1];
    const bool isMain = f.node >= static_cast<int32_t>(hasChild_.size()) || !hasChild_[f.node];
    const int32_t n = AppendMove(g_, m, f.node, isMain);
    if (n == 0) {  // the tree is full
      fail(tok, result);
      return false;
    }
    if (f.node < static_cast<int32_t>(hasChild_.size())) hasChild_[f.node] = 1;
    if (static_cast<size_t>(n) >= hasChild_.size()) hasChild_.resize(n + 1, 0);
    f.prevNode = f.node;
    f.prevPos = f.pos;
    f.prevSide = f.side;
    f.played = true;
    MakeMove(m, f.pos, t_);
    f.side = Opponent(f.side);
    f.node = n;
    g_.CommentsBef[n] = std::move(pending_);
    pending_.clear();
    readComments(c_, g_.CommentsAft[n]);
    while (c_.peek() == '$') applyCode(c_.token(), g_, n);
    if (mark != 0) SetMark(g_, n, 1, mark);
    return true;
  }

  // A comment left without a following move stays with the last move read.
  void flushPending() {
    if (pending_.empty()) return;
    g_.CommentsAft[stack_.back().node] += pending_;
    pending_.clear();
  }

  void fail(std::string_view tok, TPdnReadResult& result) {
    const std::string rest(c_.rest());
    flushPending();
    const std::string stopped = rest.empty() ? std::string(tok) : std::string(tok) + " " + rest;
    g_.CommentsAft[stack_.back().node] += CleanComment("* " + stopped);
    result.error = true;
    result.stoppedAt = stopped;
    result.position = PositionToFenValue(stack_.back().pos.b, stack_.back().side, t_);
  }

  TextCursor c_;
  TGame& g_;
  TypeOfGame t_;
  std::vector<TLineFrame> stack_;
  std::vector<uint8_t> hasChild_;
  std::string pending_;
  TMoveList list_;
};

}  // namespace

TPdnReadResult ParseGameText(std::string_view text, TGame& game) {
  if (game.Moves.empty()) {
    game.Moves.resize(1);
    game.Moves[0].free = 0;
  }
  if (game.CommentsBef.size() < game.Moves.size()) game.CommentsBef.resize(game.Moves.size());
  if (game.CommentsAft.size() < game.Moves.size()) game.CommentsAft.resize(game.Moves.size());
  auto parser = std::make_unique<MoveTextParser>(text, game);
  return parser->run();
}

}  // namespace veltra
