// The Hub protocol: line and position texts, moves in capture notation, the
// time manager, and a whole conversation with the engine side in-process.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/hub/hub_engine.h"
#include "engine/hub/hub_protocol.h"

namespace veltra::hub {
namespace {

const std::string kStart = "Wbbbbbbbbbbbbbbbbbbbbeeeeeeeeeewwwwwwwwwwwwwwwwwwww";

TEST(HubText, LinesSplitIntoCommandAndArguments) {
  THubLine line;
  ASSERT_TRUE(ParseHubLine("  pos  pos=Wee moves=\"32-28 18-23\" flag empty=\"\" ", line));
  EXPECT_EQ(line.command, "pos");
  ASSERT_EQ(line.args.size(), 4u);
  EXPECT_EQ(line.Value("moves"), "32-28 18-23");
  EXPECT_TRUE(line.Has("flag"));
  EXPECT_EQ(line.Value("flag", "x"), "");
  EXPECT_TRUE(line.Has("empty"));
  EXPECT_FALSE(line.Has("nothing"));
  // Faults: an unclosed quote, a control character, an argument without a name.
  for (const char* bad : {"pos pos=\"Wee", "ping\x01", "level =5"}) EXPECT_FALSE(ParseHubLine(bad, line)) << bad;
  EXPECT_EQ(HubValue("a b"), "\"a b\"");
  EXPECT_EQ(HubValue(""), "\"\"");
  EXPECT_EQ(HubValue("x=\"1\""), "\"x=1\"");
  EXPECT_EQ(HubValue("plain"), "plain");
}

TEST(HubText, LineBufferDropsOverlongLines) {
  THubLineBuffer buffer;
  buffer.Feed("ping\r\npo");
  std::string line;
  ASSERT_TRUE(buffer.Next(line));
  EXPECT_EQ(line, "ping");
  EXPECT_FALSE(buffer.Next(line));
  buffer.Feed("ng\n" + std::string(kMaxLine + 10, 'a'));
  buffer.Feed("aaa\nquit\n");
  ASSERT_TRUE(buffer.Next(line));
  EXPECT_EQ(line, "pong");
  ASSERT_TRUE(buffer.Next(line));
  EXPECT_EQ(line, "quit");
  EXPECT_TRUE(buffer.TakeOverlong());
  EXPECT_FALSE(buffer.TakeOverlong());
}

TEST(HubText, PositionsReadBackAndFaultsAreRefused) {
  for (TypeOfGame t : {kInternational, kFrisian}) {
    TBoard board;
    TDColor side = white;
    std::string error;
    ASSERT_TRUE(ReadHubPosition(kStart, t, board, side, &error)) << error;
    EXPECT_TRUE(SameBoard(board, StartBoard(t)));
    EXPECT_EQ(HubPosition(board, side, t), kStart);
  }
  const std::string kings = "B" + std::string(4, 'e') + "W" + std::string(40, 'e') + "B" + std::string(4, 'e');
  TBoard board;
  TDColor side = white;
  ASSERT_TRUE(ReadHubPosition(kings, kInternational, board, side, nullptr));
  EXPECT_EQ(side, black);
  EXPECT_EQ(HubPosition(board, side, kInternational), kings);
  const std::string bad[] = {"", kStart.substr(0, 50), kStart + "e", "X" + kStart.substr(1),
                             "W" + std::string(49, 'e') + "q", "Ww" + std::string(49, 'e'),
                             "W" + std::string(49, 'e') + "b"};
  for (const std::string& text : bad) EXPECT_FALSE(ReadHubPosition(text, kInternational, board, side, nullptr)) << text;
  EXPECT_FALSE(ReadHubPosition(kStart, kRussian, board, side, nullptr));
}

TEST(HubText, MovesInCaptureNotation) {
  TBoard board;
  TDColor side = white;
  ASSERT_TRUE(ReadHubPosition(kStart, kInternational, board, side, nullptr));
  TMove m;
  ASSERT_TRUE(FindHubMove("32-28", board, side, kInternational, m));
  EXPECT_EQ(HubMoveText(m, kInternational), "32-28");
  for (const char* bad : {"32-26", "32x28", "28-32", "32-", "-28", "a-b", "32-28-23", "100-28", ""})
    EXPECT_FALSE(FindHubMove(bad, board, side, kInternational, m)) << bad;
  // A white man on 28 takes 23 and 13, landing on 19 and then 8.
  std::string text = "W" + std::string(50, 'e');
  text[28] = 'w';
  text[23] = 'b';
  text[13] = 'b';
  ASSERT_TRUE(ReadHubPosition(text, kInternational, board, side, nullptr));
  ASSERT_TRUE(FindHubMove("28x8x23x13", board, side, kInternational, m));
  EXPECT_EQ(m.lt, 2);
  const std::string written = HubMoveText(m, kInternational);
  EXPECT_TRUE(written == "28x8x23x13" || written == "28x8x13x23") << written;
  // Captured squares in either order; the short form when it is the only one.
  EXPECT_TRUE(FindHubMove("28x8x13x23", board, side, kInternational, m));
  EXPECT_TRUE(FindHubMove("28x8", board, side, kInternational, m));
  EXPECT_FALSE(FindHubMove("28x8x23", board, side, kInternational, m));
  EXPECT_FALSE(FindHubMove("28x19", board, side, kInternational, m));
  EXPECT_FALSE(FindHubMove("28-22", board, side, kInternational, m));
}

TEST(HubTime, BudgetsKeepTheClockAlive) {
  for (double left : {0.05, 0.5, 5.0, 60.0, 3600.0}) {
    for (int moves : {0, 1, 5, 40}) {
      for (double inc : {0.0, 1.0}) {
        const TMoveBudget b = ClockBudget(left, moves, inc);
        EXPECT_GE(b.target, 1);
        EXPECT_LE(b.target, b.maximum);
        // Never more than half of what is left (all but a reserve for the last move).
        const double cap = left * (moves == 1 ? 0.9 : 0.5);
        if (left >= 0.5) {
          EXPECT_LE(b.maximum, cap * 100 + 1) << left << " " << moves << " " << inc;
        }
      }
    }
  }
  EXPECT_LT(ClockBudget(60, 0, 0).target, ClockBudget(60, 10, 0).target);
  EXPECT_EQ(MoveTimeBudget(1).maximum, 96);
  THubLine line;
  THubLevel level;
  ASSERT_TRUE(ParseHubLine("level moves=40 time=120.5 inc=1", line));
  ASSERT_TRUE(ParseHubLevel(line, level, nullptr));
  EXPECT_EQ(level.kind, THubLevel::kClock);
  EXPECT_EQ(level.moves, 40);
  EXPECT_DOUBLE_EQ(level.time, 120.5);
  for (const char* bad : {"level depth=0", "level depth=x", "level move-time=-1", "level time=abc", "level",
                          "level nodes=", "level time=1 inc=nan"}) {
    ASSERT_TRUE(ParseHubLine(bad, line));
    EXPECT_FALSE(ParseHubLevel(line, level, nullptr)) << bad;
  }
}

// The engine side driven line by line, as a GUI would.
class HubEngineTest : public ::testing::Test {
 protected:
  HubEngineTest() {
    THubEngineSetup setup;
    setup.engineFile = std::string(VELTRA_DATA_DIR) + "EvalFunc/International/International.eng";
    setup.hashMb = 4;
    setup.book = false;
    engine_ = std::make_unique<THubEngine>(setup, [this](const std::string& line) { out_.push_back(line); });
  }
  // Sends the lines and returns what came back.
  std::vector<std::string> say(std::initializer_list<const char*> lines) {
    out_.clear();
    for (const char* l : lines) EXPECT_TRUE(engine_->Handle(l)) << l;
    return out_;
  }
  // Ticks until the search has answered (at most 20 s).
  std::vector<std::string> waitDone() {
    for (int i = 0; i < 4000 && engine_->Searching(); ++i) {
      engine_->Tick();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(engine_->Searching());
    return out_;
  }
  static bool has(const std::vector<std::string>& lines, const std::string& start) {
    for (const auto& l : lines)
      if (l.rfind(start, 0) == 0) return true;
    return false;
  }
  std::vector<std::string> out_;
  std::unique_ptr<THubEngine> engine_;
};

TEST_F(HubEngineTest, ConversationFromStartToQuit) {
  auto out = say({"hub"});
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.front().rfind("id name=Veltra", 0), 0u);
  EXPECT_TRUE(has(out, "param name=variant value=normal type=enum"));
  EXPECT_EQ(out.back(), "wait");
  // A bad value is an error, a good one is taken silently, an unknown
  // parameter is ignored (the protocol grows that way).
  EXPECT_EQ(say({"set-param name=hash value=8", "set-param name=hash value=0", "set-param name=nope value=1"}).size(), 1u);
  EXPECT_EQ(say({"init"}), std::vector<std::string>{"ready"});
  EXPECT_TRUE(has(say({"set-param name=hash value=8"}), "error"));  // too late
  // Unknown commands are ignored; malformed lines answered with an error.
  EXPECT_TRUE(say({"frobnicate a=1", "stop", "ponder-hit", ""}).empty());
  EXPECT_TRUE(has(say({"pos pos=\"Wbb"}), "error"));
  EXPECT_TRUE(has(say({("pos pos=" + kStart.substr(0, 40)).c_str()}), "error message=\"bad position"));
  EXPECT_TRUE(has(say({"go think"}), "error message=\"no position\""));
  EXPECT_TRUE(has(say({("pos pos=" + kStart + " moves=\"32-28 18-24\"").c_str()}), "error message=\"illegal move"));
  EXPECT_TRUE(has(say({"level depth=abc"}), "error"));
  EXPECT_TRUE(has(say({"go fly"}), "error"));

  // A search to a depth: info lines, then done with a legal move and reply.
  say({"new-game", ("pos pos=" + kStart + " moves=\"32-28 19-23\"").c_str(), "level depth=7", "go think"});
  out = waitDone();
  ASSERT_FALSE(out.empty());
  EXPECT_TRUE(has(out, "info depth="));
  const std::string done = out.back();
  ASSERT_EQ(done.rfind("done move=", 0), 0u) << done;
  THubLine line;
  ASSERT_TRUE(ParseHubLine(done, line));
  TBoard board;
  TDColor side = white;
  ASSERT_TRUE(ReadHubPosition(kStart, kInternational, board, side, nullptr));
  for (const char* m : {"32-28", "19-23"}) {
    TMove move;
    ASSERT_TRUE(FindHubMove(m, board, side, kInternational, move));
    MakeMove(move, board, kInternational);
    side = Opponent(side);
  }
  TMove move;
  // 28x19 is forced here.
  EXPECT_TRUE(FindHubMove(line.Value("move"), board, side, kInternational, move)) << done;
  EXPECT_EQ(line.Value("move"), "28x19x23");
  EXPECT_TRUE(line.Has("ponder"));

  // Analysis until stop: ping is answered during the search, other lines wait.
  say({("pos pos=" + kStart).c_str(), "level infinite", "go analyze"});
  ASSERT_TRUE(engine_->Searching());
  for (int i = 0; i < 20; ++i) {
    engine_->Tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(engine_->Searching());
  out = say({"ping", "level depth=5"});
  EXPECT_EQ(out.back(), "pong");
  EXPECT_TRUE(engine_->Searching());
  out = say({"stop"});
  EXPECT_FALSE(engine_->Searching());
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back().rfind("done move=", 0), 0u);
  // The waiting level line is taken now: the next search ends by itself at depth 5.
  out_.clear();
  engine_->Tick();
  say({"go think"});
  out = waitDone();
  EXPECT_EQ(out.back().rfind("done move=", 0), 0u);

  // Ponder: the clock starts at ponder-hit; a ponder search ends by stop too.
  say({"level move-time=0.2", "go ponder"});
  EXPECT_TRUE(engine_->Searching());
  say({"ponder-hit"});
  const auto start = std::chrono::steady_clock::now();
  out = waitDone();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(out.back().rfind("done move=", 0), 0u);
  EXPECT_FALSE(engine_->Handle("quit"));
}

TEST_F(HubEngineTest, NodeLimitAndPositionWithoutMoves) {
  say({"init", ("pos pos=" + kStart).c_str(), "level nodes=20000", "go think"});
  auto out = waitDone();
  EXPECT_EQ(out.back().rfind("done move=", 0), 0u);
  // White has no piece left: no search, an error.
  const std::string blackOnly = "W" + std::string(10, 'b') + std::string(40, 'e');
  out = say({("pos pos=" + blackOnly).c_str(), "go think"});
  EXPECT_TRUE(has(out, "error message=\"no legal move\""));
  EXPECT_FALSE(engine_->Searching());
}

}  // namespace
}  // namespace veltra::hub
