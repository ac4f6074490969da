// Engine parameter files: reading, writing, hostile input, and the files the
// program ships with.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "engine/engine_file.h"
#include "rules/board.h"

namespace veltra {
namespace {

namespace fs = std::filesystem;

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "veltra-engfile-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void writeFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

const char kSample[] =
    "Test engine\r\n"
    "; a comment line\r\n"
    "0000000000000001 0000000000000000 0000000000000000 5 6 7 8 ; back rank\r\n"
    "   41 0 2 -3 4 -5 6   \r\n"
    ".100 100 100 100 ; 0.whatever the old name\r\n"
    ".250 260 270 280\r\n"
    ". 1 2 3 4 ; loose spacing\r\n";

TEST(EngineFile, ReadsPatternsAndParameters) {
  TEvalFuncNew ef;
  std::string error;
  ASSERT_TRUE(ParseEngineText(kSample, "x/Sample.eng", ef, &error)) << error;
  EXPECT_EQ(ef.Name, "Test engine");
  ASSERT_EQ(ef.Size, 2);
  EXPECT_EQ(ef.Patt[0], (TPattern{{1, 0, 0}, {5, 6, 7, 8}}));
  EXPECT_EQ(ef.Patt[1], (TPattern{{0x41, 0, 2}, {-3, 4, -5, 6}}));
  EXPECT_EQ(ef.Param[0][0], 100);
  EXPECT_EQ(ef.Param[3][1], 280);
  EXPECT_EQ(ef.Param[2][2], 3);
  EXPECT_EQ(ef.Param[0][3], 0);
  // Compiled: the single square became a field, the other pattern is kept.
  EXPECT_EQ(ef.WhiteFields[2][0], 7);
  EXPECT_EQ(ef.RealSize, 1);
}

TEST(EngineFile, WriteAndReadGiveTheSameSet) {
  TEvalFuncNew ef;
  ASSERT_TRUE(ParseEngineText(kSample, "Sample.eng", ef, nullptr));
  const std::string text = EngineText(ef);
  // Comments are dropped and the names come from the program's table.
  EXPECT_NE(text.find("0000000000000041 0000000000000000 0000000000000002 -3 4 -5 6 \r\n"), std::string::npos);
  EXPECT_NE(text.find(".100 100 100 100 ; 0.man value\r\n"), std::string::npos);
  EXPECT_NE(text.find(".250 260 270 280 ; 1.king value (=/100*man)\r\n"), std::string::npos);
  EXPECT_NE(text.find(".0 0 0 0 ; 63.\r\n"), std::string::npos);
  EXPECT_EQ(text.find("back rank"), std::string::npos);
  TempFolder dir;
  std::string error;
  ASSERT_TRUE(WriteEngine(dir.file("Copy.eng"), ef, &error)) << error;
  TEvalFuncNew back;
  ASSERT_EQ(ReadEngine(dir.file("Copy.eng"), back, &error), EngineReadStatus::Read) << error;
  EXPECT_EQ(back.Name, ef.Name);
  EXPECT_EQ(back.Patt, ef.Patt);
  EXPECT_EQ(back.Param, ef.Param);
  EXPECT_EQ(EngineText(back), text);
}

TEST(EngineFile, EmptyNameTakesTheFileName) {
  TEvalFuncNew ef;
  ASSERT_TRUE(ParseEngineText("  \r\n.100 100 100 100\r\n", "/a/b/Strong One.eng", ef, nullptr));
  EXPECT_EQ(ef.Name, "Strong One");
  ASSERT_TRUE(ParseEngineText("\n.100 100 100 100", "C:\\x\\Empty.eng", ef, nullptr));
  EXPECT_EQ(ef.Name, "Empty");
}

TEST(EngineFile, MissingParameterLinesAreNamed) {
  std::string text = "Short\n";
  for (int i = 0; i < 10; ++i) text += ".100 100 100 100\n";
  TEvalFuncNew ef;
  std::string warning;
  ASSERT_TRUE(ParseEngineText(text, "Short.eng", ef, nullptr, &warning));
  EXPECT_EQ(warning, "Short.eng: 10 of the 64 parameter lines; parameters 10-63 are 0");
  text += std::string(54, ' ') + "\n";
  for (int i = 10; i < 64; ++i) text += ".1 1 1 1\n";
  ASSERT_TRUE(ParseEngineText(text, "Full.eng", ef, nullptr, &warning));
  EXPECT_EQ(warning, "");
}

TEST(EngineFile, ParameterLinesBeyond64AreIgnored) {
  std::string text = "Many\n";
  for (int i = 0; i < 80; ++i) text += "." + std::to_string(i == 0 ? 100 : i) + " 1 2 3\n";  // a man value first
  text += "0000000000000003 0 0 1 1 1 1\n";
  TEvalFuncNew ef;
  ASSERT_TRUE(ParseEngineText(text, "Many.eng", ef, nullptr));
  EXPECT_EQ(ef.Param[0][63], 63);
  EXPECT_EQ(ef.Size, 1);
}

TEST(EngineFile, MissingFileLeavesTheSet) {
  TEvalFuncNew ef;
  ef.Name = "kept";
  TempFolder dir;
  EXPECT_EQ(ReadEngine(dir.file("none.eng"), ef), EngineReadStatus::Missing);
  EXPECT_EQ(ef.Name, "kept");
}

// A malformed file ends the read with the file and line named, and the
// previous parameters stay.
TEST(EngineFile, MalformedFilesAreRejected) {
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"N\n.100 1x0 100 100\n", "line 2: bad parameter value \"1x0\""},
      {"N\n\n.100 100 100\n", "line 3: a parameter line needs 4 numbers, found 3"},
      {"N\n.1 2 3 4 5\n", "a parameter line needs 4 numbers, found 5"},
      {"N\n.40000 0 0 0\n", "bad parameter value"},
      {"N\n1 2 3 4 5 6 7 8\n", "line 2: a pattern needs 3 sets and 4 values, found 8 tokens"},
      {"N\n1 2 G 4 5 6 7\n", "bad hexadecimal set \"G\""},
      {"N\n11111111111111111 0 0 1 1 1 1\n", "bad hexadecimal set"},
      {"N\n1 0 0 1 1 1 99999999999\n", "bad pattern value"},
      {"N\n.1 1 1 1\n" + std::string(10 << 20, '7') + "\n", "line 3: line longer than 4096 bytes"},
      {std::string(5000, 'n') + "\n", "line 1: line longer"},
      {"N\n" + std::string(17 << 20, '\n'), "file larger than 16777216 bytes"},
      {"", "no parameter lines"},
      {std::string(300, '\0'), "no parameter lines"},
      {"Name only\r\n; and a comment\r\n", "no parameter lines"},
      {"N\n0000000000000003 0 0 1 1 1 1\n", "no parameter lines"},
      {"N\n.100 100 0 100\n.300 300 300 300\n", "the man value (parameter 0) is 0 in stage 2"},
  };
  TempFolder dir;
  for (const Case& c : cases) {
    TEvalFuncNew ef;
    ef.Name = "previous";
    ef.Param[1][1] = 77;
    writeFile(dir.file("Bad.eng"), c.text);
    std::string error;
    EXPECT_EQ(ReadEngine(dir.file("Bad.eng"), ef, &error), EngineReadStatus::Bad) << c.message;
    EXPECT_NE(error.find(dir.file("Bad.eng") + ": "), std::string::npos) << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_EQ(ef.Name, "previous");
    EXPECT_EQ(ef.Param[1][1], 77);
  }
}

// Truncated and mutated copies of a good file: read or rejected, never more.
TEST(EngineFile, MutatedInputNeverBreaksTheReader) {
  std::string good = kSample;
  for (int i = 0; i < 30; ++i) good += "00000000000" + std::to_string(i % 10) + "0F00 0 0 1 -2 3 -4\r\n";
  std::mt19937 rng(7);
  const std::string alphabet = "0123456789ABCDEFabcdefx.;- \r\n\t+";
  for (int round = 0; round < 3000; ++round) {
    std::string text = good.substr(0, rng() % (good.size() + 1));
    const int edits = static_cast<int>(rng() % 6);
    for (int e = 0; e < edits && !text.empty(); ++e) text[rng() % text.size()] = alphabet[rng() % alphabet.size()];
    TEvalFuncNew ef;
    std::string error;
    if (ParseEngineText(text, "M.eng", ef, &error)) {
      EXPECT_LE(ef.Size, static_cast<int>(kMaxEnginePatterns));
      EXPECT_EQ(ef.Size, static_cast<int>(ef.Patt.size()));
    } else {
      EXPECT_EQ(error.rfind("M.eng: ", 0), 0u) << error;
    }
  }
}

// The files that come with the program: each one loads, scores the start
// position close to 0 for either side to move, and a man up clearly for the
// side that has it.
TEST(EngineFile, ShippedFilesPlaySensibly) {
  ASSERT_TRUE(init64masks());
  const fs::path root = fs::path(VELTRA_DATA_DIR).parent_path();  // the shipped data folder
  for (TypeOfGame t = 1; t <= kVariantCount; ++t) {
    SCOPED_TRACE(std::string(VariantName(t)));
    std::string name;
    TEvalFuncNew ef;
    std::string error;
    ASSERT_EQ(ReadEngine(EnginePath(root.string() + "/", t, name), ef, &error), EngineReadStatus::Read) << error;
    EXPECT_GT(ef.Param[0][kParManValue], 0);
    if (!IsBitboardVariant(t)) continue;
    TBitBoard64 pos;
    BoardToBit64(StartBoard(t), pos, t);
    const uint8_t stage = StageOf(pos, ef);
    EXPECT_EQ(stage, 0);
    EXPECT_LE(std::abs(EvaluatePosition(pos, 1, stage, ef, t)), 10);
    TBitBoard64 turned = pos;
    FlipBit64(turned, t);
    EXPECT_LE(std::abs(EvaluatePosition(turned, 1, stage, ef, t)), 10);
    // Without the foremost man of B (the lowest bit of b).
    TBitBoard64 up = pos;
    up.b &= ~LowestBit64(up.b);
    EXPECT_GE(EvaluatePosition(up, 1, StageOf(up, ef), ef, t), 60);
    TBitBoard64 down = up;
    FlipBit64(down, t);
    EXPECT_LE(EvaluatePosition(down, 1, StageOf(down, ef), ef, t), -60);
    // Every term has its twin for the other side: a turned position scores
    // the negated value.
    std::mt19937_64 rng(t);
    const uint64_t all = VariantRules[t].AllSquares;
    for (int i = 0; i < 300; ++i) {
      TBitBoard64 p;
      p.w = rng() & rng() & all;
      p.b = rng() & rng() & all & ~p.w;
      p.k = (p.w | p.b) & rng() & rng() & rng();
      if (p.w == 0 || p.b == 0) continue;
      TBitBoard64 q = p;
      FlipBit64(q, t);
      const uint8_t st = StageOf(p, ef);
      ASSERT_EQ(EvaluatePosition(p, 1, st, ef, t), -EvaluatePosition(q, 1, st, ef, t)) << i;
    }
  }
}

}  // namespace
}  // namespace veltra
