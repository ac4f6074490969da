#include "game/pdn_writer.h"

#include "game/pdn_reader.h"
#include "rules/notation.h"
#include "rules/position_text.h"

namespace veltra {
namespace {

// Result text of the Result tag and the end of the move text.
std::string resultText(const TGame& g) {
  if (GameSettings.ResType == 0 && g.Header.Result == kResultDraw) return "1/2-1/2";
  return std::string(ResultText(g.Header.Result, GameSettings.ResType));
}

std::string tagLine(const char* english, const char* italian, const std::string& value) {
  return std::string(GameSettings.UseItalPDN ? italian : english) + "\"" + value + "\"]\n";
}

// A comment inside braces, its text as written (runs of blanks included)
// except what would not read back: a "}" without its "{" would end the
// comment early, so it is dropped and a "{" left open is closed; a line
// break could start a line with "[" (a tag line), so it becomes a blank.
std::string braced(const std::string& comment) {
  std::string s = "{ ";
  int depth = 0;
  for (size_t i = 0; i < comment.size(); ++i) {
    const char ch = comment[i];
    if (ch == '\r' || ch == '\n') {
      if (ch == '\r' && i + 1 < comment.size() && comment[i + 1] == '\n') ++i;
      s += ' ';
      continue;
    }
    if (ch == '}' && depth == 0) continue;
    if (ch == '{') ++depth;
    if (ch == '}') --depth;
    s += ch;
  }
  s.append(static_cast<size_t>(depth), '}');
  return s + " } ";
}

std::string annotationCodes(uint16_t comm) {
  static const char* kMove[7] = {"", "$3 ", "$1 ", "$5 ", "$6 ", "$2 ", "$4 "};
  static const char* kPos[8] = {"", "$16 ", "$14 ", "$10 ", "$15 ", "$17 ", "", "$13 "};
  std::string s;
  const int mm = comm & 0x0F, pm = (comm >> 4) & 0x0F;
  if (mm >= 1 && mm <= 6) s += kMove[mm];
  if (!(comm & 0x80) && pm >= 1 && pm <= 7) s += kPos[pm];
  return s;
}

std::string moveText(const TGame& g, int32_t i, int ply) {
  std::string s;
  const TypeOfGame t = g.Header.TypeOfGame;
  if (i < static_cast<int32_t>(g.CommentsBef.size()) && !g.CommentsBef[i].empty()) s += braced(g.CommentsBef[i]);
  const int a = ply + (g.Header.FirstMove == black ? 1 : 0) + g.Header.NumerationFrom;
  if (a % 2 == 1) s += std::to_string((a + 1) / 2) + ". ";
  s += MoveToText(g.Moves[i], t, kNotationFull, "x") + " ";
  if (i < static_cast<int32_t>(g.CommentsAft.size()) && !g.CommentsAft[i].empty()) s += braced(g.CommentsAft[i]);
  s += annotationCodes(g.Moves[i].comm);
  return s;
}

std::string dateText(const TDateRec& d) {
  std::string s = d.Year != 0 ? std::to_string(d.Year) : std::string();
  if (d.Month != 0) s += "." + std::to_string(d.Month);
  if (d.Day != 0) s += "." + std::to_string(d.Day);
  return s;
}

// The 12-man position on every 8x8 board, the variant's own on the others.
// Thai games always carry their start: a reader without a FEN starts them
// from the Thai position, so even the 12-man start must be written.
bool isStandardStart(const TGame& g) {
  const TypeOfGame t = g.Header.TypeOfGame;
  if (t == kThai) return false;
  const int n = VariantRules[t].SquareCount;
  TBoard standard;
  standard.b = StartPosition(n == 32 ? static_cast<TypeOfGame>(kRussian) : t);
  TPackedBoardNew packed;
  PackBoard(standard, packed);
  return packed == g.StartBoard;
}

}  // namespace

int GameTypeOfVariant(TypeOfGame t) {
  static constexpr int kTypes[13] = {0, 25, 21, 26, 23, 22, 20, 29, 24, 40, 41, 27, 31};
  return t <= kVariantCount ? kTypes[t] : 0;
}

std::string PdnMoveText(const TGame& g) {
  if (!IsValidVariant(g.Header.TypeOfGame)) return resultText(g);
  const auto kids = ChildLists(g);
  struct Frame {
    int32_t node;
    int ply;
    size_t nextVariation;  // 0: the first child is still to be written
    bool isVariation;
  };
  std::string text;
  std::vector<Frame> stack{{0, 1, 0, false}};
  // WriteLine(node, ply) without recursion: each frame is one line.
  while (!stack.empty()) {
    Frame& f = stack.back();
    const auto& k = kids[f.node];
    if (f.nextVariation == 0) {
      if (k.empty()) {
        if (f.isVariation) text += ") ";
        stack.pop_back();
        continue;
      }
      text += moveText(g, k[0], f.ply);
      f.nextVariation = 1;
    }
    if (f.nextVariation < k.size()) {
      const int32_t kv = k[f.nextVariation++];
      text += "( " + moveText(g, kv, f.ply);
      const Frame v{kv, f.ply + 1, 0, true};
      stack.push_back(v);
      continue;
    }
    f.node = k[0];
    ++f.ply;
    f.nextVariation = 0;
  }
  return text + resultText(g);
}

std::string WrapPdnText(const std::string& text) {
  std::string out;
  size_t s = 0;
  // s is 0-based: more than 70 characters after the one at s, and the line
  // ends at the first space at least 70 characters after s.
  while (text.size() - s - 1 > 70) {
    size_t i = text.find(' ', s + 70);
    // A line must not start with "[": a reader would take a line like
    // "[#] ... [#]" in a comment for a tag line.
    while (i != std::string::npos && i + 1 < text.size() && text[i + 1] == '[') i = text.find(' ', i + 1);
    if (i == std::string::npos) break;  // the rest is one word: it stays whole
    out.append(text, s, i - s + 1);
    out += '\n';
    s = i + 1;
  }
  out.append(text, s, std::string::npos);
  out += '\n';
  return out;
}

void WritePdnGame(const TGame& g, std::string& out) {
  const TGameHeader& h = g.Header;
  const TypeOfGame t = h.TypeOfGame;
  const bool swap = t == kEnglish || t == kPool;
  // 1. Names; English and Pool call the first mover Black.
  out += swap ? tagLine("[Black ", "[Nero ", g.WhiteName) : tagLine("[White ", "[Bianco ", g.WhiteName);
  out += swap ? tagLine("[White ", "[Bianco ", g.BlackName) : tagLine("[Black ", "[Nero ", g.BlackName);
  // 2. Ratings.
  if (h.White.Rating != 0) out += "[ELO1 \"" + std::to_string(h.White.Rating) + "\"]\n";
  if (h.Black.Rating != 0) out += "[ELO2 \"" + std::to_string(h.Black.Rating) + "\"]\n";
  // 3. Event and site.
  out += tagLine("[Event ", "[Dati ", g.Tournament);
  out += tagLine("[Site ", "[Localita ", g.Site);
  // 4. Round.
  std::string round = h.Round != 0 ? std::to_string(h.Round) : std::string();
  if (h.Subround != 0) round += "." + std::to_string(h.Subround);
  out += tagLine("[Round ", "[Turno ", round);
  // 5. Date, 6. result, 7. variant.
  out += tagLine("[Date ", "[Anno ", dateText(h.Date));
  out += tagLine("[Result ", "[Esito ", resultText(g));
  out += "[GameType \"" + std::to_string(GameTypeOfVariant(t)) + "\"]\n";
  // 8. The start position when it is not the standard one.
  if (IsValidVariant(t) && !isStandardStart(g)) {
    out += "[Setup \"1\"]\n";
    TBrd b;
    UnpackBoard(g.StartBoard, b);
    out += PositionToFen(b, static_cast<TDColor>(h.FirstMove & 1), t, GameSettings.UseItalPDN) + "\n";
  }
  // 9. and 10. The move text.
  out += "\n";
  out += WrapPdnText(PdnMoveText(g));
  out += "\n";
}

void WritePdnGame(const TGame& game, std::ostream& out) {
  std::string text;
  WritePdnGame(game, text);
  out << text;
}

}  // namespace veltra
