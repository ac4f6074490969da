// Diagram pictures: a position drawn as the main window draws its board,
// scaled to a chosen size, and written as a GIF file.
//
// A picture is made by the diagram renderer. The program with windows sets
// the main window's own board painter as the renderer; without windows (the
// command-line tool, tests) the built-in raster draws the same board: the
// canvas of 920 x 920 pixels with the squares of the board geometry, the
// square colours of the settings and the piece pictures of the settings
// (their bottom-left pixel's colour transparent), scaled down by averaging.
// Coordinates are not drawn by the built-in raster.
//
// GIF files are written with giflib: the picture is reduced to at most 256
// colours, keeping the square colours exact, and the file is written beside
// its final name and renamed, so a failed write leaves no partial picture.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/game.h"

namespace veltra {

// An RGB picture, row by row from the top, three bytes a pixel.
struct TRgbImage {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Pixels;

  TRgbImage() = default;
  TRgbImage(int w, int h) : Width(w), Height(h), Pixels(static_cast<size_t>(w) * h * 3) {}
  // 0xRRGGBB of a pixel.
  uint32_t At(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * Width + x) * 3;
    return (uint32_t{Pixels[i]} << 16) | (uint32_t{Pixels[i + 1]} << 8) | Pixels[i + 2];
  }
  void Set(int x, int y, uint32_t rgb) {
    const size_t i = (static_cast<size_t>(y) * Width + x) * 3;
    Pixels[i] = static_cast<uint8_t>(rgb >> 16);
    Pixels[i + 1] = static_cast<uint8_t>(rgb >> 8);
    Pixels[i + 2] = static_cast<uint8_t>(rgb);
  }
};

// A colour of the settings (blue-green-red integer) as 0xRRGGBB.
uint32_t RgbFromBgr(int bgr);

// The size chosen in the "Export diagram" dialog, kept for the next use.
extern int DiagramSize;

// How the built-in raster draws: colours as 0xRRGGBB and the four piece
// pictures (black king, black man, white man, white king) as BMP files.
struct TRasterLook {
  uint32_t Dark = 0x408080;
  uint32_t Light = 0xE3F0F0;
  uint32_t Window = 0xF0F0F0;  // margin around the playing area
  bool ShowJamaican = false;
  bool PoolWhiteBottom = false;
  std::array<std::string, 4> PiecePictures;
};

// The look of the settings (square colours, Pool display, piece pictures).
TRasterLook RasterLookFromSettings();

// Draws the position (internal cell codes) of variant t on a size x size
// picture; reversed puts White's side at the top.
TRgbImage RasterBoard(const TBrd& cells, TypeOfGame t, bool reversed, int size, const TRasterLook& look);

using TDiagramRenderer = std::function<TRgbImage(const TBrd& cells, TypeOfGame t, bool reversed, int size)>;
// The renderer of the pictures; an empty one restores the built-in raster
// with the look of the settings.
void SetDiagramRenderer(TDiagramRenderer renderer);
TRgbImage DrawDiagram(const TBrd& cells, TypeOfGame t, bool reversed, int size);

// Reads a BMP file (uncompressed 8, 24 or 32 bits a pixel, at most 4096 x
// 4096); false when it is no such file.
bool ReadBmpFile(const std::string& path, TRgbImage& out);

// The picture as GIF bytes; empty when giflib fails.
std::string EncodeGif(const TRgbImage& image);
// Writes the picture as a GIF file; false with `error` naming the file.
bool WriteGifFile(const TRgbImage& image, const std::string& path, std::string& error);

// "*.GIF": the chosen name with its extension replaced by ".gif".
std::string GifExportPath(const std::string& chosen);
// Writes the picture of one position.
bool ExportDiagramGif(const TBrd& cells, TypeOfGame t, bool reversed, int size, const std::string& path,
                      std::string& error);
// "Export main line to *.GIF": B_001.gif (the start position), B_002.gif,
// ... along the main line, B the chosen name without its extension. Returns
// the number of files written; on a failure the files before it stay.
int ExportMainLineGif(const TGame& game, const std::string& chosen, bool reversed, int size, std::string& error);
// B + "_" + k with at least three digits + ".gif".
std::string MainLineGifName(const std::string& base, int k);

// The picture writer of the HTML export: the position at the options' size,
// turned when they say so.
bool SaveHtmlPicture(const TBrd& cells, TypeOfGame t, const std::string& path, int size, bool reversed,
                     std::string* error = nullptr);

// The square pictures of the site's board frame (light, dark, w, b, wk, bk,
// clear .gif) in `folder`, `cell` pixels a side, for variant t's pieces.
bool WritePlayerPictures(const std::string& folder, int cell, std::string& error);

}  // namespace veltra
