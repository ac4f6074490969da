#include "app/ini_file.h"

#include <gtest/gtest.h>

#include "app/codepage.h"

namespace veltra {
namespace {

std::string utf16le(std::string_view utf8) { return "\xFF\xFE" + Utf8ToUtf16LE(utf8); }

// "Русский" in UTF-8 and in Windows-1251.
const std::string kRussianUtf8 = "\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9";
const std::string kRussian1251 = "\xD0\xF3\xF1\xF1\xEA\xE8\xE9";

TEST(IniFile, ReadsEveryEncodingAUserMayLeave) {
  const std::string text = "[Main]\r\nLanguageName=" + kRussianUtf8 + "\r\nTypeOfGame=6\r\n";
  std::string utf16be = "\xFE\xFF";
  for (size_t i = 2; i < utf16le(text).size(); i += 2) {
    utf16be += utf16le(text)[i + 1];
    utf16be += utf16le(text)[i];
  }
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"UTF-16LE with mark", utf16le(text)},
      {"UTF-16LE without mark", utf16le(text).substr(2)},
      {"UTF-16BE with mark", utf16be},
      {"UTF-8 with mark", "\xEF\xBB\xBF" + text},
      {"UTF-8", text},
      {"Windows-1251", "[Main]\nLanguageName=" + kRussian1251 + "\nTypeOfGame=6\n"},
  };
  for (const auto& c : cases) {
    TIniFile ini;
    ini.LoadFromBytes(c.bytes);
    EXPECT_EQ(ini.ReadString("Main", "LanguageName", ""), kRussianUtf8) << c.what;
    EXPECT_EQ(ini.ReadInteger("Main", "TypeOfGame", 1), 6) << c.what;
  }
}

TEST(IniFile, DamagedUtf16IsReadAsFarAsItGoes) {
  std::string bytes = utf16le("[Main]\r\nTuning=0\r\nLanguageName=Fran\xC3\xA7" "ais\r\n");
  // Cut in the middle of a character, and an unpaired surrogate inside.
  TIniFile cut;
  cut.LoadFromBytes(bytes.substr(0, bytes.size() - 5));
  EXPECT_FALSE(cut.ReadBool("Main", "Tuning", true));
  EXPECT_EQ(cut.ReadString("Main", "LanguageName", ""), "Fran\xC3\xA7" "ai");

  std::string broken = utf16le("[Main]\r\nA=x");
  broken += std::string("\x00\xD8", 2);  // high surrogate with no low one
  broken += Utf8ToUtf16LE("y\r\nB=2\r\n");
  TIniFile ini;
  ini.LoadFromBytes(broken);
  EXPECT_EQ(ini.ReadString("Main", "A", ""), "x\xEF\xBF\xBDy");
  EXPECT_EQ(ini.ReadInteger("Main", "B", 0), 2);
}

// A file that is no settings file says so, and lines holding control bytes
// (NUL and the like) are skipped with a word; the settings that can be read
// are read.
TEST(IniFile, TextThatIsNoSettingsIsNamed) {
  using namespace std::string_literals;
  std::string random(3000, '\0');
  uint32_t x = 7;
  for (char& c : random) c = static_cast<char>((x = x * 1103515245 + 12345) >> 24 | 1);
  const struct {
    const char* what;
    std::string bytes;
    const char* problem;
    int typeOfGame;
  } cases[] = {
      {"NUL bytes", std::string(4096, '\0'), "not a settings file", 1},
      {"random bytes", random, "not a settings file", 1},
      {"a text", "Dear user,\r\nthis is a letter.\r\n", "not a settings file", 1},
      {"a NUL line", "[Main]\r\nSound=1\0\0\r\nTypeOfGame=6\r\n"s, "lines holding control bytes are skipped", 6},
      {"empty", "", "", 1},
      {"blank lines", "\r\n\r\n", "", 1},
      {"settings", "[Main]\r\nTypeOfGame=6\r\n", "", 6},
  };
  for (const auto& c : cases) {
    TIniFile ini;
    ini.LoadFromBytes(c.bytes);
    if (*c.problem == '\0') {
      EXPECT_EQ(ini.Problem(), "") << c.what;
    } else {
      EXPECT_NE(ini.Problem().find(c.problem), std::string::npos) << c.what << ": " << ini.Problem();
    }
    EXPECT_EQ(ini.ReadInteger("Main", "TypeOfGame", 1), c.typeOfGame) << c.what;
    EXPECT_EQ(ini.ToText().find('\0'), std::string::npos) << c.what;
  }
}

TEST(IniFile, NamesMatchWithoutRegardToCase) {
  TIniFile ini;
  ini.LoadFromBytes("[main]\ntuning=0\nDefEbDir=/data/bases\n");
  EXPECT_FALSE(ini.ReadBool("Main", "Tuning", true));
  EXPECT_EQ(ini.ReadString("MAIN", "DefEBDir", ""), "/data/bases");
  // Writing keeps one key and takes the writer's spelling.
  ini.WriteBool("Main", "Tuning", true);
  ini.WriteString("Main", "DefEBDir", "/x");
  EXPECT_EQ(ini.ToText(), "[main]\nTuning=1\nDefEBDir=/x\n");
}

TEST(IniFile, UnknownKeysSectionsAndCommentsAreWrittenBack) {
  TIniFile ini;
  ini.LoadFromBytes(
      "; written by a newer version\n[Main]\nFutureKey=abc\nSound=1\n\n\n[Plugins]\nx = 1 \nnot a key\n[Windows]\n");
  ini.WriteBool("Main", "Sound", false);
  ini.WriteInteger("Main", "BoardSize", 500);
  ini.WriteInteger("FTP", "Site", 1);
  EXPECT_EQ(ini.ToText(),
            "; written by a newer version\n\n[Main]\nFutureKey=abc\nSound=0\nBoardSize=500\n\n"
            "[Plugins]\nx=1\nnot a key\n\n[Windows]\n\n[FTP]\nSite=1\n");
  // The text form is stable: reading it again gives it again.
  TIniFile again;
  again.LoadFromBytes(ini.SaveToBytes());
  EXPECT_EQ(again.SaveToBytes(), ini.SaveToBytes());
}

TEST(IniFile, FileFormIsUtf16LeWithMarkAndCrLf) {
  TIniFile ini;
  ini.WriteString("Main", "LanguageName", kRussianUtf8);
  ini.WriteString("FTP", "Pass", "se=cret\nnext");  // a line break cannot split the file
  const std::string bytes = ini.SaveToBytes();
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(bytes.substr(0, 4), std::string("\xFF\xFE[\0", 4));
  EXPECT_EQ(bytes, utf16le("[Main]\r\nLanguageName=" + kRussianUtf8 + "\r\n\r\n[FTP]\r\nPass=se=cret next\r\n"));
  TIniFile back;
  back.LoadFromBytes(bytes);
  EXPECT_EQ(back.ReadString("FTP", "Pass", ""), "se=cret next");
}

TEST(IniFile, IntegersTakeTheDefaultWhenNotWhole) {
  const struct {
    const char* value;
    int expected;
  } cases[] = {{"42", 42},   {" -7 ", -7}, {"+3", 3},      {"$1F", 31},          {"0x10", 16},
               {"12a", 99},  {"", 99},     {"1.5", 99},    {"99999999999", 99},  {"--5", 99},
               {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1}};
  for (const auto& c : cases) {
    TIniFile ini;
    ini.LoadFromBytes(std::string("[S]\nK=") + c.value + "\n");
    EXPECT_EQ(ini.ReadInteger("S", "K", 99), c.expected) << c.value;
  }
  TIniFile ini;
  ini.LoadFromBytes("[S]\nOn=5\nOff=0\nBad=yes\n");
  EXPECT_TRUE(ini.ReadBool("S", "On", false));
  EXPECT_FALSE(ini.ReadBool("S", "Off", true));
  EXPECT_TRUE(ini.ReadBool("S", "Bad", true));
}

}  // namespace
}  // namespace veltra
