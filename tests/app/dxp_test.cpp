// DXP: the message layouts, and a player facing a scripted peer that breaks
// the protocol (malformed requests, illegal and malformed moves, silence).
#include <gtest/gtest.h>

#include <deque>

#include "app/dxp.h"
#include "rules/movegen.h"
#include "rules/notation.h"

namespace veltra::dxp {
namespace {

// A peer that answers from a script and records what it was sent.
class ScriptedPeer final : public TMessageChannel {
 public:
  explicit ScriptedPeer(std::deque<std::string> script) : script_(std::move(script)) {}
  bool Send(const std::string& message) override {
    sent.push_back(message);
    return true;
  }
  Result Receive(std::string& message, int) override {
    if (script_.empty()) return Result::kClosed;
    message = script_.front();
    script_.pop_front();
    return message == "<silence>" ? Result::kTimeout : message == "<bad>" ? Result::kBad : Result::kMessage;
  }
  std::vector<std::string> sent;

 private:
  std::deque<std::string> script_;
};

// Plays the first legal move.
TPlayer firstMovePlayer() {
  TPlayer p;
  p.name = "Test";
  p.think = [](const TGame& game, double, TMove& move) {
    TMoveListBuffer buffer;
    int count = 0;
    GenerateMoves(game.CurBoard, game.SideToMove, buffer.list(), game.Header.TypeOfGame, count);
    if (count == 0) return false;
    move = buffer.list()[0];
    return true;
  };
  return p;
}

std::string request(char followerColor) {
  TGameRequest r;
  r.name = "Peer";
  r.followerColor = followerColor == 'W' ? white : black;
  return GameRequestMessage(r);
}

TEST(DxpMessages, LayoutsReadBack) {
  TGameRequest r;
  r.name = "  Some Program";
  r.minutes = 5;
  r.moves = 75;
  const std::string start = GameRequestMessage(r);
  EXPECT_EQ(start, "R01Some Program" + std::string(20, ' ') + "Z005075A");
  TGameRequest back;
  ASSERT_TRUE(ReadGameRequest(start, back, nullptr));
  EXPECT_EQ(back.name, "Some Program");
  EXPECT_EQ(back.minutes, 5);
  EXPECT_EQ(back.moves, 75);
  EXPECT_TRUE(back.startPosition);
  // A set-up position: a white man on 28, a black king on 5, Black to move.
  r.startPosition = false;
  r.side = black;
  r.board = TBoard();
  r.board.b[SquareFromName("28", kInternational) - 1] = 1;
  r.board.b[SquareFromName("5", kInternational) - 1] = -2;
  const std::string setUp = GameRequestMessage(r);
  ASSERT_EQ(setUp.size(), 94u);
  EXPECT_EQ(setUp.substr(42, 2), "BZ");
  EXPECT_EQ(setUp[43 + 5], 'Z');
  EXPECT_EQ(setUp[43 + 28], 'w');
  ASSERT_TRUE(ReadGameRequest(setUp, back, nullptr));
  EXPECT_FALSE(back.startPosition);
  EXPECT_EQ(back.side, black);
  EXPECT_TRUE(SameBoard(back.board, r.board));
  const std::string bad[] = {"", "R", "R02" + start.substr(3), start.substr(0, 42), start + "x",
                             start.substr(0, 35) + "X" + start.substr(36), start.substr(0, 36) + "0a5" + start.substr(39),
                             setUp.substr(0, 93), setUp.substr(0, 60) + "q" + setUp.substr(61)};
  for (const std::string& m : bad) EXPECT_FALSE(ReadGameRequest(m, back, nullptr)) << m;

  EXPECT_EQ(GameAcceptMessage("Veltra", 0), "AVeltra" + std::string(26, ' ') + "0");
  EXPECT_EQ(GameEndMessage(2, 1), "E21");
  EXPECT_EQ(BackAcceptMessage(1), "K1");
  EXPECT_EQ(ChatMessage("hi\x01 there"), "Chi there");

  const TBoard startBoard = StartBoard(kInternational);
  TMove m;
  ASSERT_TRUE(ReadMoveMessage("M0012322800", startBoard, white, m, nullptr));
  EXPECT_EQ(MoveMessage(m, 12), "M0012322800");
  for (const char* badMove : {"M001232280", "M0012322801", "M00123228001", "M0012322700x", "X0012322800",
                              "M0012322900", "M00a2322800", "M0012283200"})
    EXPECT_FALSE(ReadMoveMessage(badMove, startBoard, white, m, nullptr)) << badMove;
}

TEST(DxpPlayer, FollowerPlaysAndConfirmsTheEnd) {
  // The peer (White) opens 32-28 and then gives up; chat and a take-back
  // request come in between.
  ScriptedPeer peer({"CHello", request('Z'), "M0000322800", "B001W", "E10"});
  TGameRecord record;
  std::string error;
  ASSERT_TRUE(PlayAsFollower(peer, firstMovePlayer(), record, &error, 1000)) << error;
  EXPECT_EQ(record.myColor, black);
  EXPECT_EQ(record.opponent, "Peer");
  EXPECT_EQ(record.code, kBlackWon);
  ASSERT_EQ(peer.sent.size(), 4u);
  EXPECT_EQ(peer.sent[0].substr(0, 1), "A");
  EXPECT_EQ(peer.sent[0].back(), '0');
  EXPECT_EQ(peer.sent[1][0], 'M');  // the reply to 32-28
  EXPECT_EQ(peer.sent[2], "K1");    // take-backs refused
  EXPECT_EQ(peer.sent[3], "E00");   // the end confirmed
  // Between games a closed connection is a clean end.
  EXPECT_FALSE(PlayAsFollower(peer, firstMovePlayer(), record, &error, 1000));
  EXPECT_TRUE(error.empty());
}

TEST(DxpPlayer, HostilePeersEndTheGameWithAnError) {
  struct Case {
    std::deque<std::string> script;
    const char* error;
  };
  const Case cases[] = {
      {{request('Z'), "M0000322700", "M0000999900"}, "illegal move"},     // 32-27 legal, then nonsense
      {{request('Z'), "M0000191400"}, "illegal move"},                    // a black man moved by White
      {{request('Z'), "M00003228"}, "malformed MOVE"},
      {{request('Z'), "<bad>"}, "malformed message"},
      {{request('Z'), "<silence>"}, "no move from the peer in time"},
      {{request('Z')}, "closed the connection"},
      {{request('Z'), "R01"}, "unexpected message"},
      {{"M0000322800"}, "unexpected message"},
      {{"<silence>"}, "no game request"},
  };
  for (const Case& c : cases) {
    ScriptedPeer peer(c.script);
    TGameRecord record;
    std::string error;
    EXPECT_FALSE(PlayAsFollower(peer, firstMovePlayer(), record, &error, 10));
    EXPECT_NE(error.find(c.error), std::string::npos) << error << " / " << c.error << " / " << peer.sent.size();
  }
  // A request the follower cannot read is refused and the follower waits on.
  ScriptedPeer peer({"R02xyz", "R01garbage"});
  TGameRecord record;
  std::string error;
  EXPECT_FALSE(PlayAsFollower(peer, firstMovePlayer(), record, &error, 10));
  ASSERT_EQ(peer.sent.size(), 2u);
  EXPECT_EQ(peer.sent[0].back(), '1');  // wrong version
  EXPECT_EQ(peer.sent[1].back(), '2');  // not this game
}

TEST(DxpPlayer, InitiatorEndsAGameThePeerCannotGoOn) {
  // Black's only man is taken at once (28x19); Black, the peer, has no move
  // and ends the game.
  TGameRequest r;
  r.name = "Veltra";
  r.startPosition = false;
  r.board.b[SquareFromName("28", kInternational) - 1] = 1;
  r.board.b[SquareFromName("23", kInternational) - 1] = -1;
  r.side = white;
  r.followerColor = black;
  ScriptedPeer peer({"APeer" + std::string(28, ' ') + "0", "E10"});
  TGameRecord record;
  std::string error;
  ASSERT_TRUE(PlayAsInitiator(peer, firstMovePlayer(), r, record, &error, 1000)) << error;
  EXPECT_EQ(record.code, kWhiteWon);
  ASSERT_GE(peer.sent.size(), 3u);
  EXPECT_EQ(peer.sent[1], "M0000281901" "23");
  // A refusal ends the attempt.
  ScriptedPeer refusing({"APeer" + std::string(28, ' ') + "3"});
  EXPECT_FALSE(PlayAsInitiator(refusing, firstMovePlayer(), r, record, &error, 1000));
  EXPECT_NE(error.find("refused"), std::string::npos);
}

}  // namespace
}  // namespace veltra::dxp
