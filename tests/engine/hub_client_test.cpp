// The Hub client against scripted engines: the first version of the protocol
// (told apart by the answer to `hub`), the current one, and faulty answers.
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <functional>

#include "engine/hub/hub_client.h"

namespace veltra::hub {
namespace {

// An engine whose answers to each line come from a script; what it was sent
// is kept. Its output ends when `closeAfter` is answered.
class TScriptedEngine : public TChildProcess {
 public:
  std::function<std::vector<std::string>(const std::string&)> script;
  std::vector<std::string> sent;
  std::string closeAfter;

  bool Start(const std::string&, std::string*) override { return true; }
  bool WriteLine(const std::string& line) override {
    if (closed_) return false;
    sent.push_back(line);
    for (std::string& r : script(line)) out_.push_back(std::move(r));
    if (line == closeAfter) closed_ = true;
    return true;
  }
  ReadResult ReadLine(std::string& line, int) override {
    if (out_.empty()) return closed_ ? ReadResult::kClosed : ReadResult::kTimeout;
    line = out_.front();
    out_.pop_front();
    return ReadResult::kLine;
  }
  void Finish(int) override { closed_ = true; }

 private:
  std::deque<std::string> out_;
  bool closed_ = false;
};

// A position with kings, so that the moves after it are reversible: White
// king 50 and man 31, Black king 1 and man 20, White to move.
THubSearch kingSearch(std::vector<std::string> moveTexts) {
  THubSearch s;
  std::string pos = "W" + std::string(50, 'e');
  pos[50] = 'W';
  pos[31] = 'w';
  pos[1] = 'B';
  pos[20] = 'b';
  EXPECT_TRUE(ReadHubPosition(pos, kInternational, s.start, s.side, nullptr));
  TBoard now = s.start;
  TDColor side = s.side;
  for (const std::string& text : moveTexts) {
    TMove m;
    EXPECT_TRUE(FindHubMove(text, now, side, kInternational, m)) << text;
    s.moves.push_back(m);
    MakeMove(m, now, kInternational);
    side = Opponent(side);
  }
  return s;
}

std::vector<std::string> scanLike(const std::string& line, const std::string& answer) {
  if (line == "hub") return {"Scan 2.0 by someone", "name Scan 2.0", "author someone", "country France", "wait"};
  if (line == "init") return {"init eval", "ready"};
  if (line == "go") return {"info 12 13.8 -140 236721 0.16 1.5 31-27 10-14", answer};
  return {};
}

TEST(HubClientV1, FirstVersionEngineIsSpokenToInItsOwnCommands) {
  auto process = std::make_unique<TScriptedEngine>();
  TScriptedEngine* engine = process.get();
  engine->script = [](const std::string& line) { return scanLike(line, "move 31-27 10-14"); };
  THubClient client(std::move(process));
  std::string error;
  ASSERT_TRUE(client.Start("scan hub", {{"bb-size", "0"}}, &error)) << error;
  EXPECT_EQ(client.Version(), 1);
  EXPECT_EQ(client.Name(), "Scan 2.0");
  client.NewGame();
  THubSearch search = kingSearch({"50-44", "1-7"});
  search.level = "move-time=0.5";
  TMove move;
  std::vector<THubInfo> infos;
  ASSERT_TRUE(client.Search(search, move, &error, [&](const THubInfo& i) { infos.push_back(i); }, nullptr, 5000))
      << error;
  EXPECT_EQ(HubMoveText(move, kInternational), "31-27");
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_EQ(infos[0].depth, "12");
  EXPECT_EQ(infos[0].score, "-1.40");  // hundredths of a man become men
  EXPECT_EQ(infos[0].nodes, "236721");
  EXPECT_EQ(infos[0].pv, "31-27 10-14");
  std::vector<std::string> expected = {"hub", "set bb-size 0", "init", "new"};
  std::vector<std::string> tail = {"move 50-44", "move 1-7", "time 500", "go"};
  ASSERT_EQ(engine->sent.size(), 9u);
  EXPECT_EQ(std::vector<std::string>(engine->sent.begin(), engine->sent.begin() + 4), expected);
  EXPECT_EQ(engine->sent[4].substr(0, 5), "pos w");  // the side in lower case, then the 50 squares
  EXPECT_EQ(engine->sent[4].size(), 55u);
  EXPECT_EQ(std::vector<std::string>(engine->sent.begin() + 5, engine->sent.begin() + 9), tail);
}

TEST(HubClientV1, IllegalAnswersAndEndedEnginesAreErrors) {
  struct Case {
    const char* answer;
    const char* closeAfter;
    const char* error;
  } cases[] = {
      {"move 31-26x27", "", "the engine answered"},
      {"move 20-24", "", "the engine answered"},  // Black's man, White to move
      {"move", "", "the engine answered"},
      {"error bad position", "go", "the engine ended: bad position"},
  };
  for (const Case& c : cases) {
    auto process = std::make_unique<TScriptedEngine>();
    process->script = [&](const std::string& line) { return scanLike(line, c.answer); };
    process->closeAfter = c.closeAfter;
    THubClient client(std::move(process));
    std::string error;
    ASSERT_TRUE(client.Start("scan hub", {}, &error)) << error;
    TMove move;
    EXPECT_FALSE(client.Search(kingSearch({}), move, &error, nullptr, nullptr, 2000)) << c.answer;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.answer << ": " << error;
  }
}

TEST(HubClientV1, LevelsBecomeFirstVersionLimits) {
  using V = std::vector<std::string>;
  EXPECT_EQ(HubV1SearchCommands("move-time=1", false), (V{"time 1000", "go"}));
  EXPECT_EQ(HubV1SearchCommands("move-time=0.05", false), (V{"time 50", "go"}));
  EXPECT_EQ(HubV1SearchCommands("depth=9", false), (V{"depth 9", "go"}));
  EXPECT_EQ(HubV1SearchCommands("time=60.00 inc=0.50", false), (V{"level 0 60000 500", "go"}));
  EXPECT_EQ(HubV1SearchCommands("infinite", false), (V{"analyse"}));
  EXPECT_EQ(HubV1SearchCommands("depth=9", true), (V{"analyse"}));
  EXPECT_EQ(HubV1SearchCommands("depth=x", false), (V{"go"}));
  THubInfo info;
  EXPECT_FALSE(ParseHubV1Info("info depth=12 score=0.1", info));
  EXPECT_FALSE(ParseHubV1Info("move 32-28", info));
  ASSERT_TRUE(ParseHubV1Info("info 14 13.7 x 4670", info));
  EXPECT_EQ(info.score, "");  // a score that is not a number is left out
}

TEST(HubClient, CurrentVersionEngineKeepsTheCurrentCommands) {
  auto process = std::make_unique<TScriptedEngine>();
  TScriptedEngine* engine = process.get();
  engine->script = [](const std::string& line) -> std::vector<std::string> {
    if (line == "hub") return {"id name=Other version=1", "param name=hash value=16 type=int", "wait"};
    if (line == "init") return {"ready"};
    if (line == "go think") return {"info depth=3 score=0.25 pv=\"31-27\"", "done move=31-27"};
    return {};
  };
  THubClient client(std::move(process));
  std::string error;
  ASSERT_TRUE(client.Start("other", {{"hash", "8"}}, &error)) << error;
  EXPECT_EQ(client.Version(), 2);
  EXPECT_EQ(client.Name(), "Other");
  client.NewGame();
  TMove move;
  THubInfo last;
  ASSERT_TRUE(client.Search(kingSearch({"50-44", "1-7"}), move, &error, [&](const THubInfo& i) { last = i; }, nullptr, 2000))
      << error;
  EXPECT_EQ(last.score, "0.25");
  ASSERT_EQ(engine->sent.size(), 7u);
  EXPECT_EQ(engine->sent[1], "set-param name=hash value=8");
  EXPECT_EQ(engine->sent[3], "new-game");
  EXPECT_NE(engine->sent[4].find(" moves=\"50-44 1-7\""), std::string::npos);
  EXPECT_EQ(engine->sent[5], "level move-time=1");
  EXPECT_EQ(engine->sent[6], "go think");
}

TEST(HubClient, PonderSearchWaitsForTheHitAndKeepsTheExpectedReply) {
  for (const bool hit : {true, false}) {
    SCOPED_TRACE(hit);
    auto process = std::make_unique<TScriptedEngine>();
    TScriptedEngine* engine = process.get();
    engine->script = [](const std::string& line) -> std::vector<std::string> {
      if (line == "hub") return {"id name=Other version=1", "wait"};
      if (line == "init") return {"ready"};
      if (line == "ponder-hit" || line == "stop") return {"done move=44-50 ponder=7-1"};
      return {};
    };
    THubClient client(std::move(process));
    std::string error;
    ASSERT_TRUE(client.Start("other", {}, &error)) << error;
    // The hit has come (or a stop request) before the client looks.
    std::atomic<bool> hitFlag{hit}, stop{!hit};
    THubSearch search = kingSearch({"50-44", "1-7"});
    search.ponder = true;
    search.hit = &hitFlag;
    TMove move;
    ASSERT_TRUE(client.Search(search, move, &error, nullptr, &stop, 2000)) << error;
    ASSERT_EQ(engine->sent.size(), 6u);
    EXPECT_EQ(engine->sent[4], "go ponder");
    EXPECT_EQ(engine->sent[5], hit ? "ponder-hit" : "stop");
    ASSERT_TRUE(client.PonderMove().has_value());
    EXPECT_EQ(HubMoveText(*client.PonderMove(), kInternational), "7-1");
  }
}

TEST(HubClientV1, FirstVersionEngineCannotPonder) {
  auto process = std::make_unique<TScriptedEngine>();
  process->script = [](const std::string& line) { return scanLike(line, "move 31-27"); };
  THubClient client(std::move(process));
  std::string error;
  ASSERT_TRUE(client.Start("scan", {}, &error)) << error;
  THubSearch search = kingSearch({});
  search.ponder = true;
  TMove move;
  EXPECT_FALSE(client.Search(search, move, &error, nullptr, nullptr, 2000));
  EXPECT_NE(error.find("cannot ponder"), std::string::npos) << error;
}

}  // namespace
}  // namespace veltra::hub
