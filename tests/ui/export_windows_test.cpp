// The diagram commands and the HTML options dialog on real widgets: the
// main window's painter draws the diagram pictures (agreeing with the
// built-in raster on the squares), the size dialog keeps its value, the HTML
// dialog takes and gives back its options with the FTP fields enabled only
// for "FTP", and an upload behind the progress window returns its failure.
#include <gtest/gtest.h>

#include <QAction>
#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>
#include <QSpinBox>

#include "../app/game_window_fakes.h"
#include "../app/temp_folder.h"
#include "app/diagram.h"
#include "app/files.h"
#include "app/language.h"
#include "app/program_folder.h"
#include "database/db_access.h"
#include "ui/board_widget.h"
#include "ui/db/html_export_hooks.h"
#include "ui/diagram_commands.h"
#include "ui/main_window.h"

namespace veltra {
namespace {

TEST(ExportWindows, MainWindowPaintsDiagramsAsTheRasterDoes) {
  veltra::testing::TempFolder home;
  ProgramFolder = home.dir();
  ResetLanguage();
  veltra::testing::FakeServices services;
  {
    TMainWindow window(&services);
    InitVeltra(window, TEngineHooks{});
    for (const char* name : {"copyBitmap", "diagramGif", "diagramUpload", "exportGif"})
      EXPECT_TRUE(window.Action(name)->isEnabled()) << name;
    const TRgbImage painted = DrawDiagram(StartPosition(kRussian), kRussian, false, 230);
    TRasterLook look = RasterLookFromSettings();
    const TRgbImage raster = RasterBoard(StartPosition(kRussian), kRussian, false, 230, look);
    ASSERT_EQ(painted.Width, 230);
    // The centres of a light square and of an empty dark square (a8, a5).
    for (auto [x, y] : {std::pair{24, 24}, std::pair{24, 99}}) EXPECT_EQ(painted.At(x, y), raster.At(x, y)) << x << "," << y;
    // Blind play hides the pieces on the board, never in a diagram.
    window.Window().ToggleBlindPlay();
    window.Window().Tick();
    ASSERT_TRUE(window.Board()->Look().Blind);
    EXPECT_TRUE(DrawDiagram(StartPosition(kRussian), kRussian, false, 230).Pixels == painted.Pixels);
    window.SetCloseSequence(false);
  }
  if (MainDatabase.DBOpened) CloseDatabase(MainDatabase);
  ResetLanguage();
  // Without the window the raster draws again.
  const TRgbImage after = DrawDiagram(StartPosition(kRussian), kRussian, false, 115);
  EXPECT_EQ(after.Width, 115);
}

TEST(ExportWindows, SizeDialogKeepsItsValue) {
  DiagramSize = 230;
  TExpDiagram dialog;
  EXPECT_EQ(dialog.windowTitle(), "Export diagram");
  EXPECT_EQ(dialog.SizeBox()->minimum(), 115);
  EXPECT_EQ(dialog.SizeBox()->maximum(), 920);
  dialog.SizeBox()->setValue(400);
  EXPECT_EQ(DiagramSize, 400);
  DiagramSize = 230;
}

TEST(ExportWindows, HtmlDialogRoundTripsItsOptions) {
  THtmlExportDialog dialog;
  EXPECT_EQ(dialog.windowTitle(), "Export HTML");
  THtmlexportparams p;
  p.Title = "Club";
  p.AddPdn = false;
  p.BrdSize = 300;
  p.RevBrd = true;
  TFtpSettings ftp;
  ftp.Site = "ftp.example.org";
  ftp.Pass = "secret";
  ftp.PlainFtp = true;
  dialog.Load(p, ftp);
  auto* group = dialog.findChild<QGroupBox*>();
  QGroupBox* ftpGroup = nullptr;
  for (QGroupBox* g : dialog.findChildren<QGroupBox*>())
    if (g->title() == "FTP Export") ftpGroup = g;
  ASSERT_TRUE(group && ftpGroup);
  EXPECT_FALSE(ftpGroup->isEnabled());
  for (QRadioButton* r : dialog.findChildren<QRadioButton*>())
    if (r->text() == "FTP") r->click();
  EXPECT_TRUE(ftpGroup->isEnabled());
  THtmlexportparams back;
  TFtpSettings ftpBack;
  dialog.Store(back, ftpBack);
  EXPECT_EQ(back.Title, "Club");
  EXPECT_FALSE(back.AddPdn);
  EXPECT_EQ(back.BrdSize, 300);
  EXPECT_TRUE(back.RevBrd);
  EXPECT_EQ(back.ExportTo, THtmlExportTarget::Ftp);
  EXPECT_EQ(ftpBack.Site, "ftp.example.org");
  EXPECT_EQ(ftpBack.Pass, "secret");
  EXPECT_TRUE(ftpBack.PlainFtp);
}

TEST(ExportWindows, UploadBehindTheProgressWindowReportsARefusedConnection) {
  veltra::testing::TempFolder dir;
  ASSERT_TRUE(WriteFileAtomic(dir.dir() + "a.gif", "GIF89a"));
  const TUploadResult r =
      RunUploadWithProgress(nullptr, TFtpAccount{"127.0.0.1:1", "u", "p", true}, "http", {{dir.dir() + "a.gif", "a.gif"}});
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("Cannot connect"), std::string::npos) << r.error;
}

}  // namespace
}  // namespace veltra
