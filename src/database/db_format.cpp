#include "database/db_format.h"

#include <algorithm>

namespace veltra {

namespace {

// Bounded little-endian reader of a fixed record.
class LeReader {
 public:
  explicit LeReader(const uint8_t* p) : p_(p) {}
  uint8_t u8() { return p_[pos_++]; }
  uint16_t u16() {
    const uint16_t v = static_cast<uint16_t>(p_[pos_] | (p_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  int32_t i32() {
    const uint32_t v = static_cast<uint32_t>(p_[pos_]) | (static_cast<uint32_t>(p_[pos_ + 1]) << 8) |
                       (static_cast<uint32_t>(p_[pos_ + 2]) << 16) | (static_cast<uint32_t>(p_[pos_ + 3]) << 24);
    pos_ += 4;
    return static_cast<int32_t>(v);
  }
  void skip(size_t n) { pos_ += n; }

 private:
  const uint8_t* p_;
  size_t pos_ = 0;
};

// Big-endian reader of a block; every read checks the end first and a
// failed read sets the fault, after which all reads return 0.
class BlockReader {
 public:
  BlockReader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  bool ok() const { return ok_; }
  bool need(size_t k) {
    if (!ok_ || n_ - pos_ < k) ok_ = false;
    return ok_;
  }
  uint8_t u8() { return need(1) ? p_[pos_++] : 0; }
  uint16_t u16() {
    if (!need(2)) return 0;
    const uint16_t v = static_cast<uint16_t>((p_[pos_] << 8) | p_[pos_ + 1]);
    pos_ += 2;
    return v;
  }
  int32_t i32() {
    if (!need(4)) return 0;
    const uint32_t v = (static_cast<uint32_t>(p_[pos_]) << 24) | (static_cast<uint32_t>(p_[pos_ + 1]) << 16) |
                       (static_cast<uint32_t>(p_[pos_ + 2]) << 8) | static_cast<uint32_t>(p_[pos_ + 3]);
    pos_ += 4;
    return static_cast<int32_t>(v);
  }
  void bytes(uint8_t* out, size_t k) {
    if (!need(k)) return;
    std::copy(p_ + pos_, p_ + pos_ + k, out);
    pos_ += k;
  }
  void text(std::string& out) {
    const uint16_t len = u16();
    if (!need(len)) return;
    out.assign(reinterpret_cast<const char*>(p_ + pos_), len);
    pos_ += len;
  }
  size_t left() const { return n_ - pos_; }

 private:
  const uint8_t* p_;
  size_t n_;
  size_t pos_ = 0;
  bool ok_ = true;
};

void putU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

void putI32(std::vector<uint8_t>& out, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(u >> shift));
}

void putText(std::vector<uint8_t>& out, const std::string& s) {
  const size_t len = std::min(s.size(), kMaxStoredComment);
  putU16(out, static_cast<uint16_t>(len));
  out.insert(out.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(len));
}

// The encode buffer grows by the needed size plus 10,000 bytes when full.
void reserveFor(std::vector<uint8_t>& out, size_t more) {
  if (out.capacity() - out.size() < more) out.reserve(out.size() + more + 10000);
}

const std::string& commentAt(const std::vector<std::string>& list, size_t i) {
  static const std::string kEmpty;
  return i < list.size() ? list[i] : kEmpty;
}

bool annotated(const TGame& g, size_t i) {
  return g.Moves[i].comm != 0 || !commentAt(g.CommentsBef, i).empty() || !commentAt(g.CommentsAft, i).empty();
}

TPackedBoardNew packStart(TypeOfGame t) {
  TBoard b;
  b.b = StartPosition(t);
  TPackedBoardNew p{};
  PackBoard(b, p);
  return p;
}

// Pieces (men plus kings) of each side in a full starting position.
int fullComplement(int squares) {
  switch (squares) {
    case 32: return 12;
    case 40: return 15;
    case 50: return 20;
    case 72: return 30;
    default: return -1;
  }
}

// Smallest item a block can hold per move: item flags, one parent byte,
// two square bytes (legacy), plus the flags byte (format 30).
size_t minItemBytes(bool legacy) { return legacy ? 4 : 5; }

bool decodeMove(BlockReader& r, TMove& m, std::string& bef, std::string& aft, bool legacy) {
  const uint8_t f = r.u8();
  m = TMove();
  m.main = (f & kItemMain) ? 1 : 0;
  m.free = (f & kItemFree) ? 1 : 0;
  bef.clear();
  aft.clear();
  if (f & kItemAnnotated) {
    m.comm = r.u16();
    r.text(bef);
    r.text(aft);
  }
  if (f & kItemShortParent) {
    m.parent = r.u8();
  } else {
    m.parent = legacy ? static_cast<int32_t>(r.u16()) : r.i32();
  }
  m.lt = (f & kItemShortLt) ? (f & 7) : r.u8();
  if (!legacy) m.flags = r.u8();
  if (m.lt > kMaxCaptured) return false;
  r.bytes(m.mv.data(), static_cast<size_t>(m.SquaresUsed()));
  return r.ok();
}

}  // namespace

TGameHeader LegacyToHeader(const std::array<uint8_t, kLegacyHeaderBytes>& bytes) {
  LeReader r(bytes.data());
  TGameHeader h;
  h.White.NameIndex = r.u16();
  h.White.Title = r.u8();
  r.skip(1);
  h.White.Rating = r.u16();
  h.White.Country = r.u8();
  r.skip(1);
  h.Black.NameIndex = r.u16();
  h.Black.Title = r.u8();
  r.skip(1);
  h.Black.Rating = r.u16();
  h.Black.Country = r.u8();
  r.skip(1);
  h.AnnotatorIndex = r.u16();
  h.TournamentIndex = r.u16();
  h.SiteIndex = r.u16();
  h.Round = r.u8();
  h.Subround = r.u8();
  h.Date.Day = r.u8();
  h.Date.Month = r.u8();
  h.Date.Year = r.u16();
  h.Flags = r.u8();
  r.skip(1);
  h.ShowFrom = r.u16();
  h.FirstMove = r.u8();
  h.TypeOfGame = r.u8();
  h.Result = r.u8();
  h.NumerationFrom = r.u8();
  h.LastMove = r.u16();
  h.GameLength = r.u8();
  r.skip(1);
  h.Offset = r.i32();
  h.Length = r.i32();
  h.Opening = r.u16();
  h.Medals = r.u8();
  return h;
}

TGameHeader HeaderFromBytes(const std::array<uint8_t, kGameHeaderBytes>& bytes) {
  // DeserializeHeader refuses a variant above 12; read the record with the
  // variant byte cleared and put the stored variant back.
  constexpr size_t kVariantOffset = 57;
  std::array<uint8_t, kGameHeaderBytes> copy = bytes;
  copy[kVariantOffset] = 0;
  TGameHeader h;
  DeserializeHeader(copy, h);
  h.TypeOfGame = bytes[kVariantOffset];
  return h;
}

const TPackedBoardNew& StandardStartPacked(TypeOfGame t) {
  static const TPackedBoardNew k32 = packStart(kRussian);
  static const TPackedBoardNew k40 = packStart(kSpantsiretti);
  static const TPackedBoardNew k50 = packStart(kInternational);
  static const TPackedBoardNew k72 = packStart(kCanadian);
  static const TPackedBoardNew kNone = [] {
    TBoard b;
    TPackedBoardNew p{};
    PackBoard(b, p);
    return p;
  }();
  if (!IsValidVariant(t)) return kNone;
  switch (Rules(t).SquareCount) {
    case 32: return k32;
    case 40: return k40;
    case 50: return k50;
    case 72: return k72;
    default: return kNone;
  }
}

std::string DatabaseBaseName(std::string_view path) {
  const size_t sep = path.find_last_of("/\\");
  const size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || (sep != std::string_view::npos && dot < sep)) return std::string(path);
  return std::string(path.substr(0, dot));
}

bool EncodeGameBlock(const TGame& g, std::vector<uint8_t>& out) {
  out.clear();
  const TPackedBoardNew& standard = StandardStartPacked(g.Header.TypeOfGame);
  // 1. Start flag and, for another start, the packed board.
  reserveFor(out, 1 + 24);
  if (g.StartBoard == standard) {
    out.push_back(0);
  } else {
    out.push_back(1);
    out.insert(out.end(), g.StartBoard.begin(), g.StartBoard.end());
  }
  // 2. The game comment.
  const std::string& gameComment = commentAt(g.CommentsAft, 0);
  reserveFor(out, 2 + std::min(gameComment.size(), kMaxStoredComment));
  putText(out, gameComment);
  // 3. The move items.
  const int32_t last = std::min<int32_t>(g.Header.LastMove, static_cast<int32_t>(g.Moves.size()) - 1);
  for (int32_t i = 1; i <= last; ++i) {
    const TMove& m = g.Moves[i];
    if (m.lt > kMaxCaptured) return false;
    const bool notes = annotated(g, i);
    const std::string& bef = commentAt(g.CommentsBef, i);
    const std::string& aft = commentAt(g.CommentsAft, i);
    reserveFor(out, 1 + 2 + 4 + 4 + 2 + 52 + (notes ? std::min(bef.size(), kMaxStoredComment) +
                                                          std::min(aft.size(), kMaxStoredComment)
                                                    : 0));
    uint8_t f = 0;
    if (m.main) f |= kItemMain;
    if (m.free) f |= kItemFree;
    if (notes) f |= kItemAnnotated;
    const bool shortParent = m.parent >= 0 && m.parent < 256;
    if (shortParent) f |= kItemShortParent;
    if (m.lt < 8) f |= static_cast<uint8_t>(kItemShortLt + m.lt);
    out.push_back(f);
    if (notes) {
      putU16(out, m.comm);
      putText(out, bef);
      putText(out, aft);
    }
    if (shortParent) {
      out.push_back(static_cast<uint8_t>(m.parent));
    } else {
      putI32(out, m.parent);
    }
    if (m.lt >= 8) out.push_back(m.lt);
    out.push_back(m.flags);
    out.insert(out.end(), m.mv.begin(), m.mv.begin() + m.SquaresUsed());
  }
  return true;
}

bool DecodeGameBlock(const uint8_t* data, size_t size, TGame& g, bool legacy) {
  const TypeOfGame t = g.Header.TypeOfGame;
  if (!IsValidVariant(t)) return false;
  const int32_t last = g.Header.LastMove;
  // Every item takes a few bytes at least: a LastMove the block cannot hold
  // is a fault, found before anything is sized from it.
  if (last < 0 || last > kMaxGameMoves || static_cast<uint64_t>(last) * minItemBytes(legacy) > size) return false;
  BlockReader r(data, size);
  // 1. Start position.
  if (r.u8() == 1) {
    if (!legacy || Rules(t).SquareCount == 72) {
      r.bytes(g.StartBoard.data(), g.StartBoard.size());
    } else {
      TPackedBoard old{};
      r.bytes(old.data(), old.size());
      TBoard board;
      UnpackBoardOld(old, board.b);
      PackBoard(board, g.StartBoard);
    }
  } else {
    g.StartBoard = StandardStartPacked(t);
  }
  // 2. Room for the moves.
  const size_t need = static_cast<size_t>(last) + 1;
  if (g.Moves.size() < need) g.Moves.resize(need);
  if (g.CommentsBef.size() < g.Moves.size()) g.CommentsBef.resize(g.Moves.size());
  if (g.CommentsAft.size() < g.Moves.size()) g.CommentsAft.resize(g.Moves.size());
  // 3. Game comment.
  if (legacy) {
    g.CommentsAft[0].clear();
  } else {
    r.text(g.CommentsAft[0]);
  }
  // 4. Move items. A damaged move keeps the rest of the game readable: one
  // whose squares leave the board stays as stored (shown as "ERR", never
  // played); one whose parent is not a move of the tree hangs under the root
  // as such a move, off the main line, so that it is seen but not played.
  for (int32_t i = 1; i <= last && r.ok(); ++i) {
    TMove& m = g.Moves[i];
    if (!decodeMove(r, m, g.CommentsBef[i], g.CommentsAft[i], legacy)) return false;
    if (!m.free && (m.parent < 0 || m.parent > last || m.parent == i)) {
      m.parent = 0;
      m.main = 0;
      m.lt = 0;
      m.mv.fill(0);
    }
  }
  return r.ok();
}

void FirstChildren(const TGame& g, std::vector<int32_t>& first) {
  const int32_t last = std::min<int32_t>(g.Header.LastMove, static_cast<int32_t>(g.Moves.size()) - 1);
  first.assign(static_cast<size_t>(std::max(last, 0)) + 1, 0);
  for (int32_t i = 1; i <= last; ++i) {
    const TMove& m = g.Moves[i];
    if (m.free || m.parent < 0 || m.parent > last) continue;
    int32_t& f = first[static_cast<size_t>(m.parent)];
    if (m.main) {
      f = i;
    } else if (f == 0) {
      f = i;
    }
  }
}

void ComputeDerivedFields(TGame& g) {
  TGameHeader& h = g.Header;
  const int32_t last = std::min<int32_t>(h.LastMove, static_cast<int32_t>(g.Moves.size()) - 1);
  // ShowFrom must name a move in use.
  if (h.ShowFrom != 0 && (h.ShowFrom < 0 || h.ShowFrom > last || g.Moves[h.ShowFrom].free)) h.ShowFrom = 0;
  // 1. Crc.
  h.Crc = 0;
  // 2. GameLength from the main line, whose moves get their `main` mark.
  std::vector<int32_t> first;
  FirstChildren(g, first);
  int plies = 0;
  for (int32_t node = first.empty() ? 0 : first[0]; node != 0 && plies <= last; node = first[node]) {
    g.Moves[node].main = 1;
    ++plies;
  }
  h.GameLength = static_cast<uint16_t>(std::min((plies + 1) / 2, 255));
  // 3. Flags: the deletion bit survives; the summary bits are derived.
  h.Flags &= kHdrDeleted;
  if (g.StartBoard != StandardStartPacked(h.TypeOfGame)) {
    TBrd b{};
    UnpackBoard(g.StartBoard, b);
    const TPieceCount c = CountPieces(b);
    const int full = IsValidVariant(h.TypeOfGame) ? fullComplement(Rules(h.TypeOfGame).SquareCount) : -1;
    h.Flags |= (c.whitePieces == c.blackPieces && c.whitePieces == full) ? kHdrFullPiecesSetup : kHdrOtherSetup;
  }
  int items = 0, variations = 0;
  size_t bytes = 0;
  for (int32_t i = 1; i <= last; ++i) {
    const TMove& m = g.Moves[i];
    if (m.free) continue;
    if (!m.main) ++variations;
    if (m.comm != 0) ++items;
    for (const std::string* c : {&commentAt(g.CommentsBef, i), &commentAt(g.CommentsAft, i)}) {
      if (c->empty()) continue;
      ++items;
      bytes += c->size();
    }
  }
  if (items > 5 || bytes > 300) {
    h.Flags |= kHdrManyComments;
  } else if (items > 0) {
    h.Flags |= kHdrFewComments;
  }
  if (variations > 5) {
    h.Flags |= kHdrManyVariations;
  } else if (variations > 0) {
    h.Flags |= kHdrFewVariations;
  }
}

}  // namespace veltra
