#include "app/program_folder.h"

#include <gtest/gtest.h>

#include "app/log_file.h"
#include "app/results.h"
#include "temp_folder.h"

namespace veltra {
namespace {

using testing::TempFolder;

bool alwaysWritable(const std::string&) { return true; }
bool neverWritable(const std::string&) { return false; }

TEST(ProgramFolder, Precedence) {
  const struct {
    TProgramFolderInputs in;
    bool (*writable)(const std::string&);
    const char* folder;
    bool seed;
  } cases[] = {
      {{"/h", "/env", "/opt/v", "/xdg", "/home/u", ""}, alwaysWritable, "/h/", true},
      {{"", "/env/", "/opt/v", "/xdg", "/home/u", ""}, alwaysWritable, "/env/", true},
      {{"", "", "/opt/v/", "/xdg", "/home/u", ""}, alwaysWritable, "/opt/v/", false},
      {{"", "", "/opt/v/", "/xdg", "/home/u", ""}, neverWritable, "/xdg/veltra/", true},
      {{"", "", "/opt/v/", "", "/home/u", ""}, neverWritable, "/home/u/.local/share/veltra/", true},
      {{"", "", "/opt/v/", "relative", "/home/u", ""}, neverWritable, "/home/u/.local/share/veltra/", true},
      // Installed: the data lies in <prefix>/share/veltra, so even a
      // writable bin folder is not the program folder.
      {{"", "", "/home/u/.local/bin/", "", "/home/u", "/home/u/.local/share/veltra/"}, alwaysWritable,
       "/home/u/.local/share/veltra/", true},
      {{"", "", "/opt/v/", "", "/home/u", "/opt/v"}, alwaysWritable, "/opt/v/", false},
  };
  for (const auto& c : cases) {
    const TProgramFolderChoice choice = ChooseProgramFolder(c.in, c.writable);
    EXPECT_EQ(choice.Folder, c.folder);
    EXPECT_EQ(choice.Seed, c.seed) << c.folder;
  }
  EXPECT_EQ(HomeOptionFromArgs({"veltra", "--home", "/a"}), "/a");
  EXPECT_EQ(HomeOptionFromArgs({"veltra", "--home=/b"}), "/b");
  EXPECT_EQ(HomeOptionFromArgs({"veltra", "--home"}), "");
}

TEST(ProgramFolder, ShippedDataBesideTheProgramOrUnderShare) {
  TempFolder build, prefix;
  build.write("Languages/English.txt", "x");
  EXPECT_EQ(ShippedDataFolder(build.dir()), build.dir());
  prefix.write("bin/veltra", "");
  prefix.write("share/veltra/Languages/English.txt", "x");
  EXPECT_EQ(ShippedDataFolder(prefix.dir() + "bin/"), prefix.dir() + "share/veltra/");
  TempFolder bare;
  EXPECT_EQ(ShippedDataFolder(bare.dir()), bare.dir());
}

TEST(ProgramFolder, SeedingCopiesShippedDataWithoutOverwriting) {
  TempFolder shipped, home;
  shipped.write("Languages/English.txt", "shipped");
  shipped.write("Pics/default/bk.bmp", "BM");
  shipped.write("veltra-cli", "not data");
  home.write("Languages/English.txt", "mine");
  ASSERT_TRUE(SeedProgramFolder(home.dir() + "new/", shipped.dir()));
  EXPECT_EQ(home.read("new/Languages/English.txt"), "shipped");
  EXPECT_EQ(home.read("new/Pics/default/bk.bmp"), "BM");
  EXPECT_FALSE(std::filesystem::exists(home.dir() + "new/veltra-cli"));
  ASSERT_TRUE(SeedProgramFolder(home.dir(), shipped.dir()));
  EXPECT_EQ(home.read("Languages/English.txt"), "mine");
  EXPECT_EQ(home.read("Pics/default/bk.bmp"), "BM");
}

TEST(Log, LineFormatBlankLinesAndClosedLog) {
  TempFolder dir;
  SetLogClockForTest([] { return std::string("12.12.2026 10:00:00"); });
  WriteLog("before open");  // nothing: the log is closed
  ASSERT_TRUE(OpenLog(dir.dir() + "dudado36.log"));
  WriteLog("LoadHashBase 1", true);
  // Flushed at once: the file holds the line before the log closes.
  EXPECT_EQ(dir.read("dudado36.log"), "[12.12.2026 10:00:00] LoadHashBase 1\n\n");
  CloseLog();
  ASSERT_TRUE(OpenLog(dir.dir() + "dudado36.log"));  // appends
  WriteLog(" Size=0MB ,hashsize=65536");
  CloseLog();
  SetLogClockForTest(nullptr);
  EXPECT_EQ(dir.read("dudado36.log"),
            "[12.12.2026 10:00:00] LoadHashBase 1\n\n[12.12.2026 10:00:00]  Size=0MB ,hashsize=65536\n");
  EXPECT_FALSE(OpenLog(dir.dir() + "missing/dudado36.log"));
  EXPECT_EQ(LogTimeStamp().size(), 19u);
}

TEST(Results, TwoStyles) {
  EXPECT_EQ(ResultStyleText(0, 2), "=");
  EXPECT_EQ(ResultStyleText(1, 2), "1-1");
  EXPECT_EQ(ResultStyleText(1, 5), "0-2t");
  EXPECT_EQ(ResultStyleText(0, 4), "1-0t");
  EXPECT_EQ(ResultStyleText(2, 1), "*");
  EXPECT_EQ(ResultStyleText(0, 6), "*");
  EXPECT_EQ(ResultList(1)[3], "0-2");
}

}  // namespace
}  // namespace veltra
