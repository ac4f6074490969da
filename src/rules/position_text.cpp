#include "rules/position_text.h"

#include <cctype>
#include <string>

#include "rules/notation.h"

namespace veltra {
namespace {

// English and Pool call the side that moves first Black.
bool swapsColours(TypeOfGame t) { return t == kEnglish || t == kPool; }

bool isBlank(char ch) { return static_cast<unsigned char>(ch) <= ' '; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The pieces of one colour, ascending, "K" before kings, names in mode 1.
std::string pieceList(const TBrd& b, int sign, TypeOfGame t) {
  std::string list;
  const int n = VariantRules[t].SquareCount;
  for (int s = 1; s <= n; ++s) {
    const int code = b[s - 1];
    if (code == 0 || (code > 0) != (sign > 0)) continue;
    if (code == 2 || code == -2) list += 'K';
    list += SquareName(s, t, kNotationShort);
    list += ',';
  }
  if (!list.empty()) list.pop_back();
  return list;
}

// Side letter of the FEN: W or B as the variant's users call the side.
char sideLetter(TDColor side, TypeOfGame t) {
  const bool whiteWord = (side == white) != swapsColours(t);
  return whiteWord ? 'W' : 'B';
}

// The internal square a FEN item names, or 0.
int fenSquare(std::string_view item, TypeOfGame t) {
  // Boards whose numbers the older rules below do not cover, and Spanish,
  // whose squares are written as internal numbers: the inverse of the names.
  if (t == kSpanish || t == kFrisian || t == kSpantsiretti || t == kCanadian) return SquareFromName(item, t);
  std::string lower(item);
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  for (int s = 1; s <= 32; ++s) {
    if (lower == AlgebraicSquares32[s - 1]) return VariantRules[t].SquareCount >= s ? s : 0;
  }
  if (item.empty() || item.size() > 3) return 0;
  int n = 0;
  for (char ch : item) {
    if (ch < '0' || ch > '9') return 0;
    n = n * 10 + (ch - '0');
  }
  int s;
  if (t == kInternational) {
    if (n < 1 || n > 50) return 0;
    s = 51 - n;
    static const int kMirror5[5] = {4, 2, 0, -2, -4};
    return s + kMirror5[(s - 1) % 5];
  }
  if (n < 1 || n > 32) return 0;
  s = (t == kEnglish || t == kPool) ? n : 33 - n;
  if (t == kItalian) return s;
  static const int kMirror4[4] = {3, 1, -1, -3};
  return s + kMirror4[(s - 1) % 4];
}

void readPieceList(std::string_view list, int sign, TypeOfGame t, TBrd& b) {
  while (!list.empty()) {
    const size_t comma = list.find(',');
    std::string_view item = trim(list.substr(0, comma));
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    int code = sign;
    if (!item.empty() && item.front() == 'K') {
      code = 2 * sign;
      item = trim(item.substr(1));
    }
    const int s = fenSquare(item, t);
    if (s >= 1 && s <= VariantRules[t].SquareCount) b[s - 1] = static_cast<int8_t>(code);
  }
}

}  // namespace

std::string PositionToFenValue(const TBrd& b, TDColor side, TypeOfGame t) {
  const bool swap = swapsColours(t);
  std::string fen;
  fen += sideLetter(side, t);
  fen += ':';
  fen += swap ? 'B' : 'W';
  fen += pieceList(b, 1, t);
  fen += swap ? ":W" : ":B";
  fen += pieceList(b, -1, t);
  fen += '.';
  return fen;
}

std::string PositionToFen(const TBrd& b, TDColor side, TypeOfGame t, bool useItalPdn) {
  return std::string(useItalPdn ? "[Posizione \"" : "[FEN \"") + PositionToFenValue(b, side, t) + "\"]";
}

void FenToPosition(TypeOfGame t, std::string_view text, TBrd& b, TDColor& side) {
  b.fill(0);
  side = white;
  if (!IsValidVariant(t)) return;
  // 1. Side to move.
  const std::string_view head = text.substr(0, 2);
  if (swapsColours(t)) {
    side = head == "W:" ? black : white;
  } else {
    side = head == "B:" ? black : white;
  }
  // 2. The piece lists.
  std::string_view rest = text.size() > 2 ? text.substr(2) : std::string_view();
  while (true) {
    const size_t colon = rest.find(':');
    std::string_view part = trim(rest.substr(0, colon));
    if (!part.empty() && part.back() == '.') part.remove_suffix(1);
    if (!part.empty() && (part.front() == 'W' || part.front() == 'B')) {
      int sign = part.front() == 'W' ? 1 : -1;
      if (swapsColours(t)) sign = -sign;
      // 3. and 4. Items and their squares.
      readPieceList(part.substr(1), sign, t, b);
    }
    if (colon == std::string_view::npos) break;
    rest = rest.substr(colon + 1);
  }
}

bool SplitTagLine(std::string_view line, std::string& tag, std::string& value) {
  line = trim(line);
  const size_t quote = line.find('"');
  if (quote != std::string_view::npos) {
    tag = std::string(trim(line.substr(quote >= 1 ? 1 : 0, quote >= 1 ? quote - 1 : 0)));
    std::string_view v = quote + 1 < line.size() ? line.substr(quote + 1, line.size() - quote - 2) : std::string_view();
    const size_t last = v.rfind('"');
    v = last == std::string_view::npos ? std::string_view() : v.substr(0, last);
    value = std::string(trim(v));
    return true;
  }
  const size_t space = line.find(' ');
  if (space != std::string_view::npos) {
    tag = std::string(trim(line.substr(1, space - 1)));
    value = std::string(trim(line.substr(space + 1, line.size() - space - 2)));
    return true;
  }
  return false;
}

std::string PositionToNotationText(const TBrd& b, TDColor side, TypeOfGame t, const TPositionWords& words) {
  const bool swap = swapsColours(t);
  std::string text = sideLetter(side, t) == 'W' ? words.whiteMoves : words.blackMoves;
  text += ": ";
  text += swap ? words.blackName : words.whiteName;
  text += ' ';
  text += pieceList(b, 1, t);
  text += "; ";
  text += swap ? words.whiteName : words.blackName;
  text += ' ';
  text += pieceList(b, -1, t);
  return text;
}

std::vector<std::string> DiagramRows(const TBrd& b, TypeOfGame t, bool mirrored, bool swapColours) {
  std::vector<std::string> grid;
  if (!IsValidVariant(t)) return grid;
  const int cols = BoardFiles(t), rows = BoardRanks(t), w = SquaresPerRow(t);
  // Dark squares start in the second column of the top row, or in the first
  // when the board is drawn mirrored.
  for (int r = 0; r < rows; ++r) {
    grid.emplace_back(static_cast<size_t>(cols), ' ');
    for (int c = 0; c < cols; ++c) grid[r][c] = ((r + c) % 2 == 1) != mirrored ? 'i' : ' ';
  }
  for (int s = 1; s <= VariantRules[t].SquareCount; ++s) {
    const int place = (s - 1) % w;
    int col = 2 * (mirrored ? (w - 1 - place) : place);
    const int row = rows - 1 - (s - 1) / w;
    if ((row % 2 == 0) != mirrored) ++col;
    int code = b[s - 1];
    if (swapColours) code = -code;
    char ch = 'i';
    switch (code) {
      case 1: ch = 'f'; break;
      case 2: ch = 'c'; break;
      case -1: ch = 'e'; break;
      case -2: ch = 'a'; break;
      default: break;
    }
    grid[row][col] = ch;
  }
  return grid;
}

std::string PositionToDiagramText(const TBrd& b, TypeOfGame t) {
  if (!IsValidVariant(t)) return std::string();
  const int cols = BoardFiles(t);
  std::string text = "5" + std::string(cols, '1') + "6\r\n";
  for (const std::string& row : DiagramRows(b, t, t == kItalian || t == kSpanish, swapsColours(t)))
    text += "4" + row + "3\r\n";
  text += "7" + std::string(cols, '2') + "8\r\n";
  return text;
}

bool PasteFen(std::string_view clip, TypeOfGame t, TBrd& b, TDColor& side) {
  std::string tag, value;
  if (!SplitTagLine(clip, tag, value)) return false;
  if (tag != "FEN" && tag != "Posizione") return false;
  FenToPosition(t, value, b, side);
  return true;
}

}  // namespace veltra

namespace veltra {

bool ReadFenStrict(TypeOfGame t, std::string_view text, TBrd& b, TDColor& side, std::string* error) {
  auto fail = [error](std::string msg) {
    if (error) *error = std::move(msg);
    return false;
  };
  // A whole tag line is unwrapped to its value; a value wrapped in tags again
  // and again is refused after a few levels, not followed down the text.
  constexpr int kMaxTagLevels = 4;
  std::string unwrapped;
  text = trim(text);
  for (int level = 0; !text.empty() && text.front() == '['; ++level) {
    if (level == kMaxTagLevels) return fail("FEN tag lines nested more than " + std::to_string(kMaxTagLevels) + " deep");
    std::string tag, value;
    if (!SplitTagLine(text, tag, value)) return fail("not a FEN tag line");
    unwrapped = std::move(value);
    text = trim(unwrapped);
  }
  if (!IsValidVariant(t)) return fail("no variant");
  if (text.empty()) return fail("the FEN is empty");
  if (text.size() < 2 || (text[0] != 'W' && text[0] != 'B') || text[1] != ':')
    return fail("the side to move must be W: or B:");
  std::string_view rest = text.substr(2);
  int lists = 0;
  while (true) {
    const size_t colon = rest.find(':');
    std::string_view part = trim(rest.substr(0, colon));
    if (!part.empty() && part.back() == '.') part.remove_suffix(1);
    if (part.empty() || (part.front() != 'W' && part.front() != 'B')) {
      return fail("a piece list must begin with W or B: \"" + std::string(part) + "\"");
    }
    ++lists;
    std::string_view items = part.substr(1);
    while (!items.empty()) {
      const size_t comma = items.find(',');
      std::string_view item = trim(items.substr(0, comma));
      items = comma == std::string_view::npos ? std::string_view() : items.substr(comma + 1);
      if (!item.empty() && item.front() == 'K') item = trim(item.substr(1));
      const int s = fenSquare(item, t);
      if (s < 1 || s > VariantRules[t].SquareCount) {
        return fail("\"" + std::string(item) + "\" is not a square of " + std::string(VariantName(t)));
      }
    }
    if (colon == std::string_view::npos) break;
    rest = rest.substr(colon + 1);
  }
  if (lists != 2) return fail("a FEN needs two piece lists");
  TBrd read{};
  TDColor readSide = white;
  FenToPosition(t, text, read, readSide);
  if (std::string why = ImpossiblePosition(read, t); !why.empty()) return fail(std::move(why));
  b = read;
  side = readSide;
  return true;
}

std::string ImpossiblePosition(const TBrd& b, TypeOfGame t) {
  for (int sq = 1; sq <= VariantRules[t].SquareCount; ++sq) {
    const int8_t code = b[static_cast<size_t>(sq - 1)];
    if ((code == 1 && IsPromotionSquare(sq, white, t)) || (code == -1 && IsPromotionSquare(sq, black, t))) {
      return "a man on its crowning row (square " + SquareName(sq, t, kNotationShort) + ")";
    }
  }
  return std::string();
}

}  // namespace veltra
