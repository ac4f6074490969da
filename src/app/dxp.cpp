#include "app/dxp.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "engine/hub/hub_protocol.h"

namespace veltra::dxp {
namespace {

constexpr TypeOfGame kVariant = kInternational;
constexpr size_t kNameLength = 32;

bool fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

std::string padded(std::string_view name) {
  std::string text;
  for (char c : name)
    if (c >= 32 && c < 127 && text.size() < kNameLength) text += c;
  while (!text.empty() && text.front() == ' ') text.erase(text.begin());
  text.resize(kNameLength, ' ');
  return text;
}

std::string trimmed(std::string_view text) {
  const size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

std::string digits(int value, int width) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*d", width, std::clamp(value, 0, width == 2 ? 99 : width == 3 ? 999 : 9999));
  return text;
}

// The number in `text` (all digits), or -1.
int number(std::string_view text) {
  if (text.empty()) return -1;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

int legalCount(const TGame& game) {
  TMoveListBuffer buffer;
  int count = 0;
  GenerateMoves(game.CurBoard, game.SideToMove, buffer.list(), kVariant, count);
  return count;
}

std::string resultReason(int code) {
  return code == kDrawn ? "draw by the rules" : code == kGameGoesOn ? "undecided" : "no legal move";
}

// Plays the game from its start to the end; `record.game` holds the start.
bool playGame(TMessageChannel& channel, const TPlayer& player, int minutes, int moveLimit, TGameRecord& record,
              std::string* error, int timeoutMs, int maxPlies) {
  TGame& game = record.game;
  double clock = minutes * 60.0;
  const int plyLimit = moveLimit > 0 ? std::min(maxPlies, 2 * moveLimit) : maxPlies;
  auto won = [&](TDColor c) { return c == white ? kWhiteWon : kBlackWon; };
  for (int ply = 0;; ++ply) {
    const bool myTurn = game.SideToMove == record.myColor;
    const int code = GameEndCode(game);
    std::string message;
    if (myTurn && (code != kGameGoesOn || ply >= plyLimit)) {
      // The side to move ends the game and the peer confirms.
      const int reason = code == kDrawn ? 2 : code == kGameGoesOn ? 0 : 1;
      if (!channel.Send(GameEndMessage(reason, 0))) return fail(error, "the connection closed");
      record.code = code;
      record.reason = code == kGameGoesOn ? "move limit" : resultReason(code);
      while (true) {
        const auto r = channel.Receive(message, timeoutMs);
        // A peer that closes instead of confirming has still ended the game.
        if (r != TMessageChannel::Result::kMessage) return true;
        if (!message.empty() && message[0] == 'E') {
          record.peerStops = message.size() >= 3 && message[2] == '1';
          return true;
        }
        if (!message.empty() && message[0] == 'C' && player.note) player.note(message.substr(1));
      }
    }
    if (myTurn) {
      TMove move;
      const auto start = std::chrono::steady_clock::now();
      if (!player.think(game, minutes > 0 ? std::max(0.0, clock) : 0.0, move)) return fail(error, "no move found");
      const double used = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      clock -= used;
      const int32_t node = AddMove(game, move, game.CurMovPos);
      if (node == 0) return fail(error, "the game cannot take the move");
      GoToNode(game, node);
      if (!channel.Send(MoveMessage(move, static_cast<int>(used)))) return fail(error, "the connection closed");
      continue;
    }
    while (true) {
      const auto r = channel.Receive(message, timeoutMs);
      if (r == TMessageChannel::Result::kTimeout) return fail(error, "no move from the peer in time");
      if (r == TMessageChannel::Result::kClosed) return fail(error, "the peer closed the connection during the game");
      if (r == TMessageChannel::Result::kBad) return fail(error, "malformed message from the peer");
      if (message.empty()) return fail(error, "empty message from the peer");
      const char kind = message[0];
      if (kind == 'C') {
        if (player.note) player.note(message.substr(1));
        continue;
      }
      if (kind == 'B') {
        // Taking moves back is for games against people; engine games refuse it.
        if (!channel.Send(BackAcceptMessage(1))) return fail(error, "the connection closed");
        continue;
      }
      if (kind == 'E') {
        if (message.size() != 3) return fail(error, "malformed GAMEEND");
        record.peerStops = message[2] == '1';
        if (!channel.Send(GameEndMessage(0, 0))) return fail(error, "the connection closed");
        const int rules = GameEndCode(game);
        switch (message[1]) {
          case '1': record.code = won(record.myColor); record.reason = "the peer gave up"; break;
          case '2': record.code = kDrawn; record.reason = "draw by the peer"; break;
          case '3': record.code = won(Opponent(record.myColor)); record.reason = "the peer claims the win"; break;
          default: record.code = rules; record.reason = rules == kGameGoesOn ? "ended by the peer" : resultReason(rules);
        }
        return true;
      }
      if (kind == 'M') {
        TMove move;
        std::string why;
        if (!ReadMoveMessage(message, game.CurBoard, game.SideToMove, move, &why)) return fail(error, why);
        const int32_t node = AddMove(game, move, game.CurMovPos);
        if (node == 0) return fail(error, "the game cannot take the move");
        GoToNode(game, node);
        break;
      }
      return fail(error, "unexpected message '" + std::string(1, kind) + "' during the game");
    }
  }
}

void startGame(TGameRecord& record, const TGameRequest& request) {
  ClearGame(record.game, kVariant);
  const TBoard board = request.startPosition ? StartBoard(kVariant) : request.board;
  PackBoard(board, record.game.StartBoard);
  record.game.Header.FirstMove = request.startPosition ? white : request.side;
  GoToNode(record.game, 0);
  record.code = kGameGoesOn;
  record.reason.clear();
  record.peerStops = false;
}

}  // namespace

std::string GameRequestMessage(const TGameRequest& request) {
  std::string text = "R01" + padded(request.name) + (request.followerColor == white ? "W" : "Z") +
                     digits(request.minutes, 3) + digits(request.moves, 3);
  if (request.startPosition) return text + "A";
  text += "B";
  text += request.side == white ? 'W' : 'Z';
  const std::string hub = hub::HubPosition(request.board, request.side, kVariant);
  for (size_t i = 1; i < hub.size(); ++i) text += hub[i] == 'b' ? 'z' : hub[i] == 'B' ? 'Z' : hub[i];
  return text;
}

bool ReadGameRequest(std::string_view m, TGameRequest& request, std::string* error) {
  if (m.size() < 43 || m[0] != 'R') return fail(error, "malformed GAMEREQ");
  if (m.substr(1, 2) != "01") return fail(error, "DXP version " + std::string(m.substr(1, 2)));
  TGameRequest r;
  r.name = trimmed(m.substr(3, 32));
  if (m[35] != 'W' && m[35] != 'Z') return fail(error, "malformed GAMEREQ colour");
  r.followerColor = m[35] == 'W' ? white : black;
  r.minutes = number(m.substr(36, 3));
  r.moves = number(m.substr(39, 3));
  if (r.minutes < 0 || r.moves < 0) return fail(error, "malformed GAMEREQ numbers");
  if (m[42] == 'A' && m.size() == 43) {
    r.startPosition = true;
  } else if (m[42] == 'B' && m.size() == 94 && (m[43] == 'W' || m[43] == 'Z')) {
    r.startPosition = false;
    std::string hub(1, m[43] == 'W' ? 'W' : 'B');
    for (size_t i = 44; i < 94; ++i) hub += m[i] == 'z' ? 'b' : m[i] == 'Z' ? 'B' : m[i] == 'b' || m[i] == 'B' ? '?' : m[i];
    std::string why;
    if (!hub::ReadHubPosition(hub, kVariant, r.board, r.side, &why)) return fail(error, "GAMEREQ position: " + why);
  } else {
    return fail(error, "malformed GAMEREQ position");
  }
  request = r;
  return true;
}

std::string GameAcceptMessage(const std::string& name, int code) { return "A" + padded(name) + digits(code, 1); }

std::string MoveMessage(const TMove& move, int seconds) {
  std::string text = "M" + digits(seconds, 4) + digits(hub::HubSquareNumber(move.mv[0], kVariant), 2) +
                     digits(hub::HubSquareNumber(move.Dest(), kVariant), 2) + digits(move.lt, 2);
  for (int i = 1; i <= move.lt && i <= kMaxCaptured; ++i)
    text += digits(hub::HubSquareNumber(move.mv[2 * i - 1], kVariant), 2);
  return text;
}

bool ReadMoveMessage(std::string_view m, const TBoard& board, TDColor side, TMove& move, std::string* error) {
  if (m.size() < 11 || m[0] != 'M') return fail(error, "malformed MOVE");
  const int from = number(m.substr(5, 2)), to = number(m.substr(7, 2)), count = number(m.substr(9, 2));
  if (number(m.substr(1, 4)) < 0 || from < 0 || to < 0 || count < 0 || m.size() != 11 + 2 * static_cast<size_t>(count))
    return fail(error, "malformed MOVE");
  std::vector<int> taken;
  for (int i = 0; i < count; ++i) {
    const int sq = number(m.substr(11 + 2 * static_cast<size_t>(i), 2));
    if (sq < 0) return fail(error, "malformed MOVE");
    taken.push_back(sq);
  }
  if (!hub::FindMoveBySquares(board, side, kVariant, from, to, taken, move) || (count == 0) != (move.lt == 0))
    return fail(error, "illegal move " + std::string(m));
  return true;
}

std::string GameEndMessage(int reason, int stop) { return "E" + digits(reason, 1) + digits(stop, 1); }

std::string ChatMessage(std::string_view text) {
  std::string m = "C";
  for (char c : text)
    if (c >= 32 && c < 127 && m.size() < kMaxMessage) m += c;
  return m;
}

std::string BackAcceptMessage(int code) { return "K" + digits(code, 1); }

bool PlayAsInitiator(TMessageChannel& channel, const TPlayer& player, const TGameRequest& request,
                     TGameRecord& record, std::string* error, int timeoutMs, int maxPlies) {
  startGame(record, request);
  record.myColor = Opponent(request.followerColor);
  if (!channel.Send(GameRequestMessage(request))) return fail(error, "the connection closed");
  std::string message;
  while (true) {
    const auto r = channel.Receive(message, timeoutMs);
    if (r == TMessageChannel::Result::kTimeout) return fail(error, "no answer to the game request");
    if (r != TMessageChannel::Result::kMessage) return fail(error, "the connection closed before the game");
    if (!message.empty() && message[0] == 'C') {
      if (player.note) player.note(message.substr(1));
      continue;
    }
    if (message.size() != 34 || message[0] != 'A') return fail(error, "malformed GAMEACC");
    record.opponent = trimmed(std::string_view(message).substr(1, 32));
    if (message[33] != '0') return fail(error, record.opponent + " refused the game (code " + message[33] + ")");
    break;
  }
  return playGame(channel, player, request.minutes, request.moves, record, error, timeoutMs, maxPlies);
}

bool PlayAsFollower(TMessageChannel& channel, const TPlayer& player, TGameRecord& record, std::string* error,
                    int timeoutMs, int maxPlies) {
  std::string message;
  while (true) {
    const auto r = channel.Receive(message, timeoutMs);
    if (r == TMessageChannel::Result::kClosed) return fail(error, "");
    if (r == TMessageChannel::Result::kTimeout) return fail(error, "no game request came");
    if (r == TMessageChannel::Result::kBad) return fail(error, "malformed message from the peer");
    if (message.empty()) return fail(error, "empty message from the peer");
    if (message[0] == 'C') {
      if (player.note) player.note(message.substr(1));
      continue;
    }
    // A late GAMEEND between games is confirmed and forgotten.
    if (message[0] == 'E') continue;
    if (message[0] != 'R') return fail(error, "unexpected message '" + std::string(1, message[0]) + "' before a game");
    TGameRequest request;
    std::string why;
    if (!ReadGameRequest(message, request, &why)) {
      const int code = message.size() >= 3 && message.substr(1, 2) != "01" ? 1 : 2;
      if (player.note) player.note("refused a game request: " + why);
      if (!channel.Send(GameAcceptMessage(player.name, code))) return fail(error, "the connection closed");
      continue;
    }
    startGame(record, request);
    if (legalCount(record.game) == 0) {
      if (!channel.Send(GameAcceptMessage(player.name, 2))) return fail(error, "the connection closed");
      continue;
    }
    record.myColor = request.followerColor;
    record.opponent = request.name;
    if (!channel.Send(GameAcceptMessage(player.name, 0))) return fail(error, "the connection closed");
    return playGame(channel, player, request.minutes, request.moves, record, error, timeoutMs, maxPlies);
  }
}

}  // namespace veltra::dxp
