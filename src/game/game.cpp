#include "game/game.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "rules/movegen.h"
#include "rules/notation.h"

namespace veltra {

TGameSettings GameSettings;

namespace {

bool inUse(const TGame& g, int32_t i) {
  return i >= 1 && i < static_cast<int32_t>(g.Moves.size()) && i <= g.Header.LastMove && !g.Moves[i].free;
}

void ensureComments(TGame& g) {
  if (g.CommentsBef.size() < g.Moves.size()) g.CommentsBef.resize(g.Moves.size());
  if (g.CommentsAft.size() < g.Moves.size()) g.CommentsAft.resize(g.Moves.size());
}

void showMessage(const std::string& text) {
  if (GameSettings.ShowMessage) GameSettings.ShowMessage(text);
}

// Moves the child with `main` set to the front, as GetChildren orders them.
void mainFirst(std::vector<int32_t>& kids, const TGame& g) {
  for (size_t j = 0; j < kids.size(); ++j) {
    if (g.Moves[kids[j]].main) std::swap(kids[0], kids[j]);
  }
}

std::string twoDigits(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", v % 100);
  return buf;
}

}  // namespace

void ClearGame(TGame& g, TypeOfGame variant) {
  g.DBGameNo = 0;
  g.DBName.clear();
  g.Modified = false;
  g.WhiteName.clear();
  g.BlackName.clear();
  g.AnnotatorName.clear();
  g.Tournament.clear();
  g.Site.clear();
  g.Header = TGameHeader();
  g.Header.FirstMove = white;
  g.Header.TypeOfGame = variant;
  ensureComments(g);
  for (int32_t i = 0; i < static_cast<int32_t>(g.Moves.size()); ++i) ClearMove(g, i);
  if (g.Moves.empty()) {
    g.Moves.resize(1);
    g.CommentsBef.resize(1);
    g.CommentsAft.resize(1);
  }
  g.Moves[0].free = 0;
  g.Closed = false;
  g.Selected = false;
}

void ClearMove(TGame& g, int32_t i) {
  if (i < 0 || i >= static_cast<int32_t>(g.Moves.size())) return;
  ensureComments(g);
  g.Moves[i].comm = 0;
  g.Moves[i].flags = 0;
  g.Moves[i].free = 1;
  g.CommentsBef[i].clear();
  g.CommentsAft[i].clear();
}

void GetChildren(int32_t p, const TGame& g, TMoveChildren& out) {
  out.count = 0;
  const int32_t last = std::min<int32_t>(g.Header.LastMove, static_cast<int32_t>(g.Moves.size()) - 1);
  for (int32_t i = 1; i <= last; ++i) {
    if (g.Moves[i].free || g.Moves[i].parent != p) continue;
    if (out.count < 255) ++out.count;
    out.idx[out.count] = i;
  }
  for (int j = 1; j <= out.count; ++j) {
    if (g.Moves[out.idx[j]].main) std::swap(out.idx[1], out.idx[j]);
  }
}

std::vector<std::vector<int32_t>> ChildLists(const TGame& g) {
  const int32_t last = std::min<int32_t>(g.Header.LastMove, static_cast<int32_t>(g.Moves.size()) - 1);
  std::vector<std::vector<int32_t>> kids(std::max<int32_t>(last + 1, 1));
  for (int32_t i = 1; i <= last; ++i) {
    const TMove& m = g.Moves[i];
    if (m.free || m.parent < 0 || m.parent > last || m.parent == i) continue;
    auto& list = kids[m.parent];
    if (list.size() < 255) {
      list.push_back(i);
    } else {
      list.back() = i;  // a 256th child takes the place of the 255th, as GetChildren does
    }
  }
  for (auto& list : kids) mainFirst(list, g);
  return kids;
}

int MainLineLength(const TGame& g) {
  const auto kids = ChildLists(g);
  int n = 0;
  int32_t node = 0;
  // Bounded by the number of nodes even if parents form a cycle.
  while (!kids[node].empty() && n < static_cast<int>(g.Moves.size())) {
    node = kids[node][0];
    ++n;
  }
  return n;
}

int32_t HighestUsedNode(const TGame& g) {
  for (int32_t i = static_cast<int32_t>(g.Moves.size()) - 1; i >= 1; --i) {
    if (!g.Moves[i].free) return i;
  }
  return 0;
}

TBoard GameStartBoard(const TGame& g) {
  TBoard b;
  UnpackBoard(g.StartBoard, b.b);
  return b;
}

int32_t AddMove(TGame& g, TMove m, int32_t p, const TNewMoveQuestion& ask) {
  // 1. The node's tree fields.
  m.comm = 0;
  m.parent = p;
  m.main = 1;
  m.free = 0;
  // 2. An existing continuation: the same move, or the question.
  TMoveChildren kids;
  GetChildren(p, g, kids);
  const TypeOfGame t = g.Header.TypeOfGame;
  if (kids.count > 0) {
    const std::string path = MoveToPathText(m, t, kNotationFull, ":");
    for (int j = 1; j <= kids.count; ++j) {
      if (MoveToPathText(g.Moves[kids.idx[j]], t, kNotationFull, ":") == path) return kids.idx[j];
    }
    const TNewMoveChoice choice = ask ? ask(g, p, kids) : TNewMoveChoice();
    if (choice.answer == TNewMoveAnswer::Cancel) return 0;
    if (choice.answer == TNewMoveAnswer::NewVariation) m.main = 0;
    if (choice.answer == TNewMoveAnswer::Replace && choice.replaced > 0) DeleteSubtree(g, choice.replaced);
  }
  // 3. A slot: the first free one, or a new entry.
  ensureComments(g);
  int32_t slot = 0;
  for (int32_t i = 1; i <= static_cast<int32_t>(g.Moves.size()) - 2; ++i) {
    if (g.Moves[i].free) {
      slot = i;
      break;
    }
  }
  if (slot == 0) {
    if (static_cast<int>(g.Moves.size()) >= kMaxGameMoves) {
      showMessage(GameSettings.NoFreePlaceText);
      return 0;
    }
    slot = g.Header.LastMove + 1;
    if (slot >= static_cast<int32_t>(g.Moves.size())) {
      g.Moves.resize(slot + 1);
      g.Moves[slot].free = 1;
      ensureComments(g);
    }
  }
  // 4. Store the move.
  if (slot > g.Header.LastMove) g.Header.LastMove = slot;
  g.Moves[slot] = m;
  g.CommentsBef[slot].clear();
  g.CommentsAft[slot].clear();
  g.Modified = true;
  return slot;
}

int32_t AppendMove(TGame& g, const TMove& m, int32_t parent, bool isMain) {
  const int32_t slot = g.Header.LastMove + 1;
  if (slot >= kMaxGameMoves) return 0;
  if (slot >= static_cast<int32_t>(g.Moves.size())) g.Moves.resize(slot + 1);
  ensureComments(g);
  TMove& n = g.Moves[slot];
  n = m;
  n.comm = 0;
  n.parent = parent;
  n.main = isMain ? 1 : 0;
  n.free = 0;
  g.CommentsBef[slot].clear();
  g.CommentsAft[slot].clear();
  g.Header.LastMove = slot;
  return slot;
}

namespace {

// DeleteSubtree with the children lists already made (they stay valid while
// nodes are only freed). Without recursion: a long line would otherwise
// need one stack frame per move.
void deleteSubtree(TGame& g, int32_t index, const std::vector<std::vector<int32_t>>& kids) {
  if (index < 1 || index >= static_cast<int32_t>(g.Moves.size())) return;
  std::vector<int32_t> todo{index};
  std::vector<uint8_t> seen(g.Moves.size(), 0);
  while (!todo.empty()) {
    const int32_t i = todo.back();
    todo.pop_back();
    if (seen[i]) continue;
    seen[i] = 1;
    if (i < static_cast<int32_t>(kids.size())) {
      for (int32_t k : kids[i]) todo.push_back(k);
    }
    ClearMove(g, i);
  }
}

}  // namespace

void DeleteSubtree(TGame& g, int32_t index) { deleteSubtree(g, index, ChildLists(g)); }

int32_t DeleteVariations(TGame& g) {
  const auto kids = ChildLists(g);
  int32_t node = 0;
  size_t steps = 0;
  while (!kids[node].empty() && steps++ < g.Moves.size()) {
    for (size_t j = 1; j < kids[node].size(); ++j) deleteSubtree(g, kids[node][j], kids);
    node = kids[node][0];
  }
  return node;
}

void ClearComments(TGame& g, bool commentsOnly) {
  ensureComments(g);
  for (int32_t i = 1; i <= g.Header.LastMove && i < static_cast<int32_t>(g.Moves.size()); ++i) {
    g.CommentsBef[i].clear();
    g.CommentsAft[i].clear();
  }
  if (commentsOnly) return;
  DeleteVariations(g);
  g.Header.LastMove = HighestUsedNode(g);
}

void DeleteLineAfterMove(TGame& g) {
  if (!inUse(g, g.CurMovPos)) return;
  const int32_t p = g.Moves[g.CurMovPos].parent;
  DeleteSubtree(g, g.CurMovPos);
  g.Header.LastMove = HighestUsedNode(g);
  GoToNode(g, p);
}

void PromoteLine(TGame& g, int32_t a) {
  if (!inUse(g, a)) return;
  const auto kids = ChildLists(g);
  size_t steps = 0;
  while (a != 0 && steps++ < g.Moves.size()) {
    const int32_t p = g.Moves[a].parent;
    if (p < 0 || p >= static_cast<int32_t>(kids.size()) || kids[p].size() != 1) break;
    a = p;
  }
  if (a == 0) return;
  const int32_t p = g.Moves[a].parent;
  for (int32_t k : kids[p]) g.Moves[k].main = 0;
  g.Moves[a].main = 1;
}

void SetMark(TGame& g, int32_t i, int kind, int v) {
  if (i < 0 || i >= static_cast<int32_t>(g.Moves.size())) return;
  uint16_t& c = g.Moves[i].comm;
  if (kind == 1) c = static_cast<uint16_t>((c & ~0x0F) + (v & 0x0F));
  if (kind == 2) c = static_cast<uint16_t>((c & ~0xF0) + 16 * (v & 0x0F));
}

void GoToNode(TGame& g, int32_t index) {
  if (index != 0 && !inUse(g, index)) index = 0;
  g.CurMovPos = index;
  // The path from the node up to the root (bounded even for a broken tree).
  std::vector<int32_t> path;
  for (int32_t i = index; i != 0 && path.size() < g.Moves.size(); i = g.Moves[i].parent) {
    if (i < 0 || i >= static_cast<int32_t>(g.Moves.size())) break;
    path.push_back(i);
  }
  g.SideToMove = static_cast<TDColor>(g.Header.FirstMove & 1);
  g.CurBoard = GameStartBoard(g);
  const TypeOfGame t = g.Header.TypeOfGame;
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    g.SideToMove = Opponent(g.SideToMove);
    if (IsValidVariant(t)) MakeMove(g.Moves[*it], g.CurBoard, t);
  }
}

bool CheckGameMoves(TGame& g, bool mark) {
  const TypeOfGame t = g.Header.TypeOfGame;
  if (!IsValidVariant(t)) return false;
  const auto kids = ChildLists(g);
  struct Step {
    int32_t node;
    TBoard board;
    TDColor side;
  };
  std::vector<Step> todo{{0, GameStartBoard(g), static_cast<TDColor>(g.Header.FirstMove & 1)}};
  std::vector<uint8_t> seen(kids.size(), 0);
  auto list = std::make_unique<TMoveList>();
  bool found = false;
  while (!todo.empty()) {
    const Step s = todo.back();
    todo.pop_back();
    if (seen[s.node]) continue;
    seen[s.node] = 1;
    int count = 0;
    GenerateMoves(s.board, s.side, *list, t, count);
    for (int32_t k : kids[s.node]) {
      const std::string text = MoveToPathText(g.Moves[k], t, kNotationFull, "x");
      bool legal = false;
      for (int i = 0; i < count && !legal; ++i) legal = MoveToPathText((*list)[i], t, kNotationFull, "x") == text;
      if (!legal) {
        found = true;
        if (!mark) {
          deleteSubtree(g, k, kids);
          continue;
        }
        g.CommentsAft[k].insert(0, "%Wrong");
      }
      Step next{k, s.board, Opponent(s.side)};
      MakeMove(g.Moves[k], next.board, t);
      todo.push_back(next);
    }
  }
  return found;
}

std::string GameTitle(const TGame& g, bool withAnnotator) {
  const TGameHeader& h = g.Header;
  std::string text = g.Tournament;
  if (!g.Site.empty()) text += ", " + g.Site;
  if (h.Round != 0) {
    text += " [" + std::to_string(h.Round);
    if (h.Subround != 0) text += "." + std::to_string(h.Subround);
    text += "]";
  }
  if (h.Date.Year != 0) {
    if (!text.empty()) text += ", ";
    if (h.Date.Month != 0) {
      if (h.Date.Day != 0) text += twoDigits(h.Date.Day) + ".";
      text += twoDigits(h.Date.Month) + ".";
    }
    char year[8];
    std::snprintf(year, sizeof year, "%04d", h.Date.Year % 10000);
    text += year;
  }
  if (withAnnotator && !g.AnnotatorName.empty()) text += " (" + g.AnnotatorName + ")";
  return text;
}

void AddDiagram(TGame& g) {
  ensureComments(g);
  if (g.CurMovPos >= 0 && g.CurMovPos < static_cast<int32_t>(g.CommentsAft.size())) g.CommentsAft[g.CurMovPos] += "[#]";
  g.Modified = true;
}

void MarkAsViewingStart(TGame& g) {
  g.Header.ShowFrom = g.CurMovPos;
  g.Modified = true;
}

void ShowInExtraShort(TGame& g) {
  if (!inUse(g, g.CurMovPos)) return;
  g.Moves[g.CurMovPos].flags &= 0xF0;
  g.Modified = true;
}

void HideInExtraShort(TGame& g) {
  if (!inUse(g, g.CurMovPos)) return;
  g.Moves[g.CurMovPos].flags = static_cast<uint8_t>((g.Moves[g.CurMovPos].flags & 0xF0) | kFlagHideShort);
  g.Modified = true;
}

}  // namespace veltra
