// Maintenance and batch-editing commands killed (SIGKILL) at random moments:
// the database then opens, every game it lists reads with its names (none
// shown as "ERROR!!!"), and it lists the games it listed before, or the
// command's finished result.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <random>

#include "database/db_maint.h"
#include "database/db_tools.h"
#include "db_test_util.h"

namespace veltra {
namespace {

namespace fs = std::filesystem;

constexpr int kGames = 300;
constexpr int kRounds = 7;

// What a database lists: per game, white, black, tournament and the main line length.
struct TListed {
  std::vector<std::string> whites, blacks, events;
  std::vector<int> lengths;
};

TListed listed(const std::string& base, std::string& problem) {
  TListed l;
  TVeltraDB db;
  if (!OpenDatabase(base, db, false)) {
    problem = "does not open: " + db.LastError;
    return l;
  }
  TGame g;
  for (int32_t n = 1; n <= db.DBSize && problem.empty(); ++n) {
    if (!ReadGame(db, n, false, g)) {
      problem = "game " + std::to_string(n) + ": " + db.LastError;
    } else if (g.WhiteName == kTextNameError || g.BlackName == kTextNameError || g.Tournament == kTextNameError ||
               g.Site == kTextNameError) {
      problem = "game " + std::to_string(n) + " shows ERROR!!!";
    }
    l.whites.push_back(g.WhiteName);
    l.blacks.push_back(g.BlackName);
    l.events.push_back(g.Tournament);
    l.lengths.push_back(MainLineLength(g));
  }
  CloseDatabase(db);
  return l;
}

struct TCrashCase {
  const char* name;
  std::function<void(TVeltraDB&, const std::string& dir)> run;  // in the killed child
  // The listing after the kill is acceptable (before: the listing before).
  std::function<std::string(const TListed& before, const TListed& after)> verify;
};

std::string sameGames(const TListed& before, const TListed& after) {
  if (after.whites.size() != before.whites.size()) return "the number of games changed";
  if (after.lengths != before.lengths) return "a main line changed";
  return {};
}

class MaintCrash : public ::testing::TestWithParam<TCrashCase> {
 protected:
  void SetUp() override {
    DBSettings = TDBSettings();
    // A killed process, not a lost disk: the page cache survives, so the
    // names file need not be forced to the disk (which only makes it slow).
    DBSettings.SyncNames = false;
    // The template: games with comments and a variation, a Cyrillic name
    // every 10th, every 7th game marked deleted, one damaged game.
    const std::string base = dir.path("template");
    TVeltraDB db;
    ASSERT_TRUE(CreateDatabase(base, db));
    TGame g = dbtest::pdnGame("1. c3-d4 {a} f6-g5 (1... b6-a5 {b} 2. d4-c5) 2. g3-h4 {c} g7-f6 3. b2-c3 *");
    for (int n = 1; n <= kGames; ++n) {
      g.WhiteName = (n % 10 == 0 ? "\xD9\xF3\xEA\xE8\xED " : "White ") + std::to_string(n);
      g.BlackName = "Black " + std::to_string(n % 17);
      g.Tournament = "Event " + std::to_string(n % 5);
      g.Site = "Site " + std::to_string(n % 3);
      g.Header.Flags = n % 7 == 0 ? kHdrDeleted : 0;
      ASSERT_TRUE(WriteGame(g, 0, db, false));
    }
    for (int32_t n : {5, 50, 150}) {  // moves that are not legal, for the check to mark
      TGame damaged;
      ASSERT_TRUE(ReadGame(db, n, false, damaged));
      damaged.Moves[2].mv[1] = 5;
      ASSERT_TRUE(WriteGame(damaged, n, db, false));
    }
    ASSERT_TRUE(CloseDatabase(db));
    std::string problem;
    before = listed(base, problem);
    ASSERT_TRUE(problem.empty()) << problem;
  }
  dbtest::TempDir dir;
  TListed before;
};

TEST_P(MaintCrash, KilledAtRandomMoments) {
  const TCrashCase& c = GetParam();
  std::mt19937 rng(20261213);
  int64_t duration = 0;
  for (int round = 0; round < kRounds; ++round) {
    const std::string work = dir.path("round" + std::to_string(round));
    fs::create_directory(work);
    for (const char* ext : {".vmd", ".vmn", ".vmm"}) fs::copy_file(dir.path(std::string("template") + ext), work + "/db" + ext);
    const std::string base = work + "/db";
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(fds[0]);
      TVeltraDB db;
      if (!OpenDatabase(base, db, false)) _exit(2);
      const char byte = 1;
      if (::write(fds[1], &byte, 1) != 1) _exit(3);
      c.run(db, work);
      CloseDatabase(db);
      _exit(0);
    }
    ::close(fds[1]);
    char byte;
    ASSERT_EQ(::read(fds[0], &byte, 1), 1);
    ::close(fds[0]);
    // Round 0 runs to its end and times the command; the others are killed
    // at a random moment within that time.
    int status = 0;
    if (round == 0) {
      const auto start = std::chrono::steady_clock::now();
      ::waitpid(child, &status, 0);
      duration = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
    } else {
      ::usleep(static_cast<useconds_t>(rng() % static_cast<uint64_t>(std::max<int64_t>(duration, 1))));
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
    }
    ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << c.name << " child failed";
    std::string problem;
    const TListed after = listed(base, problem);
    ASSERT_TRUE(problem.empty()) << c.name << ", round " << round << ": " << problem;
    const std::string wrong = c.verify(before, after);
    EXPECT_TRUE(wrong.empty()) << c.name << ", round " << round << ": " << wrong;
  }
}

TNullProgress nullProgress;

std::vector<int32_t> allGames() {
  std::vector<int32_t> n(kGames);
  for (int i = 0; i < kGames; ++i) n[static_cast<size_t>(i)] = i + 1;
  return n;
}

const TCrashCase kCases[] = {
    {"full clean-up", [](TVeltraDB& db, const std::string&) { FullCleanUp(db, nullProgress); },
     [](const TListed& before, const TListed& after) -> std::string {
       if (after.whites == before.whites) return {};
       std::vector<std::string> kept;
       for (size_t i = 0; i < before.whites.size(); ++i) {
         if ((i + 1) % 7 != 0) kept.push_back(before.whites[i]);
       }
       return after.whites == kept ? std::string() : "neither the games before nor the cleaned-up ones";
     }},
    {"merge",
     [](TVeltraDB& db, const std::string& work) {
       // The database merged with a copy of itself under another name.
       for (const char* ext : {".vmd", ".vmn", ".vmm"}) fs::copy_file(work + "/db" + ext, work + "/other" + ext);
       MergeDatabases(db, {work + "/other.vmd"}, kRussian, nullProgress);
     },
     [](const TListed& before, const TListed& after) -> std::string {
       if (after.whites.size() < before.whites.size()) return "games were lost";
       for (size_t i = 0; i < after.whites.size(); ++i) {
         if (after.whites[i] != before.whites[i % before.whites.size()]) return "game " + std::to_string(i + 1) + " is not the one merged";
       }
       return {};
     }},
    {"check", [](TVeltraDB& db, const std::string&) { CheckDatabase(db, nullProgress, nullptr); },
     [](const TListed& before, const TListed& after) { return sameGames(before, after); }},
    {"set headers",
     [](TVeltraDB& db, const std::string&) {
       TGameList list;
       list.Reset(db.DBSize);
       THeadersSet set;
       set.setWhite = set.setTournament = true;
       set.white = "Player [$]";
       set.tournament = "Cup [#]";
       std::vector<int32_t> entries = allGames();
       entries.resize(100);  // each header write saves the names: slower than the others
       SetHeaders(db, list, entries, set, nullProgress);
     },
     [](const TListed& before, const TListed& after) -> std::string {
       if (const std::string wrong = sameGames(before, after); !wrong.empty()) return wrong;
       for (size_t i = 0; i < after.whites.size(); ++i) {
         const std::string n = std::to_string(i + 1);
         const bool old = after.whites[i] == before.whites[i] && after.events[i] == before.events[i];
         const bool now = after.whites[i] == "Player " + n && after.events[i] == "Cup " + n;
         if (!old && !now) return "game " + n + " is half set";
       }
       return {};
     }},
    {"remove comments",
     [](TVeltraDB& db, const std::string&) { EditGames(db, allGames(), TGameEdit::RemoveComments, nullProgress); },
     [](const TListed& before, const TListed& after) -> std::string {
       if (const std::string wrong = sameGames(before, after); !wrong.empty()) return wrong;
       return after.whites == before.whites ? std::string() : "names changed";
     }},
    {"transliterate", [](TVeltraDB& db, const std::string&) { TransliterateNames(db); },
     [](const TListed& before, const TListed& after) -> std::string {
       if (const std::string wrong = sameGames(before, after); !wrong.empty()) return wrong;
       std::vector<std::string> latin;
       for (const std::string& w : before.whites) latin.push_back(TransliterateText(w));
       return after.whites == before.whites || after.whites == latin ? std::string() : "names half transliterated";
     }},
};

INSTANTIATE_TEST_SUITE_P(Commands, MaintCrash, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TCrashCase>& param) {
                           std::string name = param.param.name;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace veltra
