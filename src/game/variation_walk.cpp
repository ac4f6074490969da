#include "game/variation_walk.h"

#include "rules/movegen.h"

namespace veltra {

std::string NumberedMoveText(const TGame& g, const std::string& text, int ply, bool numberNeeded) {
  if (ply == 0) return text;
  const int a = ply + (g.Header.FirstMove == black ? 1 : 0) + g.Header.NumerationFrom;
  const int number = (a + 1) / 2;
  if (a % 2 == 1) return std::to_string(number) + "." + text;
  return numberNeeded ? std::to_string(number) + "..." + text : text;
}

bool StartsShortLine(const std::vector<std::vector<int32_t>>& kids, int32_t node) {
  for (size_t steps = 0; steps <= kids.size(); ++steps) {
    const auto& k = kids[static_cast<size_t>(node)];
    if (k.size() > 1) return false;
    if (k.empty()) return true;
    node = k[0];
  }
  return false;
}

void WalkVariations(const TGame& g, const std::vector<std::vector<int32_t>>& kids, const TBoard& start,
                    TVariationWalker& w) {
  const TypeOfGame t = g.Header.TypeOfGame;
  auto play = [&](const TBoard& from, int32_t node) {
    TBoard b = from;
    if (ValidMove(g.Moves[static_cast<size_t>(node)], t)) MakeMove(g.Moves[static_cast<size_t>(node)], b, t);
    return b;
  };
  // A line being written: its node, the position there and after its main
  // continuation, and how far through the node's alternatives it is.
  struct Frame {
    int32_t node;
    int level, style, ply;
    bool numberNeeded;
    TBoard pos, after1;
    size_t nextAlternative;  // 0: at the top of the loop; else the next other child
    bool inlineBlock;
  };
  std::vector<Frame> stack;
  stack.push_back({0, 0, 0, 1, true, start, start, 0, false});
  while (!stack.empty()) {
    Frame& f = stack.back();
    const std::vector<int32_t>& k = kids[static_cast<size_t>(f.node)];
    if (f.nextAlternative == 0) {
      // 1. No children: the line ends.
      if (k.empty()) {
        stack.pop_back();
        if (!stack.empty() && !stack.back().inlineBlock) {  // the alternative's paragraph closes
          w.OnToken("]", 1, stack.back().level);
          w.OnParagraphClose(stack.back().level);
        }
        continue;
      }
      // 2. The first child continues the line.
      f.after1 = play(f.pos, k[0]);
      w.OnMove({k[0], f.style, f.level, f.numberNeeded, f.ply, &f.pos, &f.after1});
      if (k.size() == 1) {
        f.numberNeeded = false;
        f.node = k[0];
        f.pos = f.after1;
        ++f.ply;
        continue;
      }
      // 3. Alternatives: inline when all of them are short inside a paragraph.
      f.inlineBlock = f.style == 1;
      for (size_t j = 1; j < k.size() && f.inlineBlock; ++j) f.inlineBlock = StartsShortLine(kids, k[j]);
      if (f.inlineBlock) {
        w.OnToken("(", 2, f.level);
      } else {
        w.OnBlockStart(f.level);
      }
      f.nextAlternative = 1;
    }
    if (f.nextAlternative < k.size()) {
      const int32_t kj = k[f.nextAlternative];
      const TBoard after = play(f.pos, kj);
      Frame next{kj, f.level, 2, f.ply + 1, false, after, after, 0, false};
      if (f.inlineBlock) {
        if (f.nextAlternative > 1) w.OnToken(";", 2, f.level);
        w.OnMove({kj, 2, f.level, true, f.ply, &f.pos, &after});
      } else {
        w.OnParagraphOpen(f.level);
        w.OnToken("[", 1, f.level);
        w.OnMove({kj, 1, f.level, true, f.ply, &f.pos, &after});
        next.level = f.level + 1;
        next.style = 1;
      }
      ++f.nextAlternative;
      stack.push_back(next);  // `f` is not used after this
      continue;
    }
    if (f.inlineBlock) w.OnToken(")", 2, f.level);
    // 4. The main continuation goes on.
    f.numberNeeded = true;
    f.nextAlternative = 0;
    f.inlineBlock = false;
    f.node = k[0];
    f.pos = f.after1;
    ++f.ply;
  }
}

}  // namespace veltra
