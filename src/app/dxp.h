// DXP (DamExchange), the protocol over which two draughts programs play
// International games: the messages (GAMEREQ, GAMEACC, MOVE, GAMEEND, CHAT,
// BACKREQ, BACKACC) and a player that plays whole games on a connection,
// either side, with the end-of-game rules of the game window.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "app/result_rules.h"
#include "game/game.h"
#include "platform/message_channel.h"

namespace veltra::dxp {

// The longest message of the protocol.
constexpr size_t kMaxMessage = 127;

// GAMEREQ: the initiator asks for a game.
struct TGameRequest {
  std::string name;              // the initiator's name (32 characters on the wire)
  TDColor followerColor = black;
  int minutes = 10;              // thinking time of each side for the whole game
  int moves = 0;                 // moves of the game; 0: no limit
  bool startPosition = true;     // the usual start; else `board` and `side`
  TBoard board;
  TDColor side = white;
};

std::string GameRequestMessage(const TGameRequest& request);
// False (with `error`) when the layout, the version, a number or the
// position is wrong.
bool ReadGameRequest(std::string_view message, TGameRequest& request, std::string* error);
// GAMEACC: code 0 accepted, 1 wrong version, 2 not this game, 3 no games at all.
std::string GameAcceptMessage(const std::string& name, int code);
// MOVE, with the seconds the move took.
std::string MoveMessage(const TMove& move, int seconds);
// The legal move a MOVE message names in the position; false (with `error`)
// when the layout is wrong or no legal move matches.
bool ReadMoveMessage(std::string_view message, const TBoard& board, TDColor side, TMove& move, std::string* error);
// GAMEEND: reason 0 none, 1 I give up, 2 draw, 3 I win; stop 1 asks for no
// further games.
std::string GameEndMessage(int reason, int stop);
std::string ChatMessage(std::string_view text);
// BACKACC: code 0 accepted, 1 not supported, 2 refused.
std::string BackAcceptMessage(int code);

// The program's side of the connection.
struct TPlayer {
  std::string name;
  // The move in the game's current position; `secondsLeft` is the time left
  // on the player's clock (0: the game has no clock).
  std::function<bool(const TGame& game, double secondsLeft, TMove& move)> think;
  // Chat lines and notes of the peer (may be empty).
  std::function<void(const std::string&)> note;
};

// A game played over the connection.
struct TGameRecord {
  TGame game;
  int code = kGameGoesOn;  // kWhiteWon, kDrawn, kBlackWon, or kGameGoesOn when it ended undecided
  std::string reason;
  std::string opponent;
  TDColor myColor = white;
  bool peerStops = false;  // the peer wants no further game
};

// Plays one game as the initiator. False (with `error`) when the peer
// refuses the game, breaks the protocol, sends an illegal move, stays silent
// for `timeoutMs` or closes the connection. `maxPlies` ends an endless game
// (GAMEEND without a result).
bool PlayAsInitiator(TMessageChannel& channel, const TPlayer& player, const TGameRequest& request,
                     TGameRecord& record, std::string* error, int timeoutMs, int maxPlies = 600);
// Waits for a game request and plays the game as the follower. False when no
// game was played: `error` is empty when the peer closed the connection
// between games.
bool PlayAsFollower(TMessageChannel& channel, const TPlayer& player, TGameRecord& record, std::string* error,
                    int timeoutMs, int maxPlies = 600);

}  // namespace veltra::dxp
