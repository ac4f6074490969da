#include "game/text_import.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

#include "game/pdn_file.h"

namespace veltra {
namespace {

std::string game(const std::string& event, const std::string& white, const std::string& black,
                 const std::string& result, const std::string& moves) {
  return "[Event \"" + event + "\"]\n[White \"" + white + "\"]\n[Black \"" + black + "\"]\n[Result \"" + result +
         "\"]\n\n" + moves + result + "\n\n";
}

struct Case {
  const char* name;
  const char* text;
  std::string pdn;
};

TEST(TextImport, SnippetsGiveThisPdn) {
  const Case cases[] = {
      {"latin title with result", "Ivanov - Petrov 1-0\n1. c3-d4 f6-g5\n2. b2-c3 g5-h4\n",
       game("", "Ivanov", "Petrov", "1-0", "1. c3-d4 f6-g5\n2. b2-c3 g5-h4\n")},
      {"russian title: event, draw phrase, opening words; cyrillic letters in moves",
       "Иванов Петров Москва ничья c3d4 f6g5\n1.с3-d4 f6-g5 2.b2-а3 g7-f6\n",
       game("Москва", "Иванов", "Петров", "1/2-1/2", "c3>d4 f6>g5 \n1.c3-d4 f6-g5 2.b2-a3 g7-f6\n")},
      {"opening with a dash, title result with spaces", "Smith-Jones 1 : 0 - f6g5\n1. 11-15 23-19\n",
       game("", "Smith", "Jones", "1-0", "- f6>g5 \n1. 11-15 23-19\n")},
      {"result phrases on move lines", "Ivanov Petrov\n1.c3-d4 f6-g5 0:2\n",
       game("", "Ivanov", "Petrov", "0-1", "1.c3-d4 f6-g5\n")},
      {"letter O for zero", "Ann - Bob\n1.c3-d4 2:O\n", game("", "Ann", "Bob", "1-0", "1.c3-d4\n")},
      {"spaced draw", "Ann - Bob\n1.c3-d4 1/2 - 1/2\n", game("", "Ann", "Bob", "1/2-1/2", "1.c3-d4\n")},
      {"equals sign is a draw", "Ann - Bob\n1.c3-d4 f6-g5 =\n", game("", "Ann", "Bob", "1/2-1/2", "1.c3-d4 f6-g5\n")},
      {"O-1", "Ann - Bob\n1.c3-d4 O-1\n", game("", "Ann", "Bob", "0-1", "1.c3-d4\n")},
      {"numbered moves are no results", "Kok - Dam\n1. 32-28 19-23 2. 28x19 14x23 3. 31-27 10-14 21-17\n",
       game("", "Kok", "Dam", "*", "1. 32-28 19-23 2. 28x19 14x23 3. 31-27 10-14 21-17\n")},
      {"names split in half, odd word is the event", "Anna Maria Kuznetsova Petrova Riga\n1.c3-d4\n",
       game("Riga", "Anna Maria", "Kuznetsova Petrova", "*", "1.c3-d4\n")},
      {"digits and punctuation in titles go", "12. Ivanov (USSR) - Petrov, 1985 1-0\n1.c3-d4\n",
       game("", "Ivanov USSR", "Petrov", "1-0", "1.c3-d4\n")},
      {"two games; a title without moves gives way to the next, its event stays",
       "Header Only Line\nIvanov - Petrov\n1.c3-d4 1-0\nSidorov - Kozlov 0-1\n1.e3-f4\n",
       game("Line", "Ivanov", "Petrov", "1-0", "1.c3-d4\n") + game("", "Sidorov", "Kozlov", "0-1", "1.e3-f4\n")},
      {"moves without a title", "  1.c3-d4\tf6-g5  \r\n\r\n2.b2-c3\r\n",
       game("", "", "", "*", "1.c3-d4 f6-g5\n2.b2-c3\n")},
      {"nothing", "\n \n\t\n", ""},
      {"a short line of letters is moves", "A - B\n", game("", "", "", "*", "A - B\n")},
  };
  for (const Case& c : cases) EXPECT_EQ(TextToPdn(c.text), c.pdn) << c.name;
}

class TextImportFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ::testing::TempDir() + "text_import_" + std::to_string(::getpid());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string write(const std::string& name, const std::string& bytes) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  static std::string contents(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  std::string dir_;
};

TEST_F(TextImportFile, EightBitUtf8AndUtf16TextsBecomePdnTheImportReads) {
  // "Иванов - Петров 1:0" in CP1251, a Cyrillic "с" in the moves.
  const std::string cp1251 = "\xC8\xE2\xE0\xED\xEE\xE2 - \xCF\xE5\xF2\xF0\xEE\xE2 1:0\n1.\xF1" "3-d4 f6-g5\n";
  const std::string path = write("games.txt", cp1251);
  const TTextImportResult r = ConvertTextFileToPdn(path, "CP1251");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.pdnPath, path + ".pdn");
  EXPECT_EQ(r.games, 1);
  // The names keep their bytes; the PDN reader reads the game.
  TPdnFileReader reader;
  ASSERT_TRUE(reader.Open(r.pdnPath, nullptr, "CP1251"));
  TGame g;
  TPdnReadResult read;
  ASSERT_TRUE(ReadNextPdnGame(reader, g, kRussian, &read));
  EXPECT_FALSE(read.error) << read.stoppedAt;
  EXPECT_EQ(g.WhiteName, "\xC8\xE2\xE0\xED\xEE\xE2");
  EXPECT_EQ(g.Header.Result, kResultWhiteWins);
  EXPECT_EQ(g.Header.LastMove, 2);

  // UTF-8 in, UTF-8 out; UTF-16 with its mark, UTF-8 out.
  const std::string utf8 = "Иванов - Петров ничья\n1.с3-d4\n";
  const std::string expected = game("", "Иванов", "Петров", "1/2-1/2", "1.c3-d4\n");
  ASSERT_TRUE(ConvertTextFileToPdn(write("u8.txt", utf8), "CP1251").ok);
  EXPECT_EQ(contents(dir_ + "/u8.txt.pdn"), expected);
  std::string utf16 = "\xFF\xFE";
  for (char32_t c : Utf8ToCodePoints(utf8)) {
    utf16 += static_cast<char>(c & 0xFF);
    utf16 += static_cast<char>(c >> 8);
  }
  ASSERT_TRUE(ConvertTextFileToPdn(write("u16.txt", utf16), "CP1251").ok);
  EXPECT_EQ(contents(dir_ + "/u16.txt.pdn"), expected);
}

TEST_F(TextImportFile, BinaryMissingAndCancelledLeaveNoPdn) {
  std::string binary = "MZ\x90";
  binary += std::string(100, '\0') + "\x01\x02";
  TTextImportResult r = ConvertTextFileToPdn(write("prog.exe", binary), "CP1251");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("is not a text file"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/prog.exe.pdn"));
  // Binary data without a zero byte, and text that holds no game.
  std::string noise;
  uint32_t x = 12345;
  while (noise.size() < 4096) {
    x = x * 1103515245u + 12345u;
    if (const char c = static_cast<char>(x >> 24)) noise += c;
  }
  for (const auto& [name, bytes, says] : {std::tuple<std::string, std::string, std::string>{"noise.bin", noise, "is not a text file"},
                                         {"notes.txt", "just some notes\nabout nothing at all\n", "holds no game"}}) {
    r = ConvertTextFileToPdn(write(name, bytes), "CP1251");
    EXPECT_FALSE(r.ok) << name;
    EXPECT_TRUE(r.notGames) << name;
    EXPECT_NE(r.error.find(says), std::string::npos) << r.error;
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/" + name + ".pdn")) << name;
  }
  r = ConvertTextFileToPdn(dir_ + "/missing.txt", "CP1251");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("missing.txt"), std::string::npos);

  std::string many;
  for (int i = 0; i < 5000; ++i) many += "Ivanov - Petrov 1-0\n1.c3-d4 f6-g5\n";
  const std::string path = write("many.txt", many);
  write("many.txt.pdn", "earlier");
  r = ConvertTextFileToPdn(path, "CP1251", [](uint64_t, uint64_t) { return false; });
  EXPECT_TRUE(r.cancelled);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(contents(path + ".pdn"), "earlier");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()), 5);
  r = ConvertTextFileToPdn(path, "CP1251");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.games, 5000);
}

TEST(TextImport, BytesThatAreNoUtf8SurviveTheRoundTrip) {
  const std::string bytes = "ok \xC0\xAF \xED\xA0\x80 \xF4\x90\x80\x80 \xE2\x82";
  EXPECT_EQ(CodePointsToUtf8(Utf8ToCodePoints(bytes)), bytes);
  EXPECT_EQ(Utf8ToCodePoints("ж€"), U"ж€");
}

}  // namespace
}  // namespace veltra
