// Game / "Open PDN": a file's games listed without a database, one loaded
// into the window (after the save question), the file named on a command line.
#include "app/pdn_open.h"

#include <gtest/gtest.h>

#include "app/game_window.h"
#include "app/language.h"
#include "app/program_folder.h"
#include "app/settings.h"
#include "game_window_fakes.h"
#include "temp_folder.h"

namespace veltra {
namespace {

using testing::FakeServices;
using testing::FakeView;
using testing::TempFolder;

class PdnOpenTest : public ::testing::Test {
 protected:
  PdnOpenTest() : savedSettings_(Settings), savedFolder_(ProgramFolder) {
    ResetLanguage();
    ProgramFolder = folder.dir();
    Settings = DefaultSettings(ProgramFolder);
    ApplyLibrarySettings(Settings);
    window = std::make_unique<TGameWindow>(view, services);
    window->NewGame(0);
  }
  ~PdnOpenTest() override {
    window.reset();
    Settings = savedSettings_;
    ProgramFolder = savedFolder_;
    ApplyLibrarySettings(Settings);
  }
  TempFolder folder;
  FakeServices services;
  FakeView view;
  std::unique_ptr<TGameWindow> window;

 private:
  TSettings savedSettings_;
  std::string savedFolder_;
};

TEST_F(PdnOpenTest, GamesAreListedAndThePickedOneLoaded) {
  folder.write("club.pdn",
               "[White \"Ivanov\"]\n[Black \"Petrov\"]\n[Event \"Club\"]\n[Date \"2024.05.01\"]\n[Result \"2-0\"]\n"
               "1. c3-d4 f6-g5 2. g3-h4 2-0\n\n"
               "[White \"Sidorov\"]\n[Black \"Kozlov\"]\n1. c3-d4 a1-h8 *\n\n"
               "[White \"Orlov\"]\n[Black \"Belov\"]\n[GameType \"20\"]\n1. 32-28 19-23 *\n");
  TPdnOpenFile file;
  std::string error;
  ASSERT_TRUE(ReadPdnForList(folder.dir() + "club.pdn", kRussian, file, error)) << error;
  ASSERT_EQ(file.Entries.size(), 3u);
  EXPECT_EQ(file.Entries[0].White, "Ivanov");
  EXPECT_EQ(file.Entries[0].Event, "Club");
  EXPECT_EQ(file.Entries[0].Date, "2024.05.01");
  EXPECT_EQ(file.Entries[0].Result, "2-0");
  EXPECT_EQ(file.Entries[0].Moves, 2);
  EXPECT_TRUE(file.Entries[0].Readable);
  EXPECT_FALSE(file.Entries[1].Readable);

  // A modified game: Cancel keeps it, No lets the picked game in.
  window->Game().Modified = true;
  services.yesNoCancelAnswer = TAnswer::Cancel;
  EXPECT_FALSE(LoadPdnGame(*window, file, 0));
  EXPECT_NE(window->Game().WhiteName, "Ivanov");
  services.yesNoCancelAnswer = TAnswer::No;
  ASSERT_TRUE(LoadPdnGame(*window, file, 0));
  EXPECT_EQ(window->Game().WhiteName, "Ivanov");
  EXPECT_EQ(MainLineLength(window->Game()), 3);
  EXPECT_FALSE(window->Game().Modified);
  EXPECT_EQ(window->Game().DBGameNo, 0);
  // A game of another variant brings its variant to the window.
  ASSERT_TRUE(LoadPdnGame(*window, file, 2));
  EXPECT_EQ(window->Game().Header.TypeOfGame, kInternational);
  EXPECT_EQ(Settings.TypeOfGame, kInternational);
  EXPECT_FALSE(LoadPdnGame(*window, file, 3));

  // Not PDN, missing: refused with the reason.
  folder.write("notes.txt", "shopping list\nbread\n");
  EXPECT_FALSE(ReadPdnForList(folder.dir() + "notes.txt", kRussian, file, error));
  EXPECT_NE(error.find("is not a PDN file"), std::string::npos) << error;
  EXPECT_FALSE(ReadPdnForList(folder.dir() + "none.pdn", kRussian, file, error));
  EXPECT_NE(error.find("does not exist"), std::string::npos) << error;
}

TEST(PdnOpenArgs, TheFileIsTheFirstArgumentThatIsNoOption) {
  const struct {
    std::vector<std::string> args;
    std::string file;
  } cases[] = {
      {{"veltra"}, ""},
      {{"veltra", "club.pdn"}, "club.pdn"},
      {{"veltra", "--home", "/h", "club.pdn"}, "club.pdn"},
      {{"veltra", "--home=/h", "/games/a b.pdn"}, "/games/a b.pdn"},
      {{"veltra", "--screenshots", "/out"}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FileFromArgs(c.args), c.file) << c.args.size();
}

}  // namespace
}  // namespace veltra
