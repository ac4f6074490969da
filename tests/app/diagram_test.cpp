#include "app/diagram.h"

#include <curl/curl.h>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "app/files.h"
#include "app/html_export.h"
#include "app/ini_file.h"
#include "app/upload.h"
#include "game/pdn_reader.h"
#include "temp_folder.h"

namespace veltra {
namespace {

using testing::TempFolder;

TRasterLook shippedLook() {
  TRasterLook look;
  const std::string pics = std::string(VELTRA_DATA_DIR) + "Pics/default/";
  look.PiecePictures = {pics + "bk.bmp", pics + "bs.bmp", pics + "ws.bmp", pics + "wk.bmp"};
  return look;
}

// Centre of the cell (column, row from the top) of an 8x8 board drawn at `size`.
uint32_t cellCentre(const TRgbImage& img, int column, int row) {
  const double scale = img.Width / 920.0;
  return img.At(static_cast<int>((42 + 105 * column + 52) * scale), static_cast<int>((42 + 105 * row + 52) * scale));
}

bool whitish(uint32_t rgb) { return ((rgb >> 16) & 0xFF) > 150 && ((rgb >> 8) & 0xFF) > 150 && (rgb & 0xFF) > 150; }
bool blackish(uint32_t rgb) { return ((rgb >> 16) & 0xFF) < 100 && ((rgb >> 8) & 0xFF) < 100 && (rgb & 0xFF) < 100; }

// Decodes GIF bytes with giflib into RGB.
TRgbImage decode(const std::string& bytes) {
  struct Reader {
    const std::string* data;
    size_t at = 0;
  } reader{&bytes};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, [](GifFileType* g, GifByteType* out, int n) {
    auto* r = static_cast<Reader*>(g->UserData);
    const int k = static_cast<int>(std::min<size_t>(static_cast<size_t>(n), r->data->size() - r->at));
    std::memcpy(out, r->data->data() + r->at, static_cast<size_t>(k));
    r->at += static_cast<size_t>(k);
    return k;
  }, &error);
  TRgbImage img;
  if (!gif || DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1) return img;
  const ColorMapObject* map = gif->SColorMap ? gif->SColorMap : gif->SavedImages[0].ImageDesc.ColorMap;
  img = TRgbImage(gif->SWidth, gif->SHeight);
  for (int y = 0; y < img.Height; ++y)
    for (int x = 0; x < img.Width; ++x) {
      const GifColorType c = map->Colors[gif->SavedImages[0].RasterBits[y * img.Width + x]];
      img.Set(x, y, (uint32_t{c.Red} << 16) | (uint32_t{c.Green} << 8) | c.Blue);
    }
  DGifCloseFile(gif, &error);
  return img;
}

TEST(Diagram, RasterDrawsTheBoardAsTheWindowDoes) {
  const TRasterLook look = shippedLook();
  const TRgbImage img = RasterBoard(StartPosition(kRussian), kRussian, false, 230, look);
  ASSERT_EQ(img.Width, 230);
  // Top row from the left: light a8, black man on b8; an empty dark square in the middle.
  EXPECT_EQ(cellCentre(img, 0, 0), look.Light);
  EXPECT_TRUE(blackish(cellCentre(img, 1, 0))) << std::hex << cellCentre(img, 1, 0);
  EXPECT_EQ(cellCentre(img, 0, 3), look.Dark);  // a5 is empty
  EXPECT_TRUE(whitish(cellCentre(img, 0, 7))) << std::hex << cellCentre(img, 0, 7);  // a1
  EXPECT_EQ(img.At(2, 2), look.Window);
  // Reversed: White's men at the top, a1 in the top-right corner.
  const TRgbImage turned = RasterBoard(StartPosition(kRussian), kRussian, true, 230, look);
  EXPECT_TRUE(whitish(cellCentre(turned, 7, 0)));
  EXPECT_TRUE(blackish(cellCentre(turned, 6, 7)));
  // English: the side that moves first is drawn with the black pictures.
  const TRgbImage english = RasterBoard(StartPosition(kEnglish), kEnglish, false, 230, look);
  EXPECT_TRUE(blackish(cellCentre(english, 0, 7)));
  // A missing piece picture falls back to a drawn disc.
  TRasterLook missing = look;
  missing.PiecePictures = {"/nonexistent/bk.bmp", "", "", ""};
  EXPECT_TRUE(blackish(cellCentre(RasterBoard(StartPosition(kRussian), kRussian, false, 230, missing), 1, 0)));
}

TEST(Diagram, GifKeepsSizeAndSquareColours) {
  const TRasterLook look = shippedLook();
  for (int size : {kMinDiagramSize, 230, kMaxDiagramSize}) {
    const TRgbImage img = RasterBoard(StartPosition(kInternational), kInternational, false, size, look);
    const TRgbImage back = decode(EncodeGif(img));
    ASSERT_EQ(back.Width, size);
    ASSERT_EQ(back.Height, size);
    const double s = size / 920.0;
    auto at = [&](const TRgbImage& i, int column, int row) {
      return i.At(static_cast<int>((42 + 84 * column + 42) * s), static_cast<int>((42 + 84 * row + 42) * s));
    };
    EXPECT_EQ(at(back, 0, 0), look.Light);
    EXPECT_EQ(at(back, 0, 5), look.Dark);  // row 5 from the top is empty
    EXPECT_TRUE(blackish(at(back, 1, 0)));
    EXPECT_TRUE(whitish(at(back, 0, 9)));
  }
}

TEST(Diagram, MainLineSeriesNamesAndCount) {
  EXPECT_EQ(MainLineGifName("/d/B", 1), "/d/B_001.gif");
  EXPECT_EQ(MainLineGifName("/d/B", 42), "/d/B_042.gif");
  EXPECT_EQ(MainLineGifName("/d/B", 151), "/d/B_151.gif");
  EXPECT_EQ(GifExportPath("/d/pos.png"), "/d/pos.gif");
  EXPECT_EQ(GifExportPath("/d.x/pos"), "/d.x/pos.gif");
  TempFolder dir;
  TGame g;
  ASSERT_FALSE(ReadPdnGame({}, "1. c3-d4 f6-g5 ( f6-e5 ) 2. b2-c3 *", g, kRussian).error);
  std::string error;
  EXPECT_EQ(ExportMainLineGif(g, dir.dir() + "B.gif", false, 115, error), 4) << error;
  EXPECT_TRUE(FileExists(dir.dir() + "B_004.gif"));
  EXPECT_FALSE(FileExists(dir.dir() + "B_005.gif"));
  TGame empty;
  ClearGame(empty, kRussian);
  TBoard start = StartBoard(kRussian);
  PackBoard(start, empty.StartBoard);
  EXPECT_EQ(ExportMainLineGif(empty, dir.dir() + "E", false, 115, error), 1);
  EXPECT_TRUE(FileExists(dir.dir() + "E_001.gif"));
  EXPECT_FALSE(FileExists(dir.dir() + "E_002.gif"));
  // A folder that does not exist: a clear failure, nothing written.
  EXPECT_EQ(ExportMainLineGif(g, dir.dir() + "missing/B", false, 115, error), 0);
  EXPECT_NE(error.find("missing/B_001.gif"), std::string::npos);
}

TEST(Upload, TlsPolicyAndSettingsFilePermissions) {
  TFtpAccount account;
  EXPECT_EQ(FtpTlsOption(account), static_cast<long>(CURLUSESSL_TRY));
  account.PlainFtp = true;
  EXPECT_EQ(FtpTlsOption(account), static_cast<long>(CURLUSESSL_NONE));
  // The settings file holds the FTP password: only its owner reads it.
  TempFolder dir;
  const std::string path = dir.dir() + "dudado36.ini";
  ASSERT_TRUE(WriteFileAtomic(path, "old"));
  ::chmod(path.c_str(), 0644);
  TIniFile ini;
  ini.WriteString("FTP", "Pass", "secret");
  ASSERT_TRUE(ini.SaveToFile(path));
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(Upload, RefusedConnectionAndMissingHostAreClear) {
  TempFolder dir;
  ASSERT_TRUE(WriteFileAtomic(dir.dir() + "a.htm", "x"));
  TFtpAccount account{"127.0.0.1:1", "user", "secret", true};
  const TUploadResult r = UploadFiles(account, "", {{dir.dir() + "a.htm", "a.htm"}});
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("Cannot connect to the FTP server 127.0.0.1:1"), std::string::npos) << r.error;
  EXPECT_EQ(r.error.find("secret"), std::string::npos);
  EXPECT_FALSE(UploadFiles(TFtpAccount{}, "", {}).ok);
}

TEST(Upload, ExportFoldersArePrivateAndUnguessable) {
  TempFolder dir;
  const char* old = std::getenv("TEMP");
  const std::string saved = old ? old : "";
  ::setenv("TEMP", dir.dir().c_str(), 1);
  const std::string a = MakeUploadFolder(), b = MakeUploadFolder();
  if (old) ::setenv("TEMP", saved.c_str(), 1); else ::unsetenv("TEMP");
  ASSERT_FALSE(a.empty());
  EXPECT_NE(a, b);
  EXPECT_EQ(a.rfind(dir.dir() + "VEL", 0), 0u);
  struct stat st;
  ASSERT_EQ(::stat(a.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  RemoveUploadFolder(a);
  EXPECT_FALSE(FolderExists(a));
  const std::string name = RandomServiceName();
  EXPECT_EQ(name.size(), 10u);
  EXPECT_EQ(name.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz"), std::string::npos);
}

TEST(Upload, PlanSendsThePageLastAndNamesItsAddress) {
  TempFolder dir;
  ASSERT_TRUE(MakeFolders(dir.dir() + "p.files") && MakeFolders(dir.dir() + "pics"));
  for (const char* f : {"p.htm", "p.files/game1.htm", "p.files/.hidden", "pics/w.gif"})
    ASSERT_TRUE(WriteFileAtomic(dir.dir() + f, "x"));
  TFtpSettings ftp;
  ftp.Site = "ftp.example.org";
  ftp.Folder = "www";
  ftp.WebFolder = "http://example.org/www";
  ftp.ServiceHost = "up.example.org";
  ftp.ServiceAddress = "http://up.example.org/files";
  THtmlexportparams params;
  params.ExportTo = THtmlExportTarget::Ftp;
  const THtmlUploadPlan plan = HtmlUploadPlan(params, ftp, dir.dir() + ".", "p");
  ASSERT_EQ(plan.files.size(), 3u);
  EXPECT_EQ(plan.files[0].Remote, "p.files/game1.htm");
  EXPECT_EQ(plan.files[1].Remote, "pics/w.gif");
  EXPECT_EQ(plan.files.back().Remote, "p.htm");
  EXPECT_EQ(plan.remoteFolder, "www");
  EXPECT_EQ(plan.address, "http://example.org/www/p.htm");
  params.ExportTo = THtmlExportTarget::Service;
  const THtmlUploadPlan service = HtmlUploadPlan(params, ftp, dir.dir() + ".", "p");
  EXPECT_EQ(service.account.Host, "up.example.org");
  EXPECT_EQ(service.remoteFolder, "http");
  EXPECT_EQ(service.address, "http://up.example.org/files/p.htm");
  EXPECT_NE(service.clipboard.find("width=\"100%\" height=\"600\""), std::string::npos);
}

}  // namespace
}  // namespace veltra
