#include "game/html_writer.h"

#include <iconv.h>

#include <array>
#include <map>
#include <mutex>

#include "game/variation_walk.h"
#include "rules/movegen.h"
#include "rules/notation.h"

namespace veltra {

const char* const kHtmlCreditLine =
    "Made with <a href=\"https://veltra.example.org/\">Veltra Moranthe 3.6</a>";

namespace {

// The UTF-8 form of every byte of a code page, made once per code page.
using TByteTable = std::array<std::string, 256>;

const TByteTable& utf8Table(const std::string& codePage) {
  static std::mutex lock;
  static std::map<std::string, TByteTable> tables;
  std::lock_guard<std::mutex> guard(lock);
  auto found = tables.find(codePage);
  if (found != tables.end()) return found->second;
  TByteTable& t = tables[codePage];
  iconv_t cd = iconv_open("UTF-8", codePage.c_str());
  for (int b = 0; b < 256; ++b) {
    if (b < 128) {
      t[b] = std::string(1, static_cast<char>(b));
      continue;
    }
    char in[1] = {static_cast<char>(b)};
    char out[8] = {};
    char* ip = in;
    char* op = out;
    size_t il = 1, ol = sizeof(out);
    bool ok = false;
    if (cd != reinterpret_cast<iconv_t>(-1)) {
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      ok = iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && il == 0;
    }
    if (ok) {
      t[b] = std::string(out, sizeof(out) - ol);
    } else {
      // Unknown code page or unmapped byte: the Latin-1 character.
      t[b] = std::string{static_cast<char>(0xC0 | (b >> 6)), static_cast<char>(0x80 | (b & 0x3F))};
    }
  }
  if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  return t;
}

// True when the packed start position is one of the standard ones of the
// boards: the 12-man 8x8, the Thai 8x8, 10x10, 12x12 and 10x8 positions.
bool isStandardStart(const TPackedBoardNew& start) {
  static const std::array<TypeOfGame, 5> kBoards = {kRussian, kThai, kInternational, kCanadian, kSpantsiretti};
  for (TypeOfGame t : kBoards) {
    TBoard b;
    b.b = StartPosition(t);
    TPackedBoardNew packed;
    PackBoard(b, packed);
    if (packed == start) return true;
  }
  return false;
}

// The last component of a path.
std::string fileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string markSymbols(const TMove& m) {
  std::string s;
  const int mm = MoveMark(m), pm = PositionMark(m);
  if (mm >= 1 && mm <= 7) s += MarkSymbols[mm];
  if (pm >= 1 && pm <= 7) s += MarkSymbols[8 + pm];
  return s;
}

// One game being written.
class THtmlGameWriter : private TVariationWalker {
 public:
  THtmlGameWriter(const TGame& game, const std::string& pagePath, bool active, bool diagrams, int& pictureNo,
                  const THtmlexportparams& params, const THtmlStyle& style)
      : g_(game),
        t_(game.Header.TypeOfGame),
        pagePath_(pagePath),
        active_(active),
        diagrams_(diagrams),
        pictureNo_(pictureNo),
        params_(params),
        style_(style),
        kids_(ChildLists(game)),
        entryOf_(game.Moves.size(), -1) {}

  bool Write(std::vector<std::string>& out, std::string& error);

 private:
  struct Entry {
    std::string board;
    int before = 0;
    int32_t node = 0;
  };

  // The moves along the shared variation walk.
  void OnMove(const TWalkMove& m) override {
    htmlMove(moveText(m.node), m.style, m.node, m.before, m.after, m.numberNeeded, m.ply);
  }
  void OnToken(const char* token, int style, int) override { htmlMove(token, style, 0, nullptr, nullptr, false, 0); }
  void OnParagraphOpen(int) override { body_.push_back("<div class=\"q\">"); }
  void OnParagraphClose(int) override { body_.push_back("</div>"); }
  void htmlMove(const std::string& text, int style, int32_t node, const TBoard* before, const TBoard* after,
                bool numberNeeded, int ply);
  void htmlComment(const std::string& text, const TBoard& position);
  void picture(const TBoard& position, const std::string& src);
  std::string moveText(int32_t node) const { return MoveDisplayText(g_.Moves[node], t_); }
  int addEntry(const TBoard& position, int before, int32_t node) {
    entries_.push_back({HtmlBoardString(position.b, t_, style_.ShowJamaican, style_.PoolWhiteBottom), before, node});
    return static_cast<int>(entries_.size()) - 1;
  }
  int nextOf(const Entry& e) const;
  void headLines(std::vector<std::string>& out) const;
  void scriptLines(std::vector<std::string>& out) const;

  const TGame& g_;
  const TypeOfGame t_;
  const std::string& pagePath_;
  const bool active_, diagrams_;
  int& pictureNo_;
  const THtmlexportparams& params_;
  const THtmlStyle& style_;
  const std::vector<std::vector<int32_t>> kids_;
  std::vector<int> entryOf_;  // player entry of each node, -1 before it is written
  std::vector<Entry> entries_;
  std::vector<std::string> body_;
  std::string pictureError_;
};

void THtmlGameWriter::picture(const TBoard& position, const std::string& src) {
  ++pictureNo_;
  const std::string n = std::to_string(pictureNo_);
  body_.push_back("<br><br><center><img src=\"" + src + n + ".gif\"></center><br>");
  const std::string path = pagePath_ + ".files/" + n + ".gif";
  if (pictureError_.empty() && (!style_.SavePicture || !style_.SavePicture(position.b, t_, path)))
    pictureError_ = "Cannot write the picture " + path;
}

void THtmlGameWriter::htmlComment(const std::string& text, const TBoard& position) {
  const size_t mark = text.find("[#]");
  if (mark == std::string::npos) {
    body_.push_back(HtmlText(text));
    return;
  }
  body_.push_back(HtmlText(text.substr(0, mark)));
  if (diagrams_) picture(position, active_ ? std::string() : fileNameOf(pagePath_) + ".files/");
  body_.push_back(HtmlText(text.substr(mark + 3)));
}

// HtmlMove: one line for a move (node given) or a token ("(", ";", ")",
// "[", "]": no node, ply 0). `before` and `after` are the positions around
// the move.
void THtmlGameWriter::htmlMove(const std::string& text, int style, int32_t node, const TBoard* before,
                               const TBoard* after, bool numberNeeded, int ply) {
  // 1. The comment before the move shows the position before it.
  if (node != 0 && !g_.CommentsBef[node].empty()) htmlComment(g_.CommentsBef[node] + " ", *before);
  // 2. The move number.
  std::string s = NumberedMoveText(g_, text, ply, numberNeeded);
  // 3.-5. Style, marks, a space.
  if (node != 0) s += markSymbols(g_.Moves[node]);
  s = HtmlText(s) + " ";
  if (style == 0) s = "<b>" + s + "</b>";
  if (style == 2) s = "<i>" + s + "</i>";
  // 6. The link.
  if (node != 0) {
    static const char* const kClass[3] = {"\"lm\"", "\"l1\"", "\"l2\""};
    const char* cls = kClass[style < 0 || style > 2 ? 0 : style];
    if (active_) {
      const int parentEntry = entryOf_[g_.Moves[node].parent];
      const int k = addEntry(*after, parentEntry < 0 ? 0 : parentEntry, node);
      entryOf_[node] = k;
      s = "<a href=\"javascript:to(" + std::to_string(k) + ")\" class=" + cls + " name=\"0\">" + s + "</a>";
    } else {
      s = std::string("<a class=") + cls + ">" + s + "</a>";
    }
  }
  // 7. The line.
  body_.push_back(s + " ");
  // 8. The comment after the move shows the position after it.
  if (node != 0 && !g_.CommentsAft[node].empty()) htmlComment(g_.CommentsAft[node] + " ", *after);
}

// The next position of an entry: that of the first child of its node; a
// move without children (and the start of an empty game) is its own next.
int THtmlGameWriter::nextOf(const Entry& e) const {
  const auto& k = kids_[e.node];
  if (k.empty()) return entryOf_[e.node] < 0 ? 0 : entryOf_[e.node];
  const int next = entryOf_[k[0]];
  return next < 0 ? 0 : next;
}

void THtmlGameWriter::headLines(std::vector<std::string>& out) const {
  out.push_back(std::string("<html><head>") + kHtmlGenerator);
  out.push_back(kHtmlContentType);
  out.push_back("<title></title>");
  out.push_back("<STYLE TYPE=\"text/css\">");
  out.push_back("<!--");
  out.push_back("A:visited {text-decoration: none}");
  out.push_back("A:link {text-decoration: none}");
  out.push_back(".q {margin-left:20px;}");
  out.push_back(".lm {color:#" + HtmlColour(style_.MainLineColor) + ";}");
  out.push_back(".l1 {color:#" + HtmlColour(style_.VariationColor) + ";}");
  out.push_back(".l2 {color:#" + HtmlColour(style_.InlineColor) + ";}");
  out.push_back("//-->");
  out.push_back("</STYLE><SCRIPT language=\"JavaScript\" type=\"text/javascript\">");
}

void THtmlGameWriter::scriptLines(std::vector<std::string>& out) const {
  // The frames talk through messages only: pages opened from the disk are
  // of different origins to the browser, which then refuses a frame's
  // script the document of another frame. The board frame draws the board
  // string "b" + 144 digits it is sent, and shows the play button's text
  // "p" + text; it sends its buttons and keys here ("first", "back", ...),
  // and "redraw" once it has loaded.
  out.push_back("<!--");
  out.push_back("var autoplay = false;");
  out.push_back(params_.RevBrd ? "var rev = true;" : "var rev = false;");
  out.push_back("var totalmoves=" + std::to_string(entries_.size()));
  out.push_back("var cur=0;");
  out.push_back("var m = new Array(totalmoves);");
  for (size_t k = 0; k < entries_.size(); ++k) {
    const Entry& e = entries_[k];
    out.push_back("m[" + std::to_string(k) + "]=[\"" + e.board + "\"," + std::to_string(e.before) + "," +
                  std::to_string(nextOf(e)) + "];");
  }
  static const char* const kFunctions[] = {
      "function toboard(text) { parent.frames[0].postMessage(text, \"*\"); }",
      "function to(move) {",
      "var s=\"b\";",
      "for(x=0; x<144; x++)",
      "{ if (rev){s+=m[move][0].charAt(143-x)} else {s+=m[move][0].charAt(x)} }",
      "toboard(s);",
      "if (cur!=0) document.anchors[cur-1].style.background=\"\";",
      "if (move!=0) document.anchors[move-1].style.background=\"gray\";",
      "cur=move; parent.frames[0].focus(); } ;",
      "function next() {",
      "to(m[cur][2]); }",
      "function back() {",
      "to(m[cur][1]); }",
      "function end() {",
      "to(totalmoves-1); }",
      "function dorev() {",
      "rev=!rev; to(cur) }",
      " function play() {",
      " if (autoplay) { next();",
      " window.setTimeout(\"play()\",1500);",
      " if (m[cur][2]==cur) { autoplay=false;",
      " toboard(\"pplay\"); } } }",
      " function doplay() {",
      " autoplay=!autoplay;",
      " if (autoplay) { play();",
      " toboard(\"pstop\"); }",
      " else toboard(\"pplay\"); }",
      "window.addEventListener(\"message\", function(e) { var c=e.data;",
      " if (c==\"first\") to(0); if (c==\"back\") back(); if (c==\"next\") next(); if (c==\"end\") end();",
      " if (c==\"doplay\") doplay(); if (c==\"dorev\") dorev(); if (c==\"redraw\") to(cur); }, false);",
      "-->",
      "</script></head>"};
  for (const char* line : kFunctions) out.push_back(line);
}

bool THtmlGameWriter::Write(std::vector<std::string>& out, std::string& error) {
  if (!IsValidVariant(t_) || g_.CommentsBef.size() < g_.Moves.size() || g_.CommentsAft.size() < g_.Moves.size() ||
      g_.Moves.empty()) {
    error = "The game cannot be written: its record is damaged";
    return false;
  }
  const TBoard start = GameStartBoard(g_);
  if (active_) entryOf_[0] = addEntry(start, 0, 0);
  // 2. Static pages show a start position that is not a standard one.
  if (!active_ && !isStandardStart(g_.StartBoard)) picture(start, fileNameOf(pagePath_) + ".files/");
  // 3. The game comments.
  if (!g_.CommentsBef[0].empty()) htmlComment(g_.CommentsBef[0] + " ", start);
  if (!g_.CommentsAft[0].empty()) htmlComment(g_.CommentsAft[0] + " ", start);
  // 4. The moves.
  WalkVariations(g_, kids_, start, *this);
  if (!pictureError_.empty()) {
    error = pictureError_;
    return false;
  }
  // 1. and 5. The head and the player.
  if (active_) {
    headLines(out);
    scriptLines(out);
    const int32_t show = g_.Header.ShowFrom;
    const int shown = show > 0 && show < static_cast<int32_t>(entryOf_.size()) && entryOf_[show] > 0 ? entryOf_[show] : 0;
    out.push_back("<body onload=\"javascript:to(" + std::to_string(shown) + ")\" bgcolor=#f0f5ff>");
  }
  // 6. The heading.
  std::string title = g_.WhiteName;
  if (!g_.BlackName.empty()) title += " - " + g_.BlackName;
  out.push_back("<br><center><b><font size=+1>");
  out.push_back(HtmlText(title));
  out.push_back("</font></b><br><i>");
  out.push_back(HtmlText(GameTitle(g_, true)) + "</i><br><br></center>");
  // 7. The body.
  for (std::string& line : body_) out.push_back(std::move(line));
  // 8. The result.
  if (GameSettings.ResType == 0 && g_.Header.Result == kResultDraw) {
    out.push_back("<b> 1/2-1/2");
  } else {
    out.push_back("<b> " + HtmlText(ResultText(g_.Header.Result, GameSettings.ResType)));
  }
  // 9. The end of the page.
  if (active_) {
    out.push_back("</b><br><br>");
    out.push_back("<p align=right><font size=-1><i>");
    out.push_back(kHtmlCreditLine);
    out.push_back("</font></body></html>");
  }
  return true;
}

}  // namespace

std::string HtmlText(std::string_view text8) {
  const TByteTable& table = utf8Table(GameSettings.CodePage);
  std::string out;
  out.reserve(text8.size() + 8);
  for (const char ch : text8) {
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      case '\0': break;
      default: out += table[static_cast<uint8_t>(ch)]; break;
    }
  }
  return out;
}

std::string HtmlColour(uint32_t rgb) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string s(6, '0');
  for (int i = 5; i >= 0; --i, rgb >>= 4) s[static_cast<size_t>(i)] = kHex[rgb & 0xF];
  return s;
}

std::string HtmlBoardString(const TBrd& cells, TypeOfGame t, bool showJamaican, bool poolWhiteBottom) {
  std::string grid(144, '6');
  if (!IsValidVariant(t)) return grid;
  const int cols = BoardFiles(t), rows = BoardRanks(t), w = SquaresPerRow(t);
  const bool mirrored = t == kItalian || t == kSpanish || (t == kPool && showJamaican);
  const bool swap = t == kEnglish || (t == kPool && !poolWhiteBottom);
  // The board's place in the 12 x 12 grid: centred.
  const int top = (12 - rows) / 2, left = (12 - cols) / 2;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c)
      grid[static_cast<size_t>((top + r) * 12 + left + c)] = ((r + c) % 2 == 1) != mirrored ? '1' : '0';
  for (int s = 1; s <= VariantRules[t].SquareCount; ++s) {
    const int place = (s - 1) % w;
    int col = 2 * (mirrored ? (w - 1 - place) : place);
    const int row = rows - 1 - (s - 1) / w;
    if ((row % 2 == 0) != mirrored) ++col;
    int code = cells[static_cast<size_t>(s - 1)];
    if (swap) code = -code;
    char ch = '1';
    switch (code) {
      case 1: ch = '2'; break;
      case -1: ch = '3'; break;
      case 2: ch = '4'; break;
      case -2: ch = '5'; break;
      default: break;
    }
    grid[static_cast<size_t>((top + row) * 12 + left + col)] = ch;
  }
  return grid;
}

bool HtmlWriteGame(const TGame& game, std::string& title, const std::string& pagePath, bool active, bool diagrams,
                   int& pictureNo, const THtmlexportparams& params, const THtmlStyle& style,
                   std::vector<std::string>& lines, std::string& error) {
  title = game.WhiteName;
  if (!game.BlackName.empty()) title += " - " + game.BlackName;
  THtmlGameWriter writer(game, pagePath, active, diagrams, pictureNo, params, style);
  return writer.Write(lines, error);
}

}  // namespace veltra
