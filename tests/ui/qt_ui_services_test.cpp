#include "ui/qt_ui_services.h"

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QStatusBar>

#include "app/settings.h"

namespace veltra {
namespace {

// Clipboard texts cross as the program keeps them: 8-bit in the CodePage.
TEST(QtUiServices, ClipboardKeepsEightBitTexts) {
  TQtUiServices services;
  const std::string moscow = "\xCC\xEE\xF1\xEA\xE2\xE0";  // Москва in CP1251
  Settings.CodePage = "CP1251";
  services.SetClipboardText(moscow);
  EXPECT_EQ(services.ClipboardText(), moscow);
}

// The note of an export goes to the status bar of the window.
TEST(QtUiServices, StatusNoteGoesToTheWindowsStatusBar) {
  QMainWindow window;
  TQtUiServices services;
  services.SetParent(&window);
  services.ShowStatus("Exported to /tmp/x.pdn");
  EXPECT_EQ(window.statusBar()->currentMessage(), QStringLiteral("Exported to /tmp/x.pdn"));
}

TEST(QtUiServices, MoveSoundIsAWaveAndPlaysSilentlyWithoutDevice) {
  const QByteArray wave = MakeMoveSoundWave();
  ASSERT_GT(wave.size(), 44);
  EXPECT_TRUE(wave.startsWith("RIFF"));
  EXPECT_EQ(wave.mid(8, 8), QByteArray("WAVEfmt "));
  const auto le32 = [&](int at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(wave[at])) |
           static_cast<uint32_t>(static_cast<uint8_t>(wave[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(wave[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(wave[at + 3])) << 24;
  };
  EXPECT_EQ(le32(4), static_cast<uint32_t>(wave.size() - 8));
  EXPECT_EQ(le32(40), static_cast<uint32_t>(wave.size() - 44));
  TQtUiServices services;
  services.PlayMoveSound();  // with or without an audio device: no failure
  services.PlayMoveSound();
}

}  // namespace
}  // namespace veltra
