#include "game/rtf_writer.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "rules/movegen.h"
#include "rules/notation.h"
#include "game/variation_walk.h"
#include "rules/position_text.h"
#include "game/work_file.h"

namespace veltra {
namespace {

bool isStandardStart(const TPackedBoardNew& start) {
  static const TypeOfGame kBoards[] = {kRussian, kInternational, kSpantsiretti, kCanadian};
  for (TypeOfGame t : kBoards) {
    TBoard b;
    b.b = StartPosition(t);
    TPackedBoardNew packed;
    PackBoard(b, packed);
    if (packed == start) return true;
  }
  return false;
}

std::string indent(int level) { return "\\lin" + std::to_string(150 * level) + " "; }

// The writing of one game's moves along the shared variation walk.
class GameWriter : public TVariationWalker {
 public:
  GameWriter(const TGame& g, const TRtfStyle& style, std::string& out)
      : g_(g), style_(style), out_(out), kids_(ChildLists(g)), t_(g.Header.TypeOfGame) {}

  // WriteComment: the text, and at its first "[#]" a diagram of `position`.
  void comment(const std::string& text, const TBoard& position, int level);
  void writeLine(const TBoard& start) { WalkVariations(g_, kids_, start, *this); }

  void OnMove(const TWalkMove& m) override;
  void OnToken(const char* token, int style, int level) override { move(token, style, nullptr, level, false, 0); }
  void OnBlockStart(int) override { out_ += "\\par"; }
  void OnParagraphOpen(int level) override { out_ += indent(level + 1); }
  void OnParagraphClose(int level) override { out_ += "\\par" + indent(level); }

 private:
  // WriteMove: a token (no move) or the move `m`.
  void move(const std::string& text, int style, const TWalkMove* m, int level, bool numberNeeded, int ply);
  const std::string& before(int32_t node) const {
    return node < static_cast<int32_t>(g_.CommentsBef.size()) ? g_.CommentsBef[node] : kNone;
  }
  const std::string& after(int32_t node) const {
    return node < static_cast<int32_t>(g_.CommentsAft.size()) ? g_.CommentsAft[node] : kNone;
  }

  static inline const std::string kNone;
  const TGame& g_;
  const TRtfStyle& style_;
  std::string& out_;
  std::vector<std::vector<int32_t>> kids_;
  TypeOfGame t_;
};

void GameWriter::comment(const std::string& text, const TBoard& position, int level) {
  out_ += "\\b0\\i0 ";
  const size_t mark = text.find("[#]");
  if (mark == std::string::npos) {
    out_ += RtfEscape(text);
    return;
  }
  out_ += RtfEscape(text.substr(0, mark));
  out_ += RtfDiagram(position.b, t_, style_);
  out_ += indent(level + 1);
  out_ += RtfEscape(text.substr(mark + 3));
}

void GameWriter::OnMove(const TWalkMove& m) {
  move(MoveDisplayText(g_.Moves[m.node], t_), m.style, &m, m.level, m.numberNeeded, m.ply);
}

void GameWriter::move(const std::string& text, int style, const TWalkMove* m, int level, bool numberNeeded, int ply) {
  out_ += "\n";
  const int32_t node = m ? m->node : 0;
  // 1. The comment before the move shows the position the move is played from.
  if (node > 0 && !before(node).empty()) comment(before(node) + " ", *m->before, level);
  // 2. The move number.
  std::string shown = NumberedMoveText(g_, text, ply, numberNeeded);
  // 3. The style.
  static const char* kStyles[3] = {"\\b\\i0", "\\b0\\i0", "\\b0\\i"};
  out_ += kStyles[style];
  // 4. The marks.
  if (node > 0) {
    const int mm = MoveMark(g_.Moves[node]), pm = PositionMark(g_.Moves[node]);
    if (mm <= 6) shown += MarkSymbols[mm];
    if (pm <= 7) shown += MarkSymbols[8 + pm];
  }
  // 5. The text, with a space after it that keeps it apart from the next.
  out_ += " " + RtfEscape(shown) + " ";
  // 6. The comment after the move shows the position after it.
  if (node > 0 && !after(node).empty()) comment(after(node) + " ", *m->after, level);
}

const char* const kHex = "0123456789abcdef";

}  // namespace

int WindowsCodePage(std::string_view codePage) {
  std::string s;
  for (char c : codePage) s += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* prefix : {"windows-", "cp"}) {
    const std::string_view p(prefix);
    if (s.size() > p.size() && s.compare(0, p.size(), p) == 0) {
      const std::string digits = s.substr(p.size());
      if (digits.size() <= 5 && digits.find_first_not_of("0123456789") == std::string::npos)
        return std::atoi(digits.c_str());
    }
  }
  return 0;
}

std::string RtfEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\\' || c == '{' || c == '}') {
      out += '\\';
      out += ch;
    } else if (c < 32) {
      out += ' ';
    } else if (c >= 128) {
      out += "\\'";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

std::string RtfDocumentStart() {
  const int cp = WindowsCodePage(GameSettings.CodePage);
  std::string s = "{\\rtf\\ansi";
  if (cp != 0) s += "\\ansicpg" + std::to_string(cp);
  s += "\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\froman ";
  s += kDiagramFontName;
  s += ";}{\\f32\\froman\\fcharset0\\fprq2 Times New Roman;}}\n";
  s += "{\\stylesheet{\\fs24 \\snext Normal;}}\n";
  s += "{\\info{\\author Veltra Moranthe professional}}\n";
  s += "\\pard\\plain\n";
  return s;
}

std::string RtfDiagram(const TBrd& cells, TypeOfGame t, const TRtfStyle& style) {
  if (!IsValidVariant(t)) return std::string();
  bool mirrored = t == kItalian || t == kSpanish;
  bool swap = t == kEnglish || t == kPool;
  if (t == kPool) {
    mirrored = style.ShowJamaican;
    swap = !style.PoolWhiteBottom;
  }
  const std::string frame(static_cast<size_t>(BoardFiles(t)), '1');
  // The paragraph is kept on one page; the next paragraph is a plain one again.
  std::string s = "\\par\\keep\\f1\\qc\\i0\\b0 5" + frame + "6\\line \n";
  for (const std::string& row : DiagramRows(cells, t, mirrored, swap)) s += "4" + row + "3\\line \n";
  s += "7" + std::string(frame.size(), '2') + "8\\par\\pard\\f0\\qj\n";
  return s;
}

std::string RtfGameText(int n, const TGame& g, const TRtfStyle& style) {
  std::string out;
  // 1. The heading: number and players (paragraph settings of the game before reset).
  out += "\\pard\\qc\\fs28\\b " + std::to_string(n) + ". " + RtfEscape(g.WhiteName);
  if (!g.BlackName.empty()) out += " - " + RtfEscape(g.BlackName);
  // 2. The title line.
  out += "\\b0\\par\\fs24\\i " + RtfEscape(GameTitle(g, true)) + "\n";
  // 3. The start position when it is not a standard one.
  if (IsValidVariant(g.Header.TypeOfGame) && !isStandardStart(g.StartBoard)) {
    out += RtfDiagram(GameStartBoard(g).b, g.Header.TypeOfGame, style);
  } else {
    out += "\\par\\par\n";
  }
  // 4. The game comments.
  out += "\\i0\\qj ";
  if (IsValidVariant(g.Header.TypeOfGame) && !g.Moves.empty()) {
    GameWriter w(g, style, out);
    const TBoard start = GameStartBoard(g);
    if (!g.CommentsBef.empty() && !g.CommentsBef[0].empty()) w.comment(g.CommentsBef[0] + " ", start, 0);
    if (!g.CommentsAft.empty() && !g.CommentsAft[0].empty()) w.comment(g.CommentsAft[0] + " ", start, 0);
    // 5. The moves.
    w.writeLine(start);
  }
  // 6. The result.
  if (GameSettings.ResType == 0 && g.Header.Result == kResultDraw) {
    out += "\n\\f32\\b\\'bd-\\'bd\\f0";
  } else {
    out += "\n\\b " + std::string(ResultText(g.Header.Result, GameSettings.ResType));
  }
  out += "\\b0\\par\\par\n";
  return out;
}

// ---- The document -----------------------------------------------------------------

TRtfDocument::~TRtfDocument() { Abandon(); }

void TRtfDocument::Abandon() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
    std::error_code ec;
    std::filesystem::remove(temp_, ec);
  }
}

bool TRtfDocument::write(const std::string& text) {
  if (!file_ || failed_) return false;
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) failed_ = true;
  return !failed_;
}

bool TRtfDocument::RtfBegin(const std::string& fileName, std::string* error) {
  Abandon();
  path_ = fileName;
  temp_ = fileName + ".part";
  failed_ = false;
  file_ = CreateWorkStream(temp_);
  if (!file_) {
    if (error) *error = "Cannot create " + fileName;
    return false;
  }
  return write(RtfDocumentStart());
}

bool TRtfDocument::RtfWriteGame(int n, const TGame& game) { return write(RtfGameText(n, game, Style)); }

bool TRtfDocument::RtfEnd(std::string* error) {
  if (!file_) {
    if (error) *error = "Cannot write " + path_;
    return false;
  }
  write("}\n");
  const bool flushed = std::fflush(file_) == 0 && ::fsync(fileno(file_)) == 0;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  std::error_code ec;
  if (failed_ || !flushed || !closed || (std::filesystem::rename(temp_, path_, ec), ec)) {
    std::filesystem::remove(temp_, ec);
    if (error) *error = "Cannot write " + path_;
    return false;
  }
  return true;
}

}  // namespace veltra
