// The value graph: the value after every main-line move of an analysed game,
// drawn as a curve from White's side.
//
// The values are read back from the comments the whole-game analysis writes
// after a move ("-0.30/12 ": the value for the side that made the move, a
// slash and the depth), so a game analysed earlier and saved shows its graph
// when it is loaded again. A move without such a note has no value: the
// curve breaks there. Values are clipped at three men either way; decided
// results ("x5", "xN(3)") lie on the edge of their side. Moves marked "?"
// or "??" are flagged on the graph.
//
// The layout (where a move lies across, where a value lies up and down,
// which move a press hits) is shared by the window's panel and the pictures
// written here (PNG through zlib, SVG as text), so both draw the same graph.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/diagram.h"
#include "game/game.h"

namespace veltra {

inline constexpr int kGraphClip = 300;  // three men, in hundredths

// One main-line move on the graph.
struct TGraphPoint {
  int32_t node = 0;      // the move's node in the game's tree
  bool known = false;    // the analysis left a value after the move
  bool decided = false;  // the value is a decided result
  int value = 0;         // White's view, clipped to +-kGraphClip
  int mark = 0;          // the move mark (5 "?", 6 "??")
};

// Reads the last value note ("1.25/14", "-x7/20", "xN(2)/9") of a comment;
// `value` is in hundredths for the side that made the move, decided results
// at +-2000 minus their distance. False when the comment holds none.
bool ParseAnalysisValue(const std::string& comment, int& value, bool& decided);

// The value note the analysis appends after a move.
std::string AnalysisValueNote(int16_t value, int depth);

// The main-line moves of the game with their values.
std::vector<TGraphPoint> EvalGraphPoints(const TGame& game);

// True when at least one main-line move has a value.
bool HasEvalGraph(const std::vector<TGraphPoint>& points);

// The layout of a graph of `count` moves on a w x h area: the x of move i
// (0-based), the y of a value (White's view, clipped) and the move a press
// at x hits (-1 when there are no moves).
struct TGraphLayout {
  int Width = 0, Height = 0, Count = 0;
  static constexpr int kMargin = 6;
  double X(int i) const;
  double Y(int value) const;
  int MoveAt(double x) const;
};

// The graph as a picture; `current` is the index of the highlighted move
// (-1: none).
TRgbImage RasterEvalGraph(const std::vector<TGraphPoint>& points, int width, int height, int current = -1);
// The graph as an SVG document.
std::string EvalGraphSvg(const std::vector<TGraphPoint>& points, int width, int height);

// The picture as PNG bytes (8-bit RGB, deflated with zlib).
std::string EncodePng(const TRgbImage& image);

// Writes the graph to FILE.png or FILE.svg (by the name's extension), through
// a new file and a rename; false with `error` naming the file.
bool WriteEvalGraphFile(const std::vector<TGraphPoint>& points, const std::string& path, std::string& error);

}  // namespace veltra
