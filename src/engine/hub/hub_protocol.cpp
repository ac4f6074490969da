#include "engine/hub/hub_protocol.h"

#include <algorithm>

#include "rules/notation.h"
#include "rules/position_text.h"

namespace veltra::hub {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool isNumberText(std::string_view s) {
  return !s.empty() && s.size() <= 2 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<std::string_view> splitOn(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == sep) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

}  // namespace

bool THubLine::Has(std::string_view name) const {
  return std::any_of(args.begin(), args.end(), [name](const auto& a) { return a.first == name; });
}

std::string THubLine::Value(std::string_view name, const std::string& fallback) const {
  for (const auto& a : args)
    if (a.first == name) return a.second;
  return fallback;
}

bool ParseHubLine(std::string_view text, THubLine& out, std::string* error) {
  out = THubLine();
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return false;
  };
  for (char c : text)
    if ((static_cast<unsigned char>(c) < 32 && c != '\t') || c == 127) return fail("control character in line");
  size_t i = 0;
  auto skipBlanks = [&] {
    while (i < text.size() && isBlank(text[i])) ++i;
  };
  skipBlanks();
  while (i < text.size() && !isBlank(text[i])) out.command += text[i++];
  while (true) {
    skipBlanks();
    if (i >= text.size()) break;
    std::string name, value;
    while (i < text.size() && !isBlank(text[i]) && text[i] != '=') name += text[i++];
    if (i < text.size() && text[i] == '=') {
      ++i;
      if (i < text.size() && text[i] == '"') {
        const size_t close = text.find('"', i + 1);
        if (close == std::string_view::npos) return fail("unclosed quote");
        value = std::string(text.substr(i + 1, close - i - 1));
        i = close + 1;
      } else {
        while (i < text.size() && !isBlank(text[i])) value += text[i++];
      }
    }
    if (name.empty()) return fail("argument without a name");
    out.args.emplace_back(std::move(name), std::move(value));
  }
  return true;
}

std::string HubValue(std::string_view value) {
  std::string clean;
  for (char c : value)
    if (c != '"' && static_cast<unsigned char>(c) >= 32 && c != 127) clean += c;
  const bool quote = clean.empty() || clean.find_first_of(" \t=") != std::string::npos;
  return quote ? "\"" + clean + "\"" : clean;
}

bool HubVariant(std::string_view name, TypeOfGame& t) {
  if (name == "normal" || name == "international") {
    t = kInternational;
    return true;
  }
  if (name == "frisian") {
    t = kFrisian;
    return true;
  }
  return false;
}

std::string HubVariantName(TypeOfGame t) { return t == kFrisian ? "frisian" : "normal"; }

int HubSquareFromNumber(int number, TypeOfGame t) {
  if (number < 1 || number > 50) return 0;
  return SquareFromName(std::to_string(number), t);
}

int HubSquareNumber(int square, TypeOfGame t) {
  const std::string name = SquareName(square, t, kNotationShort);
  return name.empty() ? 0 : std::stoi(name);
}

std::string HubPosition(const TBoard& board, TDColor side, TypeOfGame t) {
  std::string text(1, side == white ? 'W' : 'B');
  for (int n = 1; n <= 50; ++n) {
    const int sq = HubSquareFromNumber(n, t);
    const int8_t code = sq > 0 ? board.b[sq - 1] : 0;
    text += code == 1 ? 'w' : code == 2 ? 'W' : code == -1 ? 'b' : code == -2 ? 'B' : 'e';
  }
  return text;
}

bool ReadHubPosition(std::string_view text, TypeOfGame t, TBoard& board, TDColor& side, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (VariantRules[t].SquareCount != 50) return fail("not a 10x10 variant");
  if (text.size() != 51) return fail("a position has 51 characters");
  if (text[0] != 'W' && text[0] != 'B') return fail("the side to move is W or B");
  TBoard b;
  for (int n = 1; n <= 50; ++n) {
    const char c = text[static_cast<size_t>(n)];
    int8_t code = 0;
    switch (c) {
      case 'w': code = 1; break;
      case 'W': code = 2; break;
      case 'b': code = -1; break;
      case 'B': code = -2; break;
      case 'e': code = 0; break;
      default: return fail("bad square character '" + std::string(1, c) + "'");
    }
    const int sq = HubSquareFromNumber(n, t);
    if (sq == 0) return fail("no such square");
    b.b[sq - 1] = code;
  }
  if (std::string why = ImpossiblePosition(b.b, t); !why.empty()) return fail(why);
  board = b;
  side = text[0] == 'W' ? white : black;
  return true;
}

std::string HubMoveText(const TMove& m, TypeOfGame t) {
  std::string text = std::to_string(HubSquareNumber(m.mv[0], t));
  if (m.lt == 0) return text + "-" + std::to_string(HubSquareNumber(m.mv[1], t));
  text += "x" + std::to_string(HubSquareNumber(m.Dest(), t));
  for (int i = 1; i <= m.lt && i <= kMaxCaptured; ++i) text += "x" + std::to_string(HubSquareNumber(m.mv[2 * i - 1], t));
  return text;
}

bool FindMoveBySquares(const TBoard& board, TDColor side, TypeOfGame t, int from, int to, const std::vector<int>& taken,
                       TMove& out) {
  const int f = HubSquareFromNumber(from, t), d = HubSquareFromNumber(to, t);
  if (f == 0 || d == 0) return false;
  std::vector<int> want;
  for (int n : taken) {
    const int sq = HubSquareFromNumber(n, t);
    if (sq == 0) return false;
    want.push_back(sq);
  }
  std::sort(want.begin(), want.end());
  TMoveListBuffer buffer;
  int count = 0;
  GenerateMoves(board, side, buffer.list(), t, count);
  removedoublemoves(count, buffer.list(), board, t);
  int found = 0;
  for (int i = 0; i < count && i < kMaxMoves; ++i) {
    const TMove& m = buffer.list()[i];
    if (m.mv[0] != f || m.Dest() != d) continue;
    if (!want.empty() || m.lt == 0) {
      std::vector<int> got;
      for (int k = 1; k <= m.lt && k <= kMaxCaptured; ++k) got.push_back(m.mv[2 * k - 1]);
      std::sort(got.begin(), got.end());
      if (got != want) continue;
    }
    if (found++ == 0) out = m;
  }
  return found == 1;
}

bool FindHubMove(std::string_view text, const TBoard& board, TDColor side, TypeOfGame t, TMove& out,
                 std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (text.size() > 200) return fail("move text too long");
  const bool capture = text.find('x') != std::string_view::npos;
  const std::vector<std::string_view> parts = splitOn(text, capture ? 'x' : '-');
  if (parts.size() < 2 || (!capture && parts.size() != 2)) return fail("malformed move " + std::string(text));
  std::vector<int> numbers;
  for (std::string_view p : parts) {
    if (!isNumberText(p)) return fail("malformed move " + std::string(text));
    numbers.push_back(std::stoi(std::string(p)));
  }
  const std::vector<int> taken(numbers.begin() + 2, numbers.end());
  if (!FindMoveBySquares(board, side, t, numbers[0], numbers[1], taken, out))
    return fail("illegal move " + std::string(text));
  if (capture != (out.lt > 0)) return fail("illegal move " + std::string(text));
  return true;
}

}  // namespace veltra::hub

namespace veltra::hub {

TGame GameFrom(TypeOfGame t, const TBoard& board, TDColor side, const std::vector<TMove>& moves) {
  TGame game;
  ClearGame(game, t);
  PackBoard(board, game.StartBoard);
  game.Header.FirstMove = side;
  GoToNode(game, 0);
  for (const TMove& m : moves) {
    const int32_t node = AddMove(game, m, game.CurMovPos);
    if (node == 0) break;
    GoToNode(game, node);
  }
  return game;
}

}  // namespace veltra::hub
