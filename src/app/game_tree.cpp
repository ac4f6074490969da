#include "app/game_tree.h"

#include <algorithm>
#include <string_view>

#include "app/codepage.h"
#include "app/results.h"
#include "rules/notation.h"

namespace veltra {

TGameTreeOptions GameTreeOptions(const TSettings& s) {
  TGameTreeOptions o;
  o.Notation = s.Notation;
  o.TakeChar = s.TakeChar == 0 ? ":" : "x";
  o.Line3InLine = s.Line3InLine;
  o.ResType = s.ResType;
  o.CodePage = s.CodePage;
  return o;
}

TTextStyle TreeItemStyle(uint8_t attrib) {
  if (attrib == kTreeMainLine) return TTextStyle::Bold;
  if (attrib == kTreeDeepVariation) return TTextStyle::Italic;
  return TTextStyle::Normal;
}

TGameTreeHeader ReadGameHeader(const TGame& game) {
  TGameTreeHeader h;
  h.FNames = game.WhiteName + " - " + game.BlackName;
  h.FTournament = GameTitle(game, false);
  if (game.DBGameNo > 0) h.FGameNum = " " + std::to_string(game.DBGameNo) + " ";
  h.FDel = (game.Header.Flags & kHdrDeleted) != 0;
  h.FSel = game.Selected;
  return h;
}

namespace {

// Characters a comment line may end with.
constexpr std::string_view kCommentBreaks = " ,.;:-\"></|\\'";

// Lays one game out; the steps follow the panel's description.
class TTreeBuilder {
 public:
  TTreeBuilder(const TGame& game, const TGameTreeOptions& options, const TTextMeasure& measure, int width,
               std::vector<TTreeItem>& items)
      : game_(game), options_(options), measure_(measure), width_(width), items_(items),
        kids_(ChildLists(game)) {
    for (int s = 0; s < 3; ++s) spaceWidth_[s] = measure.TextWidth(" ", static_cast<TTextStyle>(s));
    // Deep nesting stops indenting at half the width, so every line keeps room.
    maxIndent_ = std::max(0, width / 2);
    markSimpleLines();
  }

  bool truncated() const { return truncated_; }

  void build() {
    const int32_t comments = static_cast<int32_t>(std::min(game_.CommentsBef.size(), game_.CommentsAft.size()));
    // 2. The comment before the start position.
    if (comments > 0 && !game_.CommentsBef[0].empty()) addComment(game_.CommentsBef[0], 0);
    // 3. The start position.
    addItem("[#]", 0, kTreeMainLine, 0, false, 0, 0);
    // 4. The comment after the start position (the comment of the game).
    if (comments > 0 && !game_.CommentsAft[0].empty()) addComment(game_.CommentsAft[0], 0);
    // 5. The main line.
    addLine(0, 0, kTreeMainLine, 1);
    // 6. The result.
    addItem(" " + std::string(ResultStyleText(options_.ResType, game_.Header.Result)), 0, kTreeMainLine, 0, false,
            0, 0);
  }

 private:
  int spaceWidth(uint8_t attrib) const { return spaceWidth_[static_cast<int>(TreeItemStyle(attrib))]; }
  int nestedIndent(int indent) const { return std::max(indent, std::min(indent + kTreeIndentStep, maxIndent_)); }
  void newLine(int indent) {
    ++line_;
    x_ = indent;
  }

  const std::string* comment(const std::vector<std::string>& list, int32_t move) const {
    if (move <= 0 || move >= static_cast<int32_t>(list.size()) || list[move].empty()) return nullptr;
    return &list[move];
  }

  // A simple line: from the node on, every move has at most one continuation.
  void markSimpleLines() {
    simple_.assign(kids_.size(), 0);
    std::vector<int32_t> order{0};
    for (size_t i = 0; i < order.size(); ++i) {
      for (const int32_t k : kids_[order[i]]) order.push_back(k);
    }
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      const auto& k = kids_[*it];
      simple_[*it] = k.empty() || (k.size() == 1 && simple_[k[0]]);
    }
  }

  // The last free place of the list takes "..." instead of the item, and
  // nothing comes after it. False when nothing may be stored any more.
  bool reserve(std::string& text, uint8_t& attrib, uint8_t& flags, int32_t& move, int& width) {
    if (truncated_) return false;
    if (static_cast<int>(items_.size()) >= kTreeMaxItems - 1) {
      truncated_ = true;
      text = "...";
      attrib = kTreeComment;
      flags = 0;
      move = 0;
      width = measure_.TextWidth(text, TreeItemStyle(attrib));
    }
    return true;
  }

  void store(std::string text, int width, uint8_t attrib, uint8_t flags, int32_t move) {
    items_.push_back({std::move(text), x_, x_ + width, line_, move, attrib, flags});
    x_ += width + spaceWidth(attrib);
  }

  // Adding an item.
  void addItem(std::string text, uint8_t flags, uint8_t attrib, int indent, bool dots, int ply, int32_t move) {
    // 1. The comment before the move.
    if (const std::string* before = comment(game_.CommentsBef, move)) addComment(*before, indent);
    // 2. The move number.
    if (ply != 0) {
      const int n = ply + (game_.Header.FirstMove == black ? 1 : 0) + game_.Header.NumerationFrom + 1;
      if (n % 2 == 0) {
        text = std::to_string(n / 2) + "." + text;
      } else if (dots) {
        text = std::to_string(n / 2) + "..." + text;
      }
    }
    // 3. The move mark and the position mark.
    if (move != 0) {
      const TMove& m = game_.Moves[move];
      if (MoveMark(m) <= 7) text += MarkSymbols[MoveMark(m)];
      if (PositionMark(m) <= 7) text += MarkSymbols[8 + PositionMark(m)];
    }
    // 4. The item, on a new line when it does not fit.
    int width = measure_.TextWidth(text, TreeItemStyle(attrib));
    if (!reserve(text, attrib, flags, move, width)) return;
    if (width_ < width + spaceWidth(attrib) + x_) newLine(indent);
    store(std::move(text), width, attrib, flags, move);
    if (truncated_) return;
    // 5. The comment after the move.
    if (const std::string* after = comment(game_.CommentsAft, move)) addComment(*after, indent);
  }

  void addMove(int32_t node, uint8_t attrib, int indent, bool dots, int ply) {
    const TMove& m = game_.Moves[node];
    addItem(MoveToText(m, static_cast<TypeOfGame>(game_.Header.TypeOfGame), options_.Notation, options_.TakeChar),
            m.flags, attrib, indent, dots, ply, node);
  }

  // Comment text: wrapped at the last break character that fits.
  void addComment(std::string_view text8, int indent) {
    std::string cleaned(text8);
    bool ascii = true;
    for (char& c : cleaned) {
      if (static_cast<unsigned char>(c) < 32) c = ' ';
      if (static_cast<unsigned char>(c) >= 128) ascii = false;
    }
    std::string text = ascii ? std::move(cleaned) : CodePageToUtf8(cleaned, options_.CodePage);
    // Blanks at the end would only push the last words onto a line of their own.
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (text.empty()) return;
    // Byte offsets of the characters, and of the end.
    std::vector<size_t> starts;
    starts.reserve(text.size() + 1);
    for (size_t i = 0; i < text.size(); ++i) {
      if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    }
    starts.push_back(text.size());

    size_t first = 0;  // character where the rest begins
    for (;;) {
      // 1. The longest prefix that fits (at least one character).
      const size_t chars = starts.size() - 1 - first;
      int width = 0;
      size_t fit = fittingChars(text, starts, first, chars, width_ - x_, width);
      // Not even one character fits after what the line holds: the comment
      // starts on a new line instead of running past the right edge.
      if (width > width_ - x_ && x_ > indent) {
        newLine(indent);
        fit = fittingChars(text, starts, first, chars, width_ - x_, width);
      }
      size_t cut = starts[first + fit];
      // 2. A prefix shorter than the text ends at its last break character.
      if (fit < chars) {
        const std::string_view prefix(text.data() + starts[first], cut - starts[first]);
        const size_t brk = prefix.find_last_of(kCommentBreaks);
        if (brk != std::string_view::npos && starts[first] + brk + 1 < cut) {
          cut = starts[first] + brk + 1;
          width = measure_.TextWidth(prefix.substr(0, brk + 1), TTextStyle::Normal);
        }
      }
      // 3. The piece.
      std::string piece = text.substr(starts[first], cut - starts[first]);
      uint8_t attrib = kTreeComment, flags = 0;
      int32_t move = 0;
      if (!reserve(piece, attrib, flags, move, width)) return;
      store(std::move(piece), width, attrib, flags, move);
      if (truncated_) return;
      // 4. The rest, without blanks at either end, on a new line.
      while (cut < text.size() && text[cut] == ' ') ++cut;
      if (cut >= text.size()) return;
      first = static_cast<size_t>(std::lower_bound(starts.begin(), starts.end(), cut) - starts.begin());
      newLine(indent);
    }
  }

  // Number of characters from `first` (at least one, at most `chars`) whose
  // width fits in `room`; their width goes to `width`. Widens the prefix by
  // doubling, then halves the interval, so a long text costs a few
  // measurements per line.
  size_t fittingChars(const std::string& text, const std::vector<size_t>& starts, size_t first, size_t chars,
                      int room, int& width) const {
    auto measure = [&](size_t n) {
      return measure_.TextWidth(std::string_view(text.data() + starts[first], starts[first + n] - starts[first]),
                                TTextStyle::Normal);
    };
    size_t good = 1;
    int goodWidth = measure(1);
    size_t bad = chars + 1;
    for (size_t n = 2; good < chars; n *= 2) {
      n = std::min(n, chars);
      const int w = measure(n);
      if (w > room) {
        bad = n;
        break;
      }
      good = n;
      goodWidth = w;
    }
    while (bad - good > 1) {
      const size_t mid = good + (bad - good) / 2;
      const int w = measure(mid);
      if (w > room) {
        bad = mid;
      } else {
        good = mid;
        goodWidth = w;
      }
    }
    width = goodWidth;
    return good;
  }

  // AddLine without recursion: a frame per line being laid out, so deep
  // nesting costs no stack.
  struct TLineFrame {
    int32_t cur;            // the move whose continuations come next
    int indent;
    uint8_t attrib;
    int ply;
    bool dots;              // the show-dots flag
    const std::vector<int32_t>* kids = nullptr;  // set while the variations of cur are laid out
    size_t next = 0;        // the next variation in kids
    bool inlineForm = false;
    uint8_t blockAttrib = kTreeFirstVariation;
    bool closeBracket = false;  // a bracketed variation has ended: "]" and a new line are due
  };

  void addLine(int32_t from, int indent, uint8_t attrib, int ply) {
    std::vector<TLineFrame> stack{{from, indent, attrib, ply, from == 0}};
    while (!stack.empty() && !truncated_) {
      TLineFrame& f = stack.back();
      if (f.closeBracket) {
        f.closeBracket = false;
        addItem("]", 0, f.blockAttrib, nestedIndent(f.indent), false, 0, 0);
        newLine(f.indent);
      }
      if (f.kids == nullptr) {
        // 1. The continuations; none ends the line.
        const std::vector<int32_t>& kids = kids_[f.cur];
        if (kids.empty()) {
          stack.pop_back();
          continue;
        }
        // 2. The line's own continuation.
        addMove(kids[0], f.attrib, f.indent, f.dots, f.ply);
        // 3. The other continuations are variations.
        if (kids.size() == 1) {
          f.dots = false;
          f.cur = kids[0];
          ++f.ply;
          continue;
        }
        const bool allSimple = std::all_of(kids.begin() + 1, kids.end(), [&](int32_t k) { return simple_[k]; });
        f.kids = &kids;
        f.next = 1;
        f.inlineForm = allSimple && f.attrib == kTreeFirstVariation && options_.Line3InLine;
        if (f.inlineForm) {
          addItem("(", 0, kTreeDeepVariation, f.indent, false, 0, 0);
        } else {
          f.blockAttrib = allSimple && f.attrib == kTreeFirstVariation ? kTreeDeepVariation : kTreeFirstVariation;
          ++line_;
        }
        continue;
      }
      if (f.next < f.kids->size()) {
        const int32_t v = (*f.kids)[f.next++];
        const int varPly = f.ply;
        if (f.inlineForm) {
          // Inline: ( a ; b ; c )
          const int lineIndent = f.indent;
          if (f.next > 2) addItem(";", 0, kTreeDeepVariation, lineIndent, false, 0, 0);
          addMove(v, kTreeDeepVariation, lineIndent, true, varPly);
          stack.push_back({v, lineIndent, kTreeDeepVariation, varPly + 1, false});
        } else {
          // Block: each variation on a line of its own, in brackets.
          const int inner = nestedIndent(f.indent);
          const uint8_t b = f.blockAttrib;
          f.closeBracket = true;
          x_ = inner;
          addItem("[", 0, b, inner, false, 0, 0);
          addMove(v, b, inner, true, varPly);
          stack.push_back({v, inner, b, varPly + 1, false});
        }
        continue;
      }
      // Every variation is laid out: the line goes on after them.
      if (f.inlineForm) addItem(")", 0, kTreeDeepVariation, f.indent, false, 0, 0);
      f.dots = true;
      f.cur = (*f.kids)[0];
      f.kids = nullptr;
      ++f.ply;
    }
  }

  const TGame& game_;
  const TGameTreeOptions& options_;
  const TTextMeasure& measure_;
  const int width_;
  std::vector<TTreeItem>& items_;
  const std::vector<std::vector<int32_t>> kids_;
  std::vector<uint8_t> simple_;
  int spaceWidth_[3] = {0, 0, 0};
  int maxIndent_ = 0;
  int line_ = 0;
  int x_ = 0;
  bool truncated_ = false;
};

}  // namespace

void TGameTree::DoBuildGameTree(const TGame& game, const TGameTreeOptions& options, const TTextMeasure& measure,
                                int clientWidth, int clientHeight) {
  // 1. The viewing start and an empty list.
  showInit_ = game.Header.ShowFrom;
  items_.clear();
  truncated_ = false;
  lineHeight_ = std::max(1, measure.LineHeight());
  // 2.-6. The items.
  if (!game.Moves.empty()) {
    TTreeBuilder builder(game, options, measure, clientWidth - kTreeWidthMargin, items_);
    builder.build();
    truncated_ = builder.truncated();
  }
  // 7. The scroll bar.
  visibleLines_ = std::max(0, (clientHeight - kTreeHeaderHeight) / lineHeight_);
  scrollBarVisible_ = LastLine() >= visibleLines_ && visibleLines_ > 0;
  maxShowLine_ = scrollBarVisible_ ? LastLine() - visibleLines_ + 1 : 0;
}

int TGameTree::firstItemOnLine(int line) const {
  const auto it = std::lower_bound(items_.begin(), items_.end(), line,
                                   [](const TTreeItem& item, int l) { return item.line < l; });
  return static_cast<int>(it - items_.begin());
}

int TGameTree::FirstVisibleLine(int scrollPos, bool forceScroll, int32_t curMovPos) const {
  if (!scrollBarVisible_) return 0;
  int f = std::clamp(scrollPos, 0, maxShowLine_);
  if (forceScroll) {
    const auto it = std::find_if(items_.begin(), items_.end(),
                                 [&](const TTreeItem& item) { return item.moverel == curMovPos; });
    if (it != items_.end()) {
      if (it->line < f) {
        f = it->line;
      } else if (it->line >= f + visibleLines_) {
        f = it->line - visibleLines_ + 1;
      }
    }
  }
  return f;
}

std::pair<int, int> TGameTree::ItemsToDraw(int firstLine) const {
  return {firstItemOnLine(firstLine), firstItemOnLine(firstLine + visibleLines_)};
}

int32_t TGameTree::GetMoveClick(int x, int y, int scrollPos) const {
  if (y <= kTreeHeaderHeight) return -1;
  const int row = (y - kTreeHeaderHeight) / lineHeight_;
  if (row >= visibleLines_) return -1;  // below the last line drawn
  const int line = row + (scrollBarVisible_ ? std::clamp(scrollPos, 0, maxShowLine_) : 0);
  for (int i = firstItemOnLine(line); i < GameTreeSize() && items_[i].line == line; ++i) {
    if (items_[i].posstart <= x && x <= items_[i].posend) return items_[i].moverel;
  }
  return -1;
}

}  // namespace veltra
