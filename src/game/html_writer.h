// HTML writer: one game as an HTML page with a move player, or as the
// game's part of a page that holds several games.
//
// In the active mode the output is a whole HTML document: every move is a
// link, and a click shows its position on the board frame of the site (144
// images that the page's script fills from the player table); the board
// frame's buttons and arrow keys step through the game. In the static mode
// the output is only the game's heading, moves, comments and diagram
// pictures, for the plain page of a multi-game export. The walk over the
// tree is the one of the RTF writer: the main line in bold, variations as
// indented bracketed blocks, short alternatives inside a block inline in
// italics.
//
// Lines are UTF-8: the 8-bit texts of the game (names, comments) are
// converted from the code page of the settings and escaped, so markup in a
// name or a comment is shown as text and never becomes part of the page.
// Pictures of positions are drawn by the caller's picture writer, which the
// game library leaves to the application (it draws boards as the main window
// does and writes GIF files).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "game/game.h"

namespace veltra {

// Where an HTML export goes ("Export to").
enum class THtmlExportTarget { Local = 0, Ftp = 1, Service = 2 };

// The options of the "Export HTML" dialog.
struct THtmlexportparams {
  std::string Title;               // "Title" (8-bit text of the code page)
  bool IncludeTournaments = true;  // "Include tournament names"
  bool StaticDiagrams = true;      // "Insert static diagrams"
  bool JavaScript = true;          // "JavaScript (active page)"
  bool AddPdn = true;              // "Add PDN file"
  THtmlExportTarget ExportTo = THtmlExportTarget::Local;
  int BrdSize = 230;               // diagram picture size in pixels
  bool RevBrd = false;             // diagrams turned by 180 degrees
};

// Diagram picture sizes the dialog offers.
inline constexpr int kMinDiagramSize = 115;
inline constexpr int kMaxDiagramSize = 920;

// Writes the picture of a position (internal cell codes, the game's
// variant) to a file; false when the file could not be written.
using THtmlPictureWriter = std::function<bool(const TBrd& cells, TypeOfGame t, const std::string& path)>;

// What the writer needs besides the game.
struct THtmlStyle {
  // Link colours as 0xRRGGBB: main line, variations, inline variations.
  uint32_t MainLineColor = 0x000000;
  uint32_t VariationColor = 0x000000;
  uint32_t InlineColor = 0x008000;
  bool ShowJamaican = false;     // Pool boards drawn mirrored
  bool PoolWhiteBottom = false;  // Pool colours not swapped
  THtmlPictureWriter SavePicture;
};

// Writes `game` (8-bit texts) and appends its lines to `lines`. `title`
// receives the title text: WhiteName, with " - " and BlackName when that is
// not empty (8-bit, unescaped). `pagePath` is P, the page's path without its
// extension: pictures go to P.files/<n>.gif, n the running picture number
// `pictureNo`, raised before each picture. False with `error` when a
// picture could not be written; the lines are then incomplete.
bool HtmlWriteGame(const TGame& game, std::string& title, const std::string& pagePath, bool active, bool diagrams,
                   int& pictureNo, const THtmlexportparams& params, const THtmlStyle& style,
                   std::vector<std::string>& lines, std::string& error);

// The 144-character board string of the player: the 12 x 12 cells from the
// top row, "0" light, "1" empty dark, "2" white man, "3" black man, "4" white
// king, "5" black king, "6" outside the board, the board centred.
std::string HtmlBoardString(const TBrd& cells, TypeOfGame t, bool showJamaican, bool poolWhiteBottom);

// 8-bit text of the code page as UTF-8 with &, <, >, " and ' escaped.
std::string HtmlText(std::string_view text8);

// The colour as six hexadecimal digits (RRGGBB).
std::string HtmlColour(uint32_t rgb);

// The generator line of every page, naming the program.
inline constexpr const char* kHtmlGenerator =
    "<meta name=\"generator\" content=\"Veltra Moranthe 3.6 professional\">";
inline constexpr const char* kHtmlContentType =
    "<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\">";
// The line crediting the program, with a link to its home page.
extern const char* const kHtmlCreditLine;

}  // namespace veltra
