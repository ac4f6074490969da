#include "game/pdn_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <thread>

#include <unistd.h>

#include "game/pdn_writer.h"

namespace veltra {
namespace {

const std::string kFixtures = std::string(VELTRA_FIXTURES) + "/pdn/";

// A file of this test process (several test runs may share the folder),
// removed when the process ends.
std::string tempFile(const std::string& name, const std::string& bytes) {
  struct Files {
    std::vector<std::string> paths;
    ~Files() {
      for (const std::string& p : paths) std::remove(p.c_str());
    }
  };
  static Files files;
  const std::string path = ::testing::TempDir() + std::to_string(getpid()) + "_" + name;
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  files.paths.push_back(path);
  return path;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct ReadGame {
  TGame game;
  TPdnReadResult result;
  TPdnGameText text;
};

std::vector<ReadGame> readAll(const std::string& path, TypeOfGame variant = kRussian) {
  TPdnFileReader reader;
  EXPECT_TRUE(reader.Open(path, nullptr)) << path;
  std::vector<ReadGame> games;
  ReadGame g;
  while (ReadNextPdnGame(reader, g.game, variant, &g.result, &g.text)) games.push_back(g);
  return games;
}

TEST(PdnFile, GamesWithoutBlankLinesAndTagsOnly) {
  const std::string path = tempFile("three.pdn",
                                    "\n\n[Event \"1\"]\n1. c3-d4 *\n[Event \"2\"]\r\n[Site \"s\"]\r\n\r\n"
                                    "  1. c3-d4\n\n  f6-g5  \n[Event \"3\"]\n");
  const auto games = readAll(path);
  ASSERT_EQ(games.size(), 3u);
  EXPECT_EQ(games[0].text.moveText, "1. c3-d4 * ");
  EXPECT_EQ(games[1].text.tagLines, (std::vector<std::string>{"[Event \"2\"]", "[Site \"s\"]"}));
  EXPECT_EQ(games[1].text.moveText, "1. c3-d4 f6-g5 ");
  EXPECT_EQ(games[1].game.Header.LastMove, 2);
  EXPECT_EQ(games[2].game.Tournament, "3");
  EXPECT_EQ(games[2].game.Header.LastMove, 0);
  EXPECT_TRUE(readAll(tempFile("empty.pdn", "")).empty());
}

TEST(PdnFile, FormsOfOtherPrograms) {
  const auto games = readAll(kFixtures + "dialects.pdn");
  ASSERT_EQ(games.size(), 5u);
  for (const auto& g : games) EXPECT_FALSE(g.result.error) << g.result.stoppedAt;
  // "%" lines are skipped outside comments, ";" comments run to the end of the line.
  const TGame& a = games[0].game;
  EXPECT_EQ(a.Tournament, "A");
  EXPECT_EQ(a.Header.LastMove, 4);
  EXPECT_EQ(a.CommentsAft[2], "to the end of the line with braces");
  EXPECT_EQ(a.CommentsAft[3], "a % not an escape % inside a comment stays");
  // A result glued to the next tag, a FEN tag with its result on one line,
  // tags and moves on one line.
  EXPECT_EQ(games[1].game.Tournament, "B");
  EXPECT_EQ(games[2].text.tagLines, (std::vector<std::string>{"[FEN \"W:Wa1:Bh8\"]"}));
  EXPECT_EQ(games[3].game.Site, "D");
  EXPECT_EQ(games[3].game.Header.LastMove, 2);
  EXPECT_EQ(games[4].game.Tournament, "E, game x");
  // Inside a comment, a line that starts like a tag stays comment text.
  const auto own = readAll(tempFile("own.pdn", "[Event \"x\"]\n1. c3-d4 { see\n[Site \"y\"] } f6-g5 0-1\n"));
  ASSERT_EQ(own.size(), 1u);
  EXPECT_EQ(own[0].game.CommentsAft[1], "see [Site \"y\"]");
  EXPECT_EQ(own[0].game.Header.LastMove, 2);
  // The program's own lines are never split.
  EXPECT_EQ(SplitGluedTags("[White \"a\"] b\"]").size(), 1u);
  EXPECT_EQ(SplitGluedTags("[#] } 2. c3-d4 {\"x\"]").size(), 1u);
  EXPECT_EQ(SplitTagAfterResult("{ [Event \"x\"]").size(), 1u);
}

TEST(PdnFile, Utf8IsConvertedAndEightBitKept) {
  // The same game in UTF-8 gives the names in the 8-bit code page.
  const auto games = readAll(kFixtures + "utf8_names.pdn");
  ASSERT_EQ(games.size(), 1u);
  EXPECT_FALSE(games[0].result.error);
  EXPECT_EQ(games[0].game.WhiteName, "\xC1\xEB\xE8\xED\xE4\xE5\xF0 \xC1.");  // "Блиндер Б." in CP1251
  // A byte-order mark marks UTF-8; a character the code page lacks becomes "?".
  const auto bom = readAll(tempFile("bom.pdn", "\xEF\xBB\xBF[White \"M\xC3\xA4x\"]\n1. c3-d4\n"));
  ASSERT_EQ(bom.size(), 1u);
  EXPECT_EQ(bom[0].game.WhiteName, "M?x");
  EXPECT_EQ(bom[0].game.Header.LastMove, 1);
  // An 8-bit file is taken byte for byte.
  const auto raw = readAll(tempFile("cp1251.pdn", "[White \"\xC1\xEB\"]\n1. c3-d4\n"));
  ASSERT_EQ(raw.size(), 1u);
  EXPECT_EQ(raw[0].game.WhiteName, "\xC1\xEB");
}

// Games read from a pipe that a thread writes.
std::vector<ReadGame> readPipe(const std::string& bytes) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  std::thread writer([&] {
    for (size_t at = 0; at < bytes.size();) {
      const ssize_t n = write(fds[1], bytes.data() + at, bytes.size() - at);
      if (n <= 0) break;
      at += static_cast<size_t>(n);
    }
    close(fds[1]);
  });
  TPdnFileReader reader;
  EXPECT_TRUE(reader.Open(fdopen(fds[0], "rb"), "pipe", nullptr, "CP1251"));
  std::vector<ReadGame> games;
  ReadGame g;
  while (ReadNextPdnGame(reader, g.game, kRussian, &g.result, &g.text)) games.push_back(g);
  writer.join();
  return games;
}

TEST(PdnFile, PipesAreReadInOnePass) {
  // Far more than a pipe holds before the first name that is not ASCII.
  std::string ascii;
  for (int i = 0; i < 2000; ++i) ascii += "[White \"Player " + std::to_string(i) + "\"]\n1. c3-d4 f6-g5 *\n";
  const auto utf8 = readPipe(ascii + "[White \"\xD0\x91\xD0\xBB\"]\n1. c3-d4 *\n");
  ASSERT_EQ(utf8.size(), 2001u);
  EXPECT_EQ(utf8[1999].game.WhiteName, "Player 1999");
  EXPECT_EQ(utf8[2000].game.WhiteName, "\xC1\xEB");
  EXPECT_EQ(utf8[2000].game.Header.LastMove, 1);
  const auto eightBit = readPipe(ascii + "[White \"\xC1\xEB\"]\n1. c3-d4 *\n");
  ASSERT_EQ(eightBit.size(), 2001u);
  EXPECT_EQ(eightBit[2000].game.WhiteName, "\xC1\xEB");
}

TEST(PdnFile, HugeLinesAreCutAndMarked) {
  std::string big = "[Event \"big\"]\n";
  while (big.size() < kMaxPdnLineBytes + 1000) big += "1. c3-d4 d6-c5 ( 1... f6-g5 ) {comment} ";
  big += "\n[Event \"next\"]\n1. c3-d4 *\n";
  const auto games = readAll(tempFile("big.pdn", big));
  ASSERT_EQ(games.size(), 2u);
  EXPECT_TRUE(games[0].text.truncated);
  EXPECT_LE(games[0].text.moveText.size(), kMaxPdnLineBytes + 1);
  EXPECT_TRUE(games[0].result.error);
  EXPECT_EQ(games[0].game.Header.Flags & kHdrDeleted, kHdrDeleted);
  EXPECT_FALSE(games[1].result.error);
  EXPECT_EQ(games[1].game.Tournament, "next");
}

// Bytes that matter to the reader, for mutations.
constexpr char kSpecial[] = "{}()[]\"$%;:.-x*!?\n\r 0123456789abcdefghK";

std::string withoutDate(const std::string& text) {
  const size_t a = text.find("\n[Date \"");
  return a == std::string::npos ? text : text.substr(0, a) + text.substr(text.find('\n', a + 1));
}

// A reader over bytes in memory; `codePage` as TPdnFileReader::Open.
bool openMemory(TPdnFileReader& reader, std::string& bytes, const std::string& codePage) {
  std::FILE* f = fmemopen(bytes.data(), std::max<size_t>(bytes.size(), 1), "rb");
  return f && reader.Open(f, "memory", nullptr, codePage);
}

// Reads every game of `bytes`; each game written and read again must give
// the same text (the writer's output is the reader's own form).
void readWriteRead(std::string bytes, int n) {
  if (bytes.empty()) bytes = "\n";
  TPdnFileReader reader;
  ASSERT_TRUE(openMemory(reader, bytes, GameSettings.CodePage));
  TGame game;
  TPdnReadResult r;
  int games = 0;
  while (ReadNextPdnGame(reader, game, kRussian, &r) && games++ < 50) {
    GoToNode(game, game.Header.LastMove);
    std::string once;
    WritePdnGame(game, once);
    TPdnFileReader back;
    ASSERT_TRUE(openMemory(back, once, ""));
    TGame copy;
    ASSERT_TRUE(ReadNextPdnGame(back, copy, kRussian));
    std::string twice;
    WritePdnGame(copy, twice);
    // A date with a year below 32 reads as day first: the one field whose
    // text is not stable for every value a mutation can make.
    ASSERT_EQ(withoutDate(once), withoutDate(twice)) << "input " << n;
  }
}

// Truncated and mutated forms of real files never crash the reader, never
// read out of bounds (run under the sanitizers to see it), and read back
// what the writer wrote of them.
TEST(PdnFile, TruncatedAndMutatedFilesAreReadSafely) {
  const std::string files[] = {slurp(kFixtures + "annotated.pdn"), slurp(kFixtures + "dialects.pdn")};
  std::mt19937 rng(12345);
  int n = 0;
  for (const std::string& base : files) {
    ASSERT_FALSE(base.empty());
    for (size_t cut = 0; cut < base.size(); cut += 97) readWriteRead(base.substr(0, cut), n++);
    const char* env = std::getenv("VELTRA_FUZZ_ROUNDS");  // more rounds for a long run by hand
    const int rounds = env ? std::atoi(env) : 150;
    for (int round = 0; round < rounds; ++round) {
      std::string bytes = base;
      const int edits = 1 + static_cast<int>(rng() % 12);
      for (int e = 0; e < edits; ++e) {
        const size_t at = rng() % bytes.size();
        const char ch = rng() % 4 == 0 ? static_cast<char>(rng() % 256) : kSpecial[rng() % (sizeof kSpecial - 1)];
        switch (rng() % 3) {
          case 0: bytes[at] = ch; break;
          case 1: bytes.insert(bytes.begin() + static_cast<long>(at), ch); break;
          default: bytes.erase(at, 1 + rng() % 8); break;
        }
        if (bytes.empty()) bytes = "x";
      }
      readWriteRead(bytes, n++);
    }
  }
}

}  // namespace
}  // namespace veltra
