// The version as the windows show it: the main window's caption names the
// version of the build and its word size, the About box the build.
#include <gtest/gtest.h>

#include <QLabel>

#include "../app/game_window_fakes.h"
#include "../app/temp_folder.h"
#include "app/build_info.h"
#include "app/program_folder.h"
#include "ui/dialogs/about_dialog.h"
#include "ui/main_window.h"

namespace veltra {
namespace {

TEST(VersionTexts, CaptionAndAboutBoxNameTheVersionAndTheBuild) {
  testing::TempFolder home;
  ProgramFolder = home.dir();
  testing::FakeServices services;
  TMainWindow window(&services);
  const QString word = sizeof(void*) == 8 ? QStringLiteral("64-bit") : QStringLiteral("32-bit");
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Veltra Moranthe %1 (%2)").arg(QString::fromStdString(ProgramVersion()), word));

  TAboutDialog about;
  const QString text = about.findChild<QLabel*>()->text();
  EXPECT_TRUE(text.contains(QString::fromStdString(MainWindowCaption()))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Build: ") + QString::fromStdString(BuildDescription()))) << text.toStdString();
  window.SetCloseSequence(false);
}

}  // namespace
}  // namespace veltra
