#include "app/diagram.h"

#include <gif_lib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "app/board_geometry.h"
#include "app/files.h"
#include "app/settings.h"
#include "rules/movegen.h"

namespace veltra {

int DiagramSize = 230;

namespace {

uint16_t le16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}
uint32_t le32(const std::string& b, size_t at) { return le16(b, at) | (uint32_t{le16(b, at + 2)} << 16); }

// A piece picture with coverage: the transparent pixels have alpha 0.
struct TPiece {
  int size = 0;
  std::vector<uint32_t> rgb;
  std::vector<uint8_t> alpha;
};

// A piece picture read from a file, its key colour (bottom-left pixel) taken out.
struct TPieceSource {
  TRgbImage image;
  uint32_t key = 0;
  bool ok = false;
};

// A plain disc when a picture is missing: white or black, kings with a ring.
TPiece drawnPiece(int slot, int size) {
  TPiece p{size, std::vector<uint32_t>(static_cast<size_t>(size) * size), std::vector<uint8_t>(static_cast<size_t>(size) * size)};
  const bool white = slot == 2 || slot == 3, king = slot == 0 || slot == 3;
  const double c = (size - 1) / 2.0, r = size / 2.0 - 0.5;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const double d = std::hypot(x - c, y - c);
      const size_t i = static_cast<size_t>(y) * size + x;
      if (d > r) continue;
      p.alpha[i] = 255;
      const bool ring = d > r * 0.85 || (king && d > r * 0.35 && d < r * 0.5);
      p.rgb[i] = white ? (ring ? 0x606060 : 0xF4F0E8) : (ring ? 0xC0C0C0 : 0x202020);
    }
  return p;
}

// Area-averaged scaling of a source picture to size x size, with coverage.
TPiece scaledPiece(const TPieceSource& src, int size) {
  TPiece p{size, std::vector<uint32_t>(static_cast<size_t>(size) * size), std::vector<uint8_t>(static_cast<size_t>(size) * size)};
  const int sw = src.image.Width, sh = src.image.Height;
  for (int y = 0; y < size; ++y) {
    const int y0 = y * sh / size, y1 = std::max(y0 + 1, (y + 1) * sh / size);
    for (int x = 0; x < size; ++x) {
      const int x0 = x * sw / size, x1 = std::max(x0 + 1, (x + 1) * sw / size);
      uint32_t r = 0, g = 0, b = 0, opaque = 0, all = 0;
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx) {
          ++all;
          const uint32_t v = src.image.At(sx, sy);
          if (v == src.key) continue;
          ++opaque;
          r += v >> 16;
          g += (v >> 8) & 0xFF;
          b += v & 0xFF;
        }
      const size_t i = static_cast<size_t>(y) * size + x;
      if (opaque == 0) continue;
      p.alpha[i] = static_cast<uint8_t>(opaque * 255 / all);
      p.rgb[i] = ((r / opaque) << 16) | ((g / opaque) << 8) | (b / opaque);
    }
  }
  return p;
}

// Piece pictures by file, read once.
const TPieceSource& pieceSource(const std::string& path) {
  static std::mutex lock;
  static std::map<std::string, TPieceSource> cache;
  std::lock_guard<std::mutex> guard(lock);
  auto found = cache.find(path);
  if (found != cache.end()) return found->second;
  TPieceSource& s = cache[path];
  if (!path.empty() && ReadBmpFile(NativePath(path), s.image) && s.image.Width > 0) {
    s.key = s.image.At(0, s.image.Height - 1);
    s.ok = true;
  }
  return s;
}

TPiece piece(const TRasterLook& look, int slot, int size) {
  const TPieceSource& src = pieceSource(look.PiecePictures[static_cast<size_t>(slot)]);
  return src.ok ? scaledPiece(src, size) : drawnPiece(slot, size);
}

void fillRect(TRgbImage& img, int x, int y, int w, int h, uint32_t rgb) {
  for (int yy = std::max(0, y); yy < std::min(img.Height, y + h); ++yy)
    for (int xx = std::max(0, x); xx < std::min(img.Width, x + w); ++xx) img.Set(xx, yy, rgb);
}

uint32_t blend(uint32_t under, uint32_t over, int alpha) {
  auto ch = [&](int shift) {
    const int u = (under >> shift) & 0xFF, o = (over >> shift) & 0xFF;
    return static_cast<uint32_t>((o * alpha + u * (255 - alpha)) / 255) << shift;
  };
  return ch(16) | ch(8) | ch(0);
}

// The canvas scaled to size x size by averaging.
TRgbImage shrink(const TRgbImage& canvas, int size) {
  if (size == canvas.Width) return canvas;
  TRgbImage out(size, size);
  const int n = canvas.Width;
  for (int y = 0; y < size; ++y) {
    const int y0 = y * n / size, y1 = std::max(y0 + 1, (y + 1) * n / size);
    for (int x = 0; x < size; ++x) {
      const int x0 = x * n / size, x1 = std::max(x0 + 1, (x + 1) * n / size);
      uint32_t r = 0, g = 0, b = 0, count = 0;
      for (int sy = y0; sy < y1; ++sy) {
        const uint8_t* p = &canvas.Pixels[(static_cast<size_t>(sy) * n + x0) * 3];
        for (int sx = x0; sx < x1; ++sx, p += 3) {
          r += p[0];
          g += p[1];
          b += p[2];
          ++count;
        }
      }
      out.Set(x, y, ((r / count) << 16) | ((g / count) << 8) | (b / count));
    }
  }
  return out;
}

std::mutex rendererLock;
TDiagramRenderer renderer;

// GIF bytes collected in memory.
int appendOutput(GifFileType* gif, const GifByteType* data, int length) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
  return length;
}

}  // namespace

uint32_t RgbFromBgr(int bgr) {
  const auto v = static_cast<uint32_t>(bgr);
  return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

TRasterLook RasterLookFromSettings() {
  TRasterLook look;
  look.Dark = RgbFromBgr(Settings.BoardDarkSquares);
  look.Light = RgbFromBgr(Settings.BoardLightSquares);
  look.ShowJamaican = Settings.ShowJamaican;
  look.PoolWhiteBottom = Settings.PoolWhiteBottom;
  look.PiecePictures = {Settings.FigBKName, Settings.FigBSName, Settings.FigWSName, Settings.FigWKName};
  return look;
}

TRgbImage RasterBoard(const TBrd& cells, TypeOfGame t, bool reversed, int size, const TRasterLook& look) {
  size = std::clamp(size, 1, kBoardCanvas);
  TRgbImage canvas(kBoardCanvas, kBoardCanvas);
  fillRect(canvas, 0, 0, kBoardCanvas, kBoardCanvas, look.Window);
  if (!IsValidVariant(t)) return shrink(canvas, size);
  const TBoardGeometry g = BoardGeometryFor(t, look.ShowJamaican);
  for (int row = 0; row < g.Rows; ++row)
    for (int column = 0; column < g.Columns; ++column) {
      const TCanvasRect r = CellRect(g, column, row, reversed);
      fillRect(canvas, r.x, r.y, r.w, r.h, IsPlayableCell(g, column, row) ? look.Dark : look.Light);
    }
  // Pieces, centred in their squares, as the main window's painter places them.
  const int size0 = static_cast<int>(g.Cell * 0.88);
  const int inset = (g.Cell - size0) / 2;
  const bool sideZeroBlack = SideZeroDrawnBlack(t, look.PoolWhiteBottom);
  std::array<TPiece, 4> pieces;
  for (int slot = 0; slot < 4; ++slot) pieces[static_cast<size_t>(slot)] = piece(look, slot, size0);
  for (int sq = 1; sq <= Rules(t).SquareCount; ++sq) {
    const int code = cells[static_cast<size_t>(sq - 1)];
    if (code != 1 && code != 2 && code != -1 && code != -2) continue;
    const bool king = code == 2 || code == -2;
    const bool drawnWhite = (code > 0) != sideZeroBlack;
    const int slot = drawnWhite ? (king ? 3 : 2) : (king ? 0 : 1);
    const TPiece& p = pieces[static_cast<size_t>(slot)];
    const TCanvasRect r = SquareRect(g, sq, reversed);
    for (int y = 0; y < p.size; ++y)
      for (int x = 0; x < p.size; ++x) {
        const size_t i = static_cast<size_t>(y) * p.size + x;
        if (p.alpha[i] == 0) continue;
        const int cx = r.x + inset + x, cy = r.y + inset + y;
        if (cx < 0 || cy < 0 || cx >= kBoardCanvas || cy >= kBoardCanvas) continue;
        canvas.Set(cx, cy, blend(canvas.At(cx, cy), p.rgb[i], p.alpha[i]));
      }
  }
  return shrink(canvas, size);
}

void SetDiagramRenderer(TDiagramRenderer r) {
  std::lock_guard<std::mutex> guard(rendererLock);
  renderer = std::move(r);
}

TRgbImage DrawDiagram(const TBrd& cells, TypeOfGame t, bool reversed, int size) {
  TDiagramRenderer r;
  {
    std::lock_guard<std::mutex> guard(rendererLock);
    r = renderer;
  }
  if (r) return r(cells, t, reversed, size);
  return RasterBoard(cells, t, reversed, size, RasterLookFromSettings());
}

bool ReadBmpFile(const std::string& path, TRgbImage& out) {
  std::string b;
  if (!ReadFileBounded(path, 64u << 20, b) || b.size() < 54 || b[0] != 'B' || b[1] != 'M') return false;
  const uint32_t offset = le32(b, 10), infoSize = le32(b, 14);
  if (infoSize < 40) return false;
  const int32_t width = static_cast<int32_t>(le32(b, 18));
  int32_t height = static_cast<int32_t>(le32(b, 22));
  const int bits = le16(b, 28);
  const uint32_t compression = le32(b, 30);
  const bool topDown = height < 0;
  if (topDown) height = -height;
  if (width <= 0 || height <= 0 || width > 4096 || height > 4096 || compression != 0) return false;
  if (bits != 8 && bits != 24 && bits != 32) return false;
  const size_t rowBytes = (static_cast<size_t>(width) * bits / 8 + 3) & ~size_t{3};
  if (offset > b.size() || b.size() - offset < rowBytes * static_cast<size_t>(height)) return false;
  std::array<uint32_t, 256> palette{};
  if (bits == 8) {
    const size_t at = 14 + infoSize;
    for (size_t i = 0; i < 256 && at + i * 4 + 3 < offset; ++i)
      palette[i] = (uint32_t{static_cast<uint8_t>(b[at + i * 4 + 2])} << 16) |
                   (uint32_t{static_cast<uint8_t>(b[at + i * 4 + 1])} << 8) | static_cast<uint8_t>(b[at + i * 4]);
  }
  out = TRgbImage(width, height);
  for (int y = 0; y < height; ++y) {
    const size_t row = offset + rowBytes * static_cast<size_t>(topDown ? y : height - 1 - y);
    for (int x = 0; x < width; ++x) {
      const auto* p = reinterpret_cast<const uint8_t*>(&b[row + static_cast<size_t>(x) * (bits / 8)]);
      out.Set(x, y, bits == 8 ? palette[p[0]] : ((uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0]));
    }
  }
  return true;
}

std::string EncodeGif(const TRgbImage& image) {
  const int w = image.Width, h = image.Height;
  if (w <= 0 || h <= 0) return std::string();
  const size_t n = static_cast<size_t>(w) * h;
  // Colours of the picture: exact when there are at most 256 of them,
  // otherwise the most frequent ones (the squares and the margin) kept exact
  // and the rest reduced by giflib's quantiser.
  std::map<uint32_t, size_t> counts;
  for (size_t i = 0; i < n; ++i) ++counts[image.At(static_cast<int>(i % w), static_cast<int>(i / w))];
  std::vector<GifColorType> colours;
  std::vector<GifByteType> index(n);
  if (counts.size() <= 256) {
    std::map<uint32_t, int> slot;
    for (const auto& [rgb, count] : counts) {
      slot[rgb] = static_cast<int>(colours.size());
      colours.push_back({static_cast<GifByteType>(rgb >> 16), static_cast<GifByteType>(rgb >> 8),
                         static_cast<GifByteType>(rgb)});
    }
    for (size_t i = 0; i < n; ++i)
      index[i] = static_cast<GifByteType>(slot[image.At(static_cast<int>(i % w), static_cast<int>(i / w))]);
  } else {
    std::vector<std::pair<size_t, uint32_t>> byCount;
    for (const auto& [rgb, count] : counts) byCount.push_back({count, rgb});
    std::sort(byCount.rbegin(), byCount.rend());
    constexpr int kExact = 8;
    std::map<uint32_t, int> exact;
    for (int k = 0; k < kExact; ++k) exact[byCount[static_cast<size_t>(k)].second] = k;
    std::vector<GifByteType> r(n), g(n), b(n);
    for (size_t i = 0; i < n; ++i) {
      const uint32_t v = image.At(static_cast<int>(i % w), static_cast<int>(i / w));
      r[i] = static_cast<GifByteType>(v >> 16);
      g[i] = static_cast<GifByteType>(v >> 8);
      b[i] = static_cast<GifByteType>(v);
    }
    int mapSize = 256 - kExact;
    std::vector<GifColorType> quantised(256);
    if (GifQuantizeBuffer(static_cast<unsigned>(w), static_cast<unsigned>(h), &mapSize, r.data(), g.data(), b.data(),
                          index.data(), quantised.data()) == GIF_ERROR)
      return std::string();
    mapSize = std::min(mapSize, 256 - kExact);
    for (int k = 0; k < kExact; ++k) {
      const uint32_t v = byCount[static_cast<size_t>(k)].second;
      colours.push_back({static_cast<GifByteType>(v >> 16), static_cast<GifByteType>(v >> 8), static_cast<GifByteType>(v)});
    }
    colours.insert(colours.end(), quantised.begin(), quantised.begin() + mapSize);
    for (size_t i = 0; i < n; ++i) {
      const auto e = exact.find(image.At(static_cast<int>(i % w), static_cast<int>(i / w)));
      index[i] = e != exact.end() ? static_cast<GifByteType>(e->second)
                                  : static_cast<GifByteType>(std::min<int>(index[i], mapSize - 1) + kExact);
    }
  }
  // The colour map of a GIF holds a power of two entries.
  int mapEntries = 2;
  while (mapEntries < static_cast<int>(colours.size())) mapEntries *= 2;
  colours.resize(static_cast<size_t>(mapEntries), GifColorType{0, 0, 0});

  std::string bytes;
  int error = 0;
  GifFileType* gif = EGifOpen(&bytes, appendOutput, &error);
  if (!gif) return std::string();
  ColorMapObject* map = GifMakeMapObject(mapEntries, colours.data());
  bool ok = map && EGifPutScreenDesc(gif, w, h, 8, 0, map) != GIF_ERROR &&
            EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) != GIF_ERROR;
  for (int y = 0; ok && y < h; ++y) ok = EGifPutLine(gif, &index[static_cast<size_t>(y) * w], w) != GIF_ERROR;
  if (map) GifFreeMapObject(map);
  if (EGifCloseFile(gif, &error) == GIF_ERROR) ok = false;
  return ok ? bytes : std::string();
}

bool WriteGifFile(const TRgbImage& image, const std::string& path, std::string& error) {
  const std::string bytes = EncodeGif(image);
  if (bytes.empty()) {
    error = "Cannot encode the picture " + path;
    return false;
  }
  if (!WriteFileAtomic(path, bytes)) {
    error = "Cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

std::string GifExportPath(const std::string& chosen) {
  const size_t slash = chosen.find_last_of('/');
  const size_t dot = chosen.find_last_of('.');
  const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  return (hasExt ? chosen.substr(0, dot) : chosen) + ".gif";
}

std::string MainLineGifName(const std::string& base, int k) {
  char digits[16];
  std::snprintf(digits, sizeof(digits), "%03d", k);
  return base + "_" + digits + ".gif";
}

bool ExportDiagramGif(const TBrd& cells, TypeOfGame t, bool reversed, int size, const std::string& path,
                      std::string& error) {
  return WriteGifFile(DrawDiagram(cells, t, reversed, size), path, error);
}

int ExportMainLineGif(const TGame& game, const std::string& chosen, bool reversed, int size, std::string& error) {
  const std::string gifPath = GifExportPath(chosen);
  const std::string base = gifPath.substr(0, gifPath.size() - 4);
  const TypeOfGame t = game.Header.TypeOfGame;
  TBoard position = GameStartBoard(game);
  const auto kids = ChildLists(game);
  int32_t node = 0;
  int k = 1;
  for (;; ++k) {
    // 1. The picture of the position.
    if (!ExportDiagramGif(position.b, t, reversed, size, MainLineGifName(base, k), error)) return k - 1;
    // 2. The first child of the node reached; none ends the series.
    if (node < 0 || node >= static_cast<int32_t>(kids.size()) || kids[node].empty() || k > kMaxGameMoves) break;
    // 3. Its move played.
    node = kids[node][0];
    if (IsValidVariant(t) && ValidMove(game.Moves[node], t)) MakeMove(game.Moves[node], position, t);
  }
  return k;
}

bool SaveHtmlPicture(const TBrd& cells, TypeOfGame t, const std::string& path, int size, bool reversed,
                     std::string* error) {
  std::string e;
  const bool ok = ExportDiagramGif(cells, t, reversed, size, path, e);
  if (!ok && error) *error = e;
  return ok;
}

bool WritePlayerPictures(const std::string& folder, int cell, std::string& error) {
  if (!MakeFolders(folder)) {
    error = "Cannot make the folder " + folder;
    return false;
  }
  const TRasterLook look = RasterLookFromSettings();
  cell = std::clamp(cell, 8, 200);
  auto square = [&](uint32_t rgb) {
    TRgbImage img(cell, cell);
    fillRect(img, 0, 0, cell, cell, rgb);
    return img;
  };
  auto withPiece = [&](int slot) {
    TRgbImage img = square(look.Dark);
    const int size0 = static_cast<int>(cell * 0.88), inset = (cell - size0) / 2;
    const TPiece p = piece(look, slot, size0);
    for (int y = 0; y < p.size; ++y)
      for (int x = 0; x < p.size; ++x) {
        const size_t i = static_cast<size_t>(y) * p.size + x;
        if (p.alpha[i]) img.Set(inset + x, inset + y, blend(look.Dark, p.rgb[i], p.alpha[i]));
      }
    return img;
  };
  const std::pair<const char*, TRgbImage> pictures[] = {
      {"light.gif", square(look.Light)}, {"dark.gif", square(look.Dark)}, {"w.gif", withPiece(2)},
      {"b.gif", withPiece(1)},           {"wk.gif", withPiece(3)},        {"bk.gif", withPiece(0)},
      {"clear.gif", square(0xA0B5DF)}};
  for (const auto& [name, img] : pictures)
    if (!WriteGifFile(img, folder + "/" + name, error)) return false;
  return true;
}

}  // namespace veltra
