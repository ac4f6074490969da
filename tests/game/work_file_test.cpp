#include "game/work_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/rtf_writer.h"

namespace veltra {
namespace {

namespace fs = std::filesystem;

class WorkFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ::testing::TempDir() + "work_file_" + std::to_string(::getpid());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    victim_ = dir_ + "/victim.txt";
    std::ofstream(victim_) << "keep me";
  }
  void TearDown() override { fs::remove_all(dir_); }
  static std::string read(const std::string& path) {
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  std::string dir_, victim_;
};

TEST_F(WorkFile, ALeftoverOrAPlantedLinkIsReplacedNeverWrittenThrough) {
  const std::string temp = dir_ + "/games.pdn.tmp";
  fs::create_symlink(victim_, temp);
  std::FILE* f = CreateWorkStream(temp);
  ASSERT_NE(f, nullptr);
  std::fputs("new", f);
  std::fclose(f);
  EXPECT_FALSE(fs::is_symlink(temp));
  EXPECT_EQ(read(temp), "new");
  EXPECT_EQ(read(victim_), "keep me");
  // A leftover of an interrupted run under that name is started afresh.
  const int fd = CreateWorkFile(temp);
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_EQ(fs::file_size(temp), 0u);
}

TEST_F(WorkFile, ExportsWriteTheirWorkFileUnderAFixedNameNotThroughALink) {
  const std::string path = dir_ + "/games.rtf";
  fs::create_symlink(victim_, path + ".part");
  TRtfDocument doc;
  ASSERT_TRUE(doc.RtfBegin(path));
  ASSERT_TRUE(doc.RtfEnd());
  EXPECT_EQ(read(victim_), "keep me");
  EXPECT_NE(read(path).find("rtf"), std::string::npos);
  EXPECT_FALSE(fs::exists(path + ".part"));
}

TEST_F(WorkFile, ANumberedLogIsAlwaysANewFile) {
  std::string first, second;
  std::FILE* a = CreateNumberedLog(dir_ + "/", "log", first);
  std::FILE* b = CreateNumberedLog(dir_ + "/", "log", second);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  std::fclose(a);
  std::fclose(b);
  EXPECT_NE(first, second);
  EXPECT_EQ(first.rfind(dir_ + "/log", 0), 0u);
  // A name taken by a link is not used.
  fs::remove(first);
  fs::create_symlink(victim_, first);
  const int fd = CreateNewFile(first);
  EXPECT_LT(fd, 0);
  EXPECT_EQ(read(victim_), "keep me");
}

}  // namespace
}  // namespace veltra
