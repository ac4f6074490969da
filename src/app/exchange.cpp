#include "app/exchange.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "app/db_window.h"
#include "app/game_window.h"
#include "app/html_export.h"
#include "app/language.h"
#include "app/program_folder.h"
#include "app/settings.h"
#include "database/db_format.h"
#include "database/db_transfer.h"
#include "database/pdn_survey.h"
#include "game/pdn_reader.h"
#include "game/pdn_writer.h"
#include "game/text_import.h"
#include "game/work_file.h"

namespace veltra {
namespace {

std::string folderOf(const std::string& path) {
  const std::filesystem::path p(path);
  return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

std::string fileNameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// The chosen name with `ext` (".rtf") as its extension; an extension that is
// `ext` in another case is kept.
std::string withExtension(const std::string& chosen, const std::string& ext) {
  std::filesystem::path path(chosen);
  std::string e = path.extension().string();
  for (char& ch : e) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (e != ext) path.replace_extension(ext);
  return path.string();
}

// Appends one game's PDN to the file: written beside it with the old
// content first and renamed, so a failure leaves the old file.
bool appendPdnGame(const TGame& game, const std::string& path, std::string& error) {
  const std::string temp = path + ".part";
  std::FILE* out = CreateWorkStream(temp);
  if (!out) {
    error = "Cannot write " + path;
    return false;
  }
  bool ok = true;
  if (std::FILE* in = std::fopen(path.c_str(), "rb")) {
    char buf[1 << 16];
    size_t n;
    while (ok && (n = std::fread(buf, 1, sizeof buf, in)) > 0) ok = std::fwrite(buf, 1, n, out) == n;
    ok = ok && !std::ferror(in);
    std::fclose(in);
  }
  std::string text;
  WritePdnGame(game, text);
  ok = ok && std::fwrite(text.data(), 1, text.size(), out) == text.size();
  ok = std::fflush(out) == 0 && ::fsync(::fileno(out)) == 0 && ok;
  ok = std::fclose(out) == 0 && ok;
  if (ok && std::rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) {
    std::remove(temp.c_str());
    error = "Cannot write " + path;
  }
  return ok;
}

// The game numbers of the selection, or of the entry at the cursor.
std::vector<int32_t> chosenGames(TDatabaseWindow& w) {
  std::vector<int32_t> numbers;
  for (int32_t i : w.List().SelectedOrCurrent(w.Db().DBCurPos)) numbers.push_back(w.List()[i].num);
  return numbers;
}

bool needDatabase(TExchangeContext& c) {
  if (c.Window.Db().DBOpened && c.Window.List().Length() > 0) return true;
  if (!c.Window.Db().DBOpened) c.Services.ShowInformation(Lang(87));
  return false;
}

}  // namespace

std::string ExportFolder(const std::string& kind) {
  const std::string folder = ProgramFolder + "Export/" + kind;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return folder;
}

TRtfStyle RtfStyleOfSettings() {
  TRtfStyle style;
  style.ShowJamaican = Settings.ShowJamaican;
  style.PoolWhiteBottom = Settings.PoolWhiteBottom;
  return style;
}

std::string RtfExportPath(const std::string& chosen) { return withExtension(chosen, ".rtf"); }

// ---- Main window ------------------------------------------------------------------------

void ImportFromText(TGameWindow& window, const std::string& text) {
  if (!window.NavigationAllowed()) return;
  window.StopEngine();
  std::string moves = text;
  for (char& ch : moves)
    if (static_cast<unsigned char>(ch) < 32) ch = ' ';
  TGame& g = window.Game();
  ParseGameText(moves, g);
  g.Modified = true;
  window.RequestTree(TGameWindow::kTreeBuild | TGameWindow::kTreeShow | TGameWindow::kTreeHeader);
  // The start position may have changed (a ballot opening in the text).
  window.GoToMove(g.CurMovPos, true);
}

TExchangeDialog GameExportDialog(TGameExportFormat format) {
  switch (format) {
    case TGameExportFormat::Rtf: return {"Save RTF File", "Rich Text Format|*.RTF", ExportFolder("RTF")};
    case TGameExportFormat::Html: return HtmlSaveDialog();
    case TGameExportFormat::Pdn: break;
  }
  return {Lang(238), "Portable Draughts Notation|*.PDN", ExportFolder("PDN")};
}

bool ExportGameAs(TGameExportFormat format, const TGame& game, const std::string& chosen, std::string& written,
                  std::string& error) {
  switch (format) {
    case TGameExportFormat::Rtf: {
      written = RtfExportPath(chosen);
      TRtfDocument doc;
      doc.Style = RtfStyleOfSettings();
      if (!doc.RtfBegin(written, &error)) return false;
      doc.RtfWriteGame(1, game);
      return doc.RtfEnd(&error);
    }
    case TGameExportFormat::Html: {
      THtmlexportparams params = HtmlExportParams;
      params.ExportTo = THtmlExportTarget::Local;
      const THtmlExportResult r = ExportHtmlGame(game, HtmlPagePath(chosen), params);
      written = r.page;
      error = r.error;
      return r.ok;
    }
    case TGameExportFormat::Pdn: break;
  }
  written = PdnExportPath(chosen);
  return appendPdnGame(game, written, error);
}

void ExportGameCommand(TGameWindow& window, TUiServices& services, TGameExportFormat format,
                       const std::string& chosen) {
  std::string written, error;
  if (!ExportGameAs(format, window.Game(), chosen, written, error)) {
    services.ShowError(PathText(error));
    return;
  }
  if (format == TGameExportFormat::Pdn) {
    ShowExported(services, written, {folderOf(written)});
  } else {
    ShowExported(services, written, {folderOf(written), written});
  }
}

void ShowExported(TUiServices& services, const std::string& file, const std::vector<std::string>& open) {
  services.ShowStatus("Exported to " + PathText(file));
  if (!Settings.OpenAfterExport) return;
  for (const std::string& path : open) services.OpenWithDefaultProgram(path);
}

// ---- Database window ------------------------------------------------------------------

TExchangeDialog ImportPdnDialog() {
  std::string folder = Settings.DefEbDir;
  std::error_code ec;
  if (folder.empty() || !std::filesystem::is_directory(folder, ec)) folder = ProgramFolder + "Bases";
  return {Lang(102), "Portable Draughts Notation Database (*.PDN)|*.PDN", folder};
}

TExchangeDialog ImportTxtDialog() {
  TExchangeDialog d = ImportPdnDialog();
  d.Title = "Import TXT";
  d.Filter = "*.*|*";
  return d;
}

TExchangeDialog ExportPdnDialog() { return {Lang(102), "Portable Draughts Notation|*.PDN", ExportFolder("PDN")}; }

TExchangeDialog ExportRtfDialog() { return GameExportDialog(TGameExportFormat::Rtf); }

namespace {

std::string variantText(TypeOfGame v) { return Lang(VariantNameEntry(v)); }

// The variant the import gives games without a GameType tag: the current
// one, or the one that reads them when the user takes it. Nothing when the
// file is no PDN or the user cancels; nothing has been written then.
std::optional<TypeOfGame> importVariant(TExchangeContext& c, const std::string& pdnPath) {
  const TypeOfGame current = GameSettings.CurrentVariant;
  const TPdnImportCheck check = CheckPdnImport(pdnPath, current);
  if (!check.error.empty()) {
    c.Services.ShowError(PathText(check.error));
    return std::nullopt;
  }
  if (check.notPdn) {
    c.Services.ShowError(PathText(pdnPath) + " is not a PDN file: no tag line and no readable move.");
    return std::nullopt;
  }
  if (!check.untypedFail) return current;
  const TPdnSurvey& s = check.survey;
  const std::string read = "Of the first " + std::to_string(s.untyped) + " games without a GameType tag, " +
                           std::to_string(s.untypedGood) + " can be read as " + variantText(current);
  if (check.guess) {
    const std::string other = variantText(check.guess->variant);
    switch (c.Services.AskYesNoCancel(read + " and " + std::to_string(check.guess->good) + " as " + other +
                                      ". Import them as " + other + "?")) {
      case TAnswer::Yes: return check.guess->variant;
      case TAnswer::No: return current;
      default: return std::nullopt;
    }
  }
  if (!c.Services.AskYesNo(read + ", and no other variant reads them better. Games that cannot be read are "
                           "stored marked as deleted. Import?")) {
    return std::nullopt;
  }
  return current;
}

}  // namespace

void ImportPdnCommand(TExchangeContext& c, const std::string& pdnPath) {
  TDatabaseWindow& w = c.Window;
  const std::optional<TypeOfGame> variant = importVariant(c, pdnPath);
  if (!variant) return;
  w.CloseDatabase();
  Settings.DefEbDir = folderOf(pdnPath);
  std::error_code ec;
  const auto size = std::filesystem::file_size(pdnPath, ec);
  c.Progress.Open("Import PDN Database", PathText(pdnPath), ec ? 0 : static_cast<int64_t>(size));
  std::string dbPath;
  const TImportResult r = ImportPdnAsDatabase(pdnPath, *variant, dbPath,
                                              [&c](const TImportProgress& p) {
                                                c.Progress.Update(static_cast<int64_t>(p.bytesRead));
                                                return !c.Progress.Cancelled();
                                              });
  c.Progress.Close();
  if (!r.ok && r.games == 0 && !DatabaseExists(dbPath)) {
    c.Services.ShowError(PathText(r.error));
    return;
  }
  w.OpenDatabase(dbPath);
  w.Refresh();
  c.Services.ShowStatus(std::to_string(r.games) + " games imported into " + PathText(dbPath));
  if (!r.ok) {
    c.Services.ShowError(PathText(r.error));
  } else if (r.unreadable > 0) {
    c.Services.ShowInformation(std::to_string(r.unreadable) + " of " + std::to_string(r.games) +
                               " games have moves that cannot be read; they are stored marked as deleted.");
  }
}

void ImportTxtCommand(TExchangeContext& c, const std::string& textPath) {
  Settings.DefEbDir = folderOf(textPath);
  std::error_code ec;
  const auto size = std::filesystem::file_size(textPath, ec);
  c.Progress.Open("Import TXT", PathText(textPath), ec ? 0 : static_cast<int64_t>(size));
  const TTextImportResult r = ConvertTextFileToPdn(textPath, Settings.CodePage, [&c](uint64_t done, uint64_t) {
    c.Progress.Update(static_cast<int64_t>(done));
    return !c.Progress.Cancelled();
  });
  c.Progress.Close();
  if (r.cancelled) return;
  if (!r.ok) {
    c.Services.ShowError(PathText(r.error));
    return;
  }
  c.Services.ShowInformation(std::to_string(r.games) + " games written to " + PathText(r.pdnPath));
}

void ExportPdnCommand(TExchangeContext& c, const std::string& chosen) {
  if (!needDatabase(c)) return;
  TDatabaseWindow& w = c.Window;
  const bool selection = w.List().SelectedCount() > 0;
  const std::vector<int32_t> numbers = chosenGames(w);
  const std::string path = PdnExportPath(chosen);
  if (selection) c.Progress.Open("Export to PDN", PathText(fileNameOf(path)), w.List().Length());
  std::string error;
  const bool ok = ExportPdnGames(w.Db(), numbers, path, error, [&c](const TImportProgress& p) {
    c.Progress.Update(p.games);
    return true;
  });
  if (selection) c.Progress.Close();
  if (!ok) {
    c.Services.ShowError(PathText(error));
    return;
  }
  if (!selection) c.Services.ShowInformation("Ok");
  ShowExported(c.Services, path, {folderOf(path)});
}

bool ExportRtfGames(TVeltraDB& db, const std::vector<int32_t>& numbers, const std::string& chosen,
                    const TRtfStyle& style, std::string& error, const std::function<bool(int64_t)>& progress) {
  const std::string path = RtfExportPath(chosen);
  TRtfDocument doc;
  doc.Style = style;
  if (!doc.RtfBegin(path, &error)) return false;
  TGame game;
  int k = 0;
  for (int32_t n : numbers) {
    if (!ReadGame(db, n, false, game)) {
      error = db.LastError.empty() ? "Cannot read game " + std::to_string(n) : db.LastError;
      return false;
    }
    if (!doc.RtfWriteGame(++k, game)) break;  // RtfEnd says so
    if (progress && k % 100 == 0 && !progress(k)) {
      error.clear();
      return false;
    }
  }
  return doc.RtfEnd(&error);
}

void ExportRtfCommand(TExchangeContext& c, const std::string& chosen) {
  if (!needDatabase(c)) return;
  TDatabaseWindow& w = c.Window;
  const bool selection = w.List().SelectedCount() > 0;
  const std::string path = RtfExportPath(chosen);
  if (selection) c.Progress.Open("Export to RTF", PathText(fileNameOf(path)), w.List().Length());
  std::string error;
  const bool ok = ExportRtfGames(w.Db(), chosenGames(w), path, RtfStyleOfSettings(), error, [&c](int64_t done) {
    c.Progress.Update(done);
    return !c.Progress.Cancelled();
  });
  if (selection) c.Progress.Close();
  if (!ok) {
    if (!error.empty()) c.Services.ShowError(PathText(error));
    return;
  }
  ShowExported(c.Services, path, {path, folderOf(path)});
}

}  // namespace veltra
