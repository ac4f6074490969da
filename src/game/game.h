// Game record and its move tree.
//
// `TGame` is one game in memory: the header, the names, the start position,
// the moves as a tree of variations with comments and marks, and the
// position being viewed. The tree is a pool of `TMove` nodes: node 0 is the
// start position; every other node holds one move, its marks, its parent and
// whether it is the main continuation of its parent. Freed slots are reused,
// so node indices stay stable while a game is edited.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/game_header.h"
#include "rules/board.h"

namespace veltra {

// Settings of the program that the game library reads. The settings layer
// sets them; the defaults are the program's.
struct TGameSettings {
  TypeOfGame CurrentVariant = kRussian;  // variant selected in the main window
  bool UseItalPDN = false;               // "Use Italian Tags in PDN"
  int ResType = 0;                       // result style: 0 "1-0"/"=", 1 "2-0"/"1-1"
  std::string CodePage = "CP1251";       // 8-bit code page of game texts
  // Shows a fixed message to the user; unset means the message is dropped.
  std::function<void(const std::string&)> ShowMessage;
  // The message of a full move tree: language text 54, set with the language.
  std::string NoFreePlaceText = "Error: no free place";
};
extern TGameSettings GameSettings;

// The move tree never grows beyond this many entries.
constexpr int kMaxGameMoves = 64000;

struct TGame {
  TGameHeader Header;
  int32_t DBGameNo = 0;
  std::string DBName;
  bool Modified = false;
  std::string WhiteName, BlackName, AnnotatorName, Tournament, Site;
  TPackedBoardNew StartBoard{};
  std::vector<TMove> Moves;
  std::vector<std::string> CommentsBef;
  std::vector<std::string> CommentsAft;
  TDColor SideToMove = white;
  int32_t CurMovPos = 0;
  TBoard CurBoard;
  bool Closed = false;
  bool Selected = false;
};

// Children of a node: count (at most 255) and node indices in idx[1..count].
struct TMoveChildren {
  uint8_t count = 0;
  std::array<int32_t, 256> idx{};
};

// Answer to the "New move" question of AddMove.
enum class TNewMoveAnswer { NewVariation, Replace, Cancel };
struct TNewMoveChoice {
  TNewMoveAnswer answer = TNewMoveAnswer::NewVariation;
  int32_t replaced = 0;  // Replace: the continuation selected in the list (0: none)
};
// Asked when the parent already has other continuations; given the game,
// the parent and its children. Callers that add engine lines pass nullptr,
// which means "New variation".
using TNewMoveQuestion = std::function<TNewMoveChoice(const TGame&, int32_t parent, const TMoveChildren&)>;

// Empty game of `variant` (the program's current variant by default).
void ClearGame(TGame& game, TypeOfGame variant = GameSettings.CurrentVariant);
// Frees one node.
void ClearMove(TGame& game, int32_t index);
void GetChildren(int32_t parent, const TGame& game, TMoveChildren& out);
// Number of moves of the main line.
int MainLineLength(const TGame& game);
// Adds m below `parent`; returns the node (an equal existing continuation is
// returned as it is) or 0 when nothing was added.
int32_t AddMove(TGame& game, TMove m, int32_t parent, const TNewMoveQuestion& ask = nullptr);
// Frees a node and everything below it; LastMove is not lowered.
void DeleteSubtree(TGame& game, int32_t index);
// Removes every variation; returns the last main-line node.
int32_t DeleteVariations(TGame& game);
// Empties all comments but the game comment; unless commentsOnly, also
// removes every variation and recomputes LastMove.
void ClearComments(TGame& game, bool commentsOnly);
// Removes the current node with everything below it and goes to its parent.
void DeleteLineAfterMove(TGame& game);
// Makes the line through `index` the main continuation at the nearest
// branching point above it.
void PromoteLine(TGame& game, int32_t index);
// kind 1: move mark (0..6); kind 2: position mark (0..7).
void SetMark(TGame& game, int32_t index, int kind, int value);
// Shows node `index`: CurMovPos, CurBoard and SideToMove.
void GoToNode(TGame& game, int32_t index);
// Finds the illegal moves of the tree; removes them with everything below,
// or with `mark` puts "%Wrong" in front of their comment. True when one was found.
bool CheckGameMoves(TGame& game, bool mark);
// "Open Cup, Riga [3.2], 07.05.1999 (annotator)".
std::string GameTitle(const TGame& game, bool withAnnotator);

// User marks.
void AddDiagram(TGame& game);           // "Add diagram"
void MarkAsViewingStart(TGame& game);   // "Mark as viewing start"
void ShowInExtraShort(TGame& game);     // "Show in extra short notation"
void HideInExtraShort(TGame& game);     // "Do not show in extra short notation"

// Helpers of the game library.

// Children lists of every node, each in GetChildren order; one pass over the tree.
std::vector<std::vector<int32_t>> ChildLists(const TGame& game);
// The start position of the game, unpacked, nmpiece/nmcount clear.
TBoard GameStartBoard(const TGame& game);
// Highest index whose node is in use (0 when only the root).
int32_t HighestUsedNode(const TGame& game);
// Stores m below parent in the slot after LastMove, without any check or
// question (the PDN reader's way); `isMain` tells whether it continues the
// parent's main line. Returns 0 when the tree is full.
int32_t AppendMove(TGame& game, const TMove& m, int32_t parent, bool isMain);

}  // namespace veltra
