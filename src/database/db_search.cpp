#include "database/db_search.h"

#include <algorithm>
#include <cstring>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "rules/draw_rules.h"
#include "rules/movegen.h"

namespace veltra::dbsearch {

namespace {

constexpr int32_t kProgressStep = 1000;      // search progress every 1,000 games
constexpr int32_t kDrawProgressStep = 100;   // draw search progress every 100 games

// Lower-case map of the code page, the inverse of its upper-case map.
const std::array<uint8_t, 256>& lowerTable() {
  thread_local std::string codePage;
  thread_local std::array<uint8_t, 256> lower{};
  if (codePage != DBSettings.CodePage || lower[1] != 1) {
    codePage = DBSettings.CodePage;
    const std::array<uint8_t, 256>& upper = UpperCaseTable(codePage);
    for (int b = 0; b < 256; ++b) lower[static_cast<size_t>(b)] = static_cast<uint8_t>(b);
    for (int b = 255; b >= 0; --b) {
      const uint8_t u = upper[static_cast<size_t>(b)];
      if (u != b) lower[u] = static_cast<uint8_t>(b);
    }
  }
  return lower;
}

// The material after move m, from the material before it: only the squares
// the move names change (each counted once, as a capture may end where it
// began).
void updateCount(TPieceCount& c, const TBrd& before, const TBrd& after, const TMove& m) {
  int d[5] = {0, 0, 0, 0, 0};  // by code + 2: black king, black man, -, white man, white king
  uint64_t seen[2] = {0, 0};
  const int used = m.lt == 0 ? 2 : 2 * std::min<int>(m.lt, kMaxCaptured) + 1;
  for (int k = 0; k < used; ++k) {
    const int sq = m.mv[static_cast<size_t>(k)];
    if (sq < 1 || sq > kMaxSquares) continue;
    uint64_t& word = seen[(sq - 1) / 64];
    const uint64_t bit = uint64_t{1} << ((sq - 1) % 64);
    if (word & bit) continue;
    word |= bit;
    const int x = before[static_cast<size_t>(sq - 1)], y = after[static_cast<size_t>(sq - 1)];
    if (x != y) {
      if (x >= -2 && x <= 2) --d[x + 2];
      if (y >= -2 && y <= 2) ++d[y + 2];
    }
  }
  c.blackKings = static_cast<uint8_t>(c.blackKings + d[0]);
  c.blackMen = static_cast<uint8_t>(c.blackMen + d[1]);
  c.whiteMen = static_cast<uint8_t>(c.whiteMen + d[3]);
  c.whiteKings = static_cast<uint8_t>(c.whiteKings + d[4]);
  c.whitePieces = static_cast<uint8_t>(c.whiteMen + c.whiteKings);
  c.blackPieces = static_cast<uint8_t>(c.blackMen + c.blackKings);
  c.allPieces = static_cast<uint8_t>(c.whitePieces + c.blackPieces);
}

}  // namespace

std::string LowerCaseName(const std::string& text) {
  const std::array<uint8_t, 256>& lower = lowerTable();
  std::string out = text;
  for (char& c : out) c = static_cast<char>(lower[static_cast<uint8_t>(c)]);
  return out;
}

int BoardChoiceSquares(int choice) {
  switch (choice) {
    case kBoard100: return 50;
    case kBoard80: return 40;
    case kBoard144: return 72;
    default: return 32;
  }
}

TypeOfGame BoardChoiceVariant(int choice) {
  switch (choice) {
    case kBoard100: return kInternational;
    case kBoard64It: return kItalian;
    case kBoard64En: return kEnglish;
    case kBoard80: return kSpantsiretti;
    case kBoard144: return kCanadian;
    default: return kRussian;
  }
}

void DeriveReversed(TSearchInfo& info) {
  const int n = BoardChoiceSquares(info.board);
  info.brdsearchrev.fill(kPatternAny);
  for (int k = 1; k <= n; ++k) {
    const int8_t v = info.brdsearch[static_cast<size_t>(k - 1)];
    info.brdsearchrev[static_cast<size_t>(n - k)] = v == kPatternAny ? kPatternAny : static_cast<int8_t>(-v);
  }
}

std::string CheckCriteria(const TSearchInfo& info) {
  auto range = [](const char* what, int lo, int hi) {
    return std::string(what) + " from " + std::to_string(lo) + " to " + std::to_string(hi) + " holds nothing.";
  };
  if (info.yearstart > info.yearend) return range("Year", info.yearstart, info.yearend);
  if (info.movestart > info.moveend) return range("Moves", info.movestart, info.moveend);
  if (std::none_of(info.rescheck.begin(), info.rescheck.end(), [](bool b) { return b; })) {
    return "No result is accepted.";
  }
  if (!info.position) return {};
  if (!info.whitemovechecked && !info.blackmovechecked) return "Neither White moves nor Black moves is checked.";
  if (info.wm && info.wmmin > info.wmmax) return range("W Men", info.wmmin, info.wmmax);
  if (info.bm && info.bmmin > info.bmmax) return range("B Men", info.bmmin, info.bmmax);
  if (info.wk && info.wkmin > info.wkmax) return range("W Kings", info.wkmin, info.wkmax);
  if (info.bk && info.bkmin > info.bkmax) return range("B Kings", info.bkmin, info.bkmax);
  if (info.tot && info.totmin > info.totmax) return range("Total", info.totmin, info.totmax);
  const int n = BoardChoiceSquares(info.board);
  if (info.Comb && (info.CombFr == 0 || info.CombFr < -1 || info.CombFr > n || info.CombTo == 0 ||
                    info.CombTo < -1 || info.CombTo > n)) {
    return "The combination squares lie off the board.";
  }
  return {};
}

// ---- The pattern board editor ---------------------------------------------------

void PatternClick(TSearchInfo& info, int sq, TPatternButton button) {
  if (sq < 1 || sq > BoardChoiceSquares(info.board)) return;
  if (info.Comb) {
    switch (button) {
      case TPatternButton::Left: info.CombFr = info.CombFr == sq ? -1 : sq; break;
      case TPatternButton::Right: info.CombTo = info.CombTo == sq ? -1 : sq; break;
      case TPatternButton::Middle:
        if (info.CombFr == sq) info.CombFr = -1;
        if (info.CombTo == sq) info.CombTo = -1;
        break;
    }
    return;
  }
  int v = info.brdsearch[static_cast<size_t>(sq - 1)];
  switch (button) {
    case TPatternButton::Left: v = v == kPatternAny ? 1 : v + 1; break;
    case TPatternButton::Right: v = v == kPatternAny ? -1 : v - 1; break;
    case TPatternButton::Middle: v = v == kPatternAny ? 0 : kPatternAny; break;
  }
  if (v > kPatternAny) v = -2;
  if (v < -2) v = kPatternAny;
  info.brdsearch[static_cast<size_t>(sq - 1)] = static_cast<int8_t>(v);
}

void PatternClear(TSearchInfo& info) { info.brdsearch.fill(0); }

void PatternClean(TSearchInfo& info) {
  info.brdsearch.fill(kPatternAny);
  info.CombFr = info.CombTo = -1;
  info.Comb = false;
}

void PatternCopy(TSearchInfo& info, const TBrd& board) {
  const int n = BoardChoiceSquares(info.board);
  info.brdsearch.fill(kPatternAny);
  std::copy(board.begin(), board.begin() + n, info.brdsearch.begin());
  info.Comb = false;
}

void PatternStart(TSearchInfo& info) {
  TBrd b{};
  const auto& start = StartPosition(BoardChoiceVariant(info.board));
  std::copy(start.begin(), start.end(), b.begin());
  PatternCopy(info, b);
}

void SetQuickSearch(TSearchInfo& info, const TGame& game) {
  info.position = true;
  info.comments = info.variations = info.onlyinitial = info.Comb = info.deleted = false;
  info.whitemovechecked = game.SideToMove == white;
  info.blackmovechecked = !info.whitemovechecked;
  info.ignorecolboard = true;
  const TypeOfGame t = game.Header.TypeOfGame;
  if (t == kEnglish || t == kPool) {
    info.board = kBoard64En;
  } else if (t == kItalian) {
    info.board = kBoard64It;
  } else {
    switch (IsValidVariant(t) ? Rules(t).SquareCount : 32) {
      case 40: info.board = kBoard80; break;
      case 50: info.board = kBoard100; break;
      case 72: info.board = kBoard144; break;
      default: info.board = kBoard64; break;
    }
  }
  info.name = {};
  info.tourn.clear();
  info.site.clear();
  info.annot.clear();
  info.yearstart = 0;
  info.yearend = 65535;
  info.movestart = 0;
  info.moveend = 255;
  info.rescheck.fill(true);
  info.ignorecol = false;
  info.tot = info.wm = info.bm = info.wk = info.bk = false;
  PatternCopy(info, game.CurBoard.b);
  DeriveReversed(info);
}

// ---- The position walk ----------------------------------------------------------

namespace {

// The material on the first n squares (the board of the game's variant).
TPieceCount countPieces(const TBrd& b, int n) {
  unsigned wm = 0, wk = 0, bm = 0, bk = 0;
  for (int i = 0; i < n; ++i) {
    const int8_t v = b[static_cast<size_t>(i)];
    wm += v == 1;
    wk += v == 2;
    bm += v == -1;
    bk += v == -2;
  }
  TPieceCount c;
  c.whiteMen = static_cast<uint8_t>(wm);
  c.whiteKings = static_cast<uint8_t>(wk);
  c.blackMen = static_cast<uint8_t>(bm);
  c.blackKings = static_cast<uint8_t>(bk);
  c.whitePieces = static_cast<uint8_t>(wm + wk);
  c.blackPieces = static_cast<uint8_t>(bm + bk);
  c.allPieces = static_cast<uint8_t>(wm + wk + bm + bk);
  return c;
}

}  // namespace

TPositionMatcher::TPositionMatcher(const TSearchInfo& info)
    : white_(info.whitemovechecked),
      black_(info.blackmovechecked),
      reversed_(info.ignorecolboard),
      onlyInitial_(info.onlyinitial),
      comb_(info.Comb),
      n_(BoardChoiceSquares(info.board)) {
  anyLimit_ = info.wm || info.bm || info.wk || info.bk || info.tot;
  limits_ = Limits{info.wm,     info.bm,     info.wk,     info.bk,     info.tot,    info.wmmin, info.wmmax, info.bmmin,
                   info.bmmax,  info.wkmin,  info.wkmax,  info.bkmin,  info.bkmax,  info.totmin, info.totmax};
  // Pieces of each kind the pattern asks for, plain and reversed (by code + 2).
  int pattern[5] = {0, 0, 0, 0, 0}, reversedPattern[5] = {0, 0, 0, 0, 0};
  if (!comb_) {
    for (int k = 0; k < n_; ++k) {
      const int8_t v = info.brdsearch[static_cast<size_t>(k)];
      if (v != kPatternAny) straight_.push_back({static_cast<uint8_t>(k), v});
      if (v >= -2 && v <= 2) ++pattern[v + 2];
      const int8_t r = info.brdsearchrev[static_cast<size_t>(k)];
      if (r != kPatternAny) reversedSquares_.push_back({static_cast<uint8_t>(k), r});
      if (r >= -2 && r <= 2) ++reversedPattern[r + 2];
    }
  }
  auto mirror = [this](int sq) { return sq == -1 ? -1 : n_ - sq + 1; };
  combFr_ = info.CombFr;
  combTo_ = info.CombTo;
  combFrRev_ = mirror(info.CombFr);
  combToRev_ = mirror(info.CombTo);
  combCnt_ = info.CombCnt;
  // Men and pieces of a side never grow along a game, so a node with fewer
  // than a match needs has no matching node below it. In the reversed test
  // White's limits apply to Black's pieces and the other way round.
  const int wm = info.wm ? info.wmmin : 0, bm = info.bm ? info.bmmin : 0;
  const int wk = info.wk ? info.wkmin : 0, bk = info.bk ? info.bkmin : 0;
  const int tot = info.tot ? info.totmin : 0;
  auto need = [tot](const int* p, int whiteMen, int blackMen, int whiteKings, int blackKings) {
    TNeed n;
    n.men[0] = std::max(p[3], whiteMen);
    n.men[1] = std::max(p[1], blackMen);
    n.pieces[0] = n.men[0] + std::max(p[4], whiteKings);
    n.pieces[1] = n.men[1] + std::max(p[0], blackKings);
    n.total = std::max(tot, n.pieces[0] + n.pieces[1]);
    return n;
  };
  straightNeed_ = need(pattern, wm, bm, wk, bk);
  reversedNeed_ = need(reversedPattern, bm, wm, bk, wk);
}

bool TPositionMatcher::limitsHold(const TPieceCount& c, bool reversed) const {
  if (!anyLimit_) return true;
  const int whiteMen = reversed ? c.blackMen : c.whiteMen;
  const int blackMen = reversed ? c.whiteMen : c.blackMen;
  const int whiteKings = reversed ? c.blackKings : c.whiteKings;
  const int blackKings = reversed ? c.whiteKings : c.blackKings;
  const Limits& l = limits_;
  if (l.wm && (whiteMen < l.wmmin || whiteMen > l.wmmax)) return false;
  if (l.bm && (blackMen < l.bmmin || blackMen > l.bmmax)) return false;
  if (l.wk && (whiteKings < l.wkmin || whiteKings > l.wkmax)) return false;
  if (l.bk && (blackKings < l.bkmin || blackKings > l.bkmax)) return false;
  if (l.tot && (c.allPieces < l.totmin || c.allPieces > l.totmax)) return false;
  return true;
}

bool TPositionMatcher::boardHolds(const TBrd& b, bool reversed) const {
  for (const Square& s : reversed ? reversedSquares_ : straight_) {
    if (b[s.index] != s.value) return false;
  }
  return true;
}

bool TPositionMatcher::combHolds(const TGame& game, int32_t p, bool reversed) const {
  const TMove& m = game.Moves[static_cast<size_t>(p)];
  const int fr = reversed ? combFrRev_ : combFr_;
  const int to = reversed ? combToRev_ : combTo_;
  return m.lt >= combCnt_ && (fr == -1 || m.mv[0] == fr) && (to == -1 || m.Dest() == to);
}

bool TPositionMatcher::canStillMatch(const TPieceCount& c) const {
  auto enough = [&c](const TNeed& n) {
    return c.allPieces >= n.total && c.whiteMen >= n.men[0] && c.blackMen >= n.men[1] &&
           c.whitePieces >= n.pieces[0] && c.blackPieces >= n.pieces[1];
  };
  return enough(straightNeed_) || (reversed_ && enough(reversedNeed_));
}

int32_t TPositionMatcher::Walk(const TGame& game, bool prune) const {
  const TGameHeader& h = game.Header;
  const TypeOfGame t = h.TypeOfGame;
  if (!IsValidVariant(t) || (!white_ && !black_)) return -1;
  const int32_t last = std::max(std::min<int32_t>(h.LastMove, static_cast<int32_t>(game.Moves.size()) - 1), 0);
  // Children of every node in the order of GetChildren: index order (a
  // 256th child takes the 255th place), then the main child to the front.
  thread_local std::vector<int32_t> start, kids;
  start.assign(static_cast<size_t>(last) + 2, 0);
  auto parentOf = [&](int32_t i) -> int32_t {
    const TMove& m = game.Moves[static_cast<size_t>(i)];
    return m.free || m.parent < 0 || m.parent > last || m.parent == i ? -1 : m.parent;
  };
  for (int32_t i = 1; i <= last; ++i) {
    const int32_t p = parentOf(i);
    if (p >= 0) ++start[static_cast<size_t>(p) + 1];
  }
  for (size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
  kids.assign(static_cast<size_t>(start.back()), 0);
  {
    thread_local std::vector<int32_t> fill;
    fill.assign(start.begin(), start.end() - 1);
    for (int32_t i = 1; i <= last; ++i) {
      const int32_t p = parentOf(i);
      if (p >= 0) kids[static_cast<size_t>(fill[static_cast<size_t>(p)]++)] = i;
    }
  }
  auto childCount = [&](int32_t node) {
    return std::min<int32_t>(start[static_cast<size_t>(node) + 1] - start[static_cast<size_t>(node)], 255);
  };
  auto child = [&](int32_t node, int32_t j) {
    const int32_t b = start[static_cast<size_t>(node)];
    const int32_t total = start[static_cast<size_t>(node) + 1] - b;
    return j == 254 && total > 255 ? kids[static_cast<size_t>(b + total - 1)] : kids[static_cast<size_t>(b + j)];
  };
  thread_local std::vector<int32_t> order;

  // The test of one node: the node that matches (the node, or with a
  // combination the node before its move p), else -1.
  auto testComb = [&](int32_t p, int side, const TPieceCount& c) -> int32_t {
    if (p < 1 || p > last || game.Moves[static_cast<size_t>(p)].free) return -1;
    const int32_t before = std::max(parentOf(p), 0);
    if (((side == 0 && white_) || (side == 1 && black_)) && limitsHold(c, false) && combHolds(game, p, false)) return before;
    if (reversed_ && ((side == 1 && white_) || (side == 0 && black_)) && limitsHold(c, true) && combHolds(game, p, true)) {
      return before;
    }
    return -1;
  };
  auto testNode = [&](int32_t node, const TBrd& b, int side, const TPieceCount& c) -> int32_t {
    if (comb_) return node >= 1 ? testComb(parentOf(node), side, c) : -1;
    if (((side == 0 && white_) || (side == 1 && black_)) && limitsHold(c, false) && boardHolds(b, false)) return node;
    if (reversed_ && ((side == 1 && white_) || (side == 0 && black_)) && limitsHold(c, true) && boardHolds(b, true)) {
      return node;
    }
    return -1;
  };

  struct Frame {
    int32_t node;
    int side;
    TBoard board;
    TPieceCount count;
  };
  thread_local std::vector<Frame> frames;
  std::vector<Frame>& stack = frames;
  stack.clear();
  const TBoard startBoard = GameStartBoard(game);
  const int squares = Rules(t).SquareCount;
  stack.push_back({0, h.FirstMove == white ? 0 : 1, startBoard, countPieces(startBoard.b, squares)});
  int32_t found = -1;
  while (!stack.empty()) {
    const Frame f = stack.back();
    stack.pop_back();
    const TPieceCount& c = f.count;
    // 1, 2. The straight and the reversed test; a match ends this line.
    const int32_t match = testNode(f.node, f.board.b, f.side, c);
    if (match >= 0) {
      found = match;
      continue;
    }
    if (onlyInitial_) break;
    const int32_t count = childCount(f.node);
    if (count == 0) {
      // A combination that ends the game has no reply below it: it is
      // tested as if an empty reply followed.
      if (comb_ && f.node >= 1) {
        const int32_t m = testComb(f.node, 1 - f.side, c);
        if (m >= 0) found = m;
      }
      continue;
    }
    if (prune && !canStillMatch(c)) continue;
    // 3. The children, in child order.
    order.clear();
    for (int32_t j = 0; j < count; ++j) order.push_back(child(f.node, j));
    for (size_t j = 0; j < order.size(); ++j) {
      if (game.Moves[static_cast<size_t>(order[j])].main) std::swap(order[0], order[j]);
    }
    for (size_t j = order.size(); j-- > 0;) {
      const TMove& m = game.Moves[static_cast<size_t>(order[j])];
      Frame next{order[j], 1 - f.side, f.board, c};
      MakeMove(m, next.board, t);
      updateCount(next.count, f.board.b, next.board.b, m);
      stack.push_back(next);
    }
  }
  return found;
}

// ---- Reading games for a search --------------------------------------------------

bool ReadGameForSearch(const TVeltraDB& db, int32_t n, const TGameHeader& h, TGame& game,
                       std::vector<uint8_t>& buffer, int64_t movesSize) {
  if (!IsValidVariant(h.TypeOfGame)) return false;
  if (h.Offset < 1 || h.Length < 0 || static_cast<int64_t>(h.Offset) + h.Length > movesSize) return false;
  const size_t length = static_cast<size_t>(h.Length);
  if (buffer.size() < length) buffer.resize(length + 1000);
  if (!db.DBMain.ReadAt(h.Offset, buffer.data(), length)) return false;
  game.Header = h;
  game.DBGameNo = n;
  return DecodeGameBlock(buffer.data(), length, game, db.DBType < kDBFormatCurrent);
}

namespace {

// Reads index records from..from+count-1 into `headers`.
bool readHeaders(const TVeltraDB& db, int32_t from, int32_t count, std::vector<TGameHeader>& headers,
                 std::vector<uint8_t>& bytes) {
  headers.resize(static_cast<size_t>(count));
  if (db.DBType != kDBFormatCurrent) {
    for (int32_t i = 0; i < count; ++i) {
      if (!ReadListHeader(from + i, headers[static_cast<size_t>(i)], db)) return false;
    }
    return true;
  }
  bytes.resize(static_cast<size_t>(count) * kGameHeaderBytes);
  if (!db.DBIdx.ReadAt(static_cast<int64_t>(from - 1) * kGameHeaderBytes, bytes.data(), bytes.size())) return false;
  std::array<uint8_t, kGameHeaderBytes> record{};
  for (int32_t i = 0; i < count; ++i) {
    std::memcpy(record.data(), bytes.data() + static_cast<size_t>(i) * kGameHeaderBytes, kGameHeaderBytes);
    headers[static_cast<size_t>(i)] = HeaderFromBytes(record);
  }
  return true;
}

// Which entries of a name table contain a filter text; the last element
// stands for an index outside the table ("ERROR!!!").
std::vector<uint8_t> filterFlags(const TNameTable& table, const std::string& filter) {
  std::vector<uint8_t> flags(static_cast<size_t>(table.Count()) + 1, 0);
  for (int32_t i = 0; i < table.Count(); ++i) {
    flags[static_cast<size_t>(i)] = LowerCaseName(table[i]).find(filter) != std::string::npos;
  }
  flags.back() = LowerCaseName(kTextNameError).find(filter) != std::string::npos;
  return flags;
}

bool flagOf(const std::vector<uint8_t>& flags, int32_t index) {
  return index >= 0 && static_cast<size_t>(index) + 1 < flags.size() ? flags[static_cast<size_t>(index)] != 0
                                                                      : flags.back() != 0;
}

// The header tests 1 to 7, with the text filters decided once per entry.
class THeaderMatcher {
 public:
  THeaderMatcher(const TVeltraDB& db, const TSearchInfo& info) : info_(info) {
    if (!info.tourn.empty()) tourn_ = filterFlags(db.DBTourn, info.tourn);
    if (!info.annot.empty()) annot_ = filterFlags(db.DBNames, info.annot);
    if (!info.site.empty()) site_ = filterFlags(db.DBSites, info.site);
    if (!info.name[0].empty()) white_ = filterFlags(db.DBNames, info.name[0]);
    if (!info.name[1].empty()) black_ = filterFlags(db.DBNames, info.name[1]);
  }

  bool Pass(const TGameHeader& h) const {
    const TSearchInfo& s = info_;
    // 1. Deleted.
    if (s.deleted && !(h.Flags & kHdrDeleted)) return false;
    // 2. Variant.
    if (s.variantchecked && h.TypeOfGame != s.variant + 1) return false;
    // 3. Tournament, annotator, site.
    if (!tourn_.empty() && !flagOf(tourn_, h.TournamentIndex)) return false;
    if (!annot_.empty() && !flagOf(annot_, h.AnnotatorIndex)) return false;
    if (!site_.empty() && !flagOf(site_, h.SiteIndex)) return false;
    // 4. Year and length.
    if (h.Date.Year < s.yearstart || h.Date.Year > s.yearend) return false;
    if (h.GameLength < s.movestart || h.GameLength > s.moveend) return false;
    // 5. Comments, variations, uncommented.
    if (s.comments && !(h.Flags & (kHdrFewComments | kHdrManyComments))) return false;
    if (s.variations && !(h.Flags & (kHdrFewVariations | kHdrManyVariations))) return false;
    if (s.uncommented && (h.Flags & (kHdrFewComments | kHdrManyComments | kHdrFewVariations | kHdrManyVariations))) {
      return false;
    }
    // 6. Players and result as stated.
    if (h.Result > 5) return false;
    if (s.rescheck[h.Result] && names(white_, h.White.NameIndex) && names(black_, h.Black.NameIndex)) return true;
    // 7. With colours swapped.
    static constexpr std::array<uint8_t, 6> kSwapped = {0, 3, 2, 1, 5, 4};
    return s.ignorecol && s.rescheck[kSwapped[h.Result]] && names(black_, h.White.NameIndex) &&
           names(white_, h.Black.NameIndex);
  }

 private:
  static bool names(const std::vector<uint8_t>& flags, int32_t index) { return flags.empty() || flagOf(flags, index); }

  const TSearchInfo& info_;
  std::vector<uint8_t> tourn_, annot_, site_, white_, black_;
};

// A thread's own game record and read buffer.
struct TWalker {
  TGame game;
  std::vector<uint8_t> buffer;
  int32_t unreadable = 0;
};

struct TCandidate {
  int32_t num;
  TGameHeader header;
};

// Replays the candidates of each batch on the calling thread and on helper
// threads that live as long as the search. Games are handed out one at a
// time, so a helper that the system leaves waiting holds up nothing but the
// game it has taken.
class TWalkPool {
 public:
  TWalkPool(const TVeltraDB& db, const TPositionMatcher& matcher, int threads, int64_t movesSize)
      : db_(db), matcher_(matcher), movesSize_(movesSize), walkers_(static_cast<size_t>(std::max(threads, 1))) {
    for (size_t i = 1; i < walkers_.size(); ++i) helpers_.emplace_back([this, i] { helperLoop(i); });
  }
  ~TWalkPool() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : helpers_) t.join();
  }
  TWalkPool(const TWalkPool&) = delete;
  TWalkPool& operator=(const TWalkPool&) = delete;

  // found[i]: the matching node of candidate i, or -1.
  void Run(const std::vector<TCandidate>& cands, std::vector<int32_t>& found) {
    found.assign(cands.size(), -1);
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      cands_ = &cands;
      found_ = &found;
      next_ = 0;
      ++generation_;
    }
    if (cands.size() > 1) wake_.notify_all();
    work(walkers_[0]);
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return busy_ == 0; });
    cands_ = nullptr;
    found_ = nullptr;
  }

  int32_t Unreadable() const {
    int32_t n = 0;
    for (const TWalker& w : walkers_) n += w.unreadable;
    return n;
  }

 private:
  void work(TWalker& w) {
    const std::vector<TCandidate>& cands = *cands_;
    std::vector<int32_t>& found = *found_;
    for (size_t i = next_++; i < cands.size(); i = next_++) {
      if (!ReadGameForSearch(db_, cands[i].num, cands[i].header, w.game, w.buffer, movesSize_)) {
        if (IsValidVariant(cands[i].header.TypeOfGame)) ++w.unreadable;
        continue;
      }
      found[i] = matcher_.Walk(w.game);
    }
  }

  void helperLoop(size_t index) {
    uint64_t seen = 0;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
        if (stop_) return;
        seen = generation_;
        if (!cands_) continue;
        ++busy_;
      }
      work(walkers_[index]);
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        --busy_;
      }
      done_.notify_all();
    }
  }

  const TVeltraDB& db_;
  const TPositionMatcher& matcher_;
  const int64_t movesSize_;
  std::vector<TWalker> walkers_;
  std::vector<std::thread> helpers_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  uint64_t generation_ = 0;
  bool stop_ = false;
  int busy_ = 0;  // helpers working on the current batch
  const std::vector<TCandidate>* cands_ = nullptr;
  std::vector<int32_t>* found_ = nullptr;
  std::atomic<size_t> next_{0};
};

std::string unreadableText(int32_t count) { return std::to_string(count) + " games could not be read"; }

// Reads the index in blocks of `step` records. Before each block the
// progress shows text() and the count done, and a cancel stops the scan;
// block(from, headers) gets the records of games from, from + 1, ...
template <class TextFn, class BlockFn>
void scanIndex(const TVeltraDB& db, int32_t step, TProgress& progress, TSearchResult& result, TextFn text,
               BlockFn block) {
  std::vector<TGameHeader> headers;
  std::vector<uint8_t> bytes;
  const int32_t size = db.DBSize;
  for (int32_t from = 1; from <= size; from += step) {
    progress.SetText(text());
    progress.Update(from - 1);
    if (progress.Cancelled()) {
      result.cancelled = true;
      return;
    }
    if (!readHeaders(db, from, std::min(step, size - from + 1), headers, bytes)) {
      result.ok = false;
      result.error = "cannot read " + db.DBNameIdx + " at game " + std::to_string(from);
      return;
    }
    block(from, headers);
  }
}

bool needsOpenDatabase(const TVeltraDB& db, TSearchResult& result) {
  if (db.DBOpened) return true;
  result.ok = false;
  result.error = DBSettings.DatabaseNotOpenedText;
  return false;
}

}  // namespace

TSearchResult Search(TVeltraDB& db, const TSearchInfo& info, TGameList& list, TProgress& progress, int threads) {
  TSearchResult result;
  list.Clear();
  if (!needsOpenDatabase(db, result)) return result;
  if (threads <= 0) threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 2u));
  const THeaderMatcher header(db, info);
  TSearchInfo prepared = info;
  DeriveReversed(prepared);
  const TPositionMatcher matcher(prepared);
  const int64_t movesSize = db.DBMain.Size();
  TWalkPool pool(db, matcher, info.position ? threads : 1, movesSize);
  progress.Open("Search", "Searching...", db.DBSize);
  std::vector<TCandidate> cands;
  std::vector<int32_t> found;
  scanIndex(
      db, kProgressStep, progress, result, [&] { return "Searching, found " + std::to_string(result.hits) + "..."; },
      [&](int32_t from, const std::vector<TGameHeader>& headers) {
        // 1 to 7. The header tests.
        cands.clear();
        for (size_t i = 0; i < headers.size(); ++i) {
          if (header.Pass(headers[i])) cands.push_back({from + static_cast<int32_t>(i), headers[i]});
        }
        if (!info.position) {
          for (const TCandidate& c : cands) list.Append(c.num, 0);
          result.hits += static_cast<int32_t>(cands.size());
          return;
        }
        // 8. The position walk.
        pool.Run(cands, found);
        for (size_t i = 0; i < cands.size(); ++i) {
          if (found[i] < 0) continue;
          list.Append(cands[i].num, found[i]);
          ++result.hits;
        }
      });
  const int32_t unreadable = pool.Unreadable();
  if (unreadable > 0 && result.ok) result.error = unreadableText(unreadable) + " in " + db.DBNameMain;
  progress.Close();
  return result;
}

// ---- Search for draws --------------------------------------------------------------

int32_t FirstDrawMove(const TGame& game) {
  const TypeOfGame t = game.Header.TypeOfGame;
  if (!IsValidVariant(t)) return -1;
  std::vector<int32_t> first;
  FirstChildren(game, first);
  TBoard board = GameStartBoard(game);
  // Positions since the last capture or man move: no earlier position can
  // come back (pieces are never added, men never go back).
  std::vector<TBrd> run{board.b};
  int kingMoves = 0;
  int plies = 0;
  for (int32_t node = first.empty() ? 0 : first[0]; node > 0 && plies <= game.Header.LastMove;
       node = first[static_cast<size_t>(node)], ++plies) {
    const TMove& m = game.Moves[static_cast<size_t>(node)];
    const int from = m.mv[0];
    const bool kingMove = m.lt == 0 && from >= 1 && from <= kMaxSquares &&
                          (board.b[static_cast<size_t>(from - 1)] == 2 || board.b[static_cast<size_t>(from - 1)] == -2);
    MakeMove(m, board, t);
    if (kingMove) {
      ++kingMoves;
      run.push_back(board.b);
    } else {
      kingMoves = 0;
      run.assign(1, board.b);
    }
    if (RepetitionRuleHolds(run, t) || MoveLimitRuleHolds(kingMoves, board.b, t)) return node;
  }
  return -1;
}

TSearchResult SearchForDraws(TVeltraDB& db, TGameList& list, TProgress& progress, const std::string& caption) {
  TSearchResult result;
  list.Clear();
  if (!needsOpenDatabase(db, result)) return result;
  const int64_t movesSize = db.DBMain.Size();
  progress.Open(caption, caption, db.DBSize);
  TWalker w;
  scanIndex(
      db, kDrawProgressStep, progress, result,
      [&] { return caption + "... (" + std::to_string(result.hits) + ")..."; },
      [&](int32_t from, const std::vector<TGameHeader>& headers) {
        for (size_t i = 0; i < headers.size(); ++i) {
          const int32_t n = from + static_cast<int32_t>(i);
          if (!ReadGameForSearch(db, n, headers[i], w.game, w.buffer, movesSize)) {
            if (IsValidVariant(headers[i].TypeOfGame)) ++w.unreadable;
            continue;
          }
          const int32_t move = FirstDrawMove(w.game);
          if (move < 0) continue;
          list.Append(n, move);
          ++result.hits;
        }
      });
  if (w.unreadable > 0 && result.ok) result.error = unreadableText(w.unreadable) + " in " + db.DBNameMain;
  progress.Close();
  return result;
}

}  // namespace veltra::dbsearch
