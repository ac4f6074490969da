#include "app/eval_graph.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "app/files.h"
#include "engine/score_text.h"

namespace veltra {
namespace {

// Colours of the graph as 0xRRGGBB.
constexpr uint32_t kBackground = 0xF4F4F4;
constexpr uint32_t kGrid = 0xD8D8D8;
constexpr uint32_t kZero = 0x909090;
constexpr uint32_t kFillWhite = 0xA9C4DE;
constexpr uint32_t kFillBlack = 0x4F6377;
constexpr uint32_t kCurve = 0x17365C;
constexpr uint32_t kCurrent = 0xE07000;
constexpr uint32_t kBridge = 0xA8A8A8;  // across moves without a value
constexpr uint32_t kDubious = 0xF0A000;  // "?"
constexpr uint32_t kBlunder = 0xD02020;  // "??"

enum : int { kMarkDubious = 5, kMarkBlunder = 6 };

// Reads one value text as ScoreText writes it; false when `t` is none.
bool parseScore(std::string_view t, int& value, bool& decided) {
  int sign = 1;
  if (!t.empty() && t[0] == '-') {
    sign = -1;
    t.remove_prefix(1);
  }
  auto digits = [](std::string_view s) {
    return !s.empty() && s.size() <= 4 && std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
  };
  if (t.size() > 3 && t.substr(0, 3) == "xN(" && t.back() == ')') {
    std::string_view n = t.substr(3, t.size() - 4);
    if (!n.empty() && n[0] == '-') n.remove_prefix(1);
    if (!digits(n)) return false;
    value = sign * 1500;
    decided = true;
    return true;
  }
  if (t.size() > 1 && t[0] == 'x') {
    if (!digits(t.substr(1))) return false;
    value = sign * std::max(1740, 2001 - 2 * std::atoi(std::string(t.substr(1)).c_str()));
    decided = true;
    return true;
  }
  const size_t dot = t.find('.');
  if (dot == std::string_view::npos || t.size() - dot != 3 || !digits(t.substr(0, dot)) || !digits(t.substr(dot + 1))) {
    return false;
  }
  value = sign * (std::atoi(std::string(t.substr(0, dot)).c_str()) * 100 + std::atoi(std::string(t.substr(dot + 1)).c_str()));
  decided = false;
  return true;
}

int32_t firstChild(const TGame& game, int32_t node) {
  TMoveChildren c;
  GetChildren(node, game, c);
  return c.count ? c.idx[1] : 0;
}

// A brush of 2 x 2 pixels, clipped to the picture.
void plot(TRgbImage& img, int x, int y, uint32_t rgb, int size = 2) {
  for (int dy = 0; dy < size; ++dy) {
    for (int dx = 0; dx < size; ++dx) {
      const int px = x + dx, py = y + dy;
      if (px >= 0 && py >= 0 && px < img.Width && py < img.Height) img.Set(px, py, rgb);
    }
  }
}

void line(TRgbImage& img, double x0, double y0, double x1, double y1, uint32_t rgb) {
  const int steps = std::max(1, static_cast<int>(std::ceil(std::max(std::abs(x1 - x0), std::abs(y1 - y0)))));
  for (int i = 0; i <= steps; ++i) {
    const double f = static_cast<double>(i) / steps;
    plot(img, static_cast<int>(std::lround(x0 + (x1 - x0) * f)), static_cast<int>(std::lround(y0 + (y1 - y0) * f)), rgb);
  }
}

void fillRect(TRgbImage& img, int x, int y, int w, int h, uint32_t rgb) {
  for (int yy = std::max(0, y); yy < std::min(img.Height, y + h); ++yy) {
    for (int xx = std::max(0, x); xx < std::min(img.Width, x + w); ++xx) img.Set(xx, yy, rgb);
  }
}

// The pairs of known points with only unknown ones between them.
std::vector<std::pair<size_t, size_t>> gaps(const std::vector<TGraphPoint>& points) {
  std::vector<std::pair<size_t, size_t>> out;
  size_t last = points.size();
  for (size_t i = 0; i < points.size(); ++i) {
    if (!points[i].known) continue;
    if (last < points.size() && i > last + 1) out.emplace_back(last, i);
    last = i;
  }
  return out;
}

uint32_t markColour(int mark) { return mark == kMarkBlunder ? kBlunder : kDubious; }

void appendU32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// A PNG chunk: length, type, data, CRC of type and data (all big-endian).
void chunk(std::string& out, const char* type, const std::string& data) {
  appendU32(out, static_cast<uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  out += body;
  appendU32(out, static_cast<uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

}  // namespace

bool ParseAnalysisValue(const std::string& comment, int& value, bool& decided) {
  bool found = false;
  std::istringstream words(comment);
  for (std::string w; words >> w;) {
    const size_t slash = w.find('/');
    if (slash == std::string::npos || slash + 1 >= w.size()) continue;
    const std::string depth = w.substr(slash + 1);
    if (depth.size() > 3 || !std::all_of(depth.begin(), depth.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
      continue;
    }
    int v = 0;
    bool d = false;
    if (!parseScore(std::string_view(w).substr(0, slash), v, d)) continue;
    value = v;
    decided = d;
    found = true;
  }
  return found;
}

std::string AnalysisValueNote(int16_t value, int depth) { return ScoreText(value) + "/" + std::to_string(depth) + " "; }

std::vector<TGraphPoint> EvalGraphPoints(const TGame& game) {
  std::vector<TGraphPoint> points;
  TDColor mover = static_cast<TDColor>(game.Header.FirstMove & 1);
  for (int32_t node = firstChild(game, 0); node != 0 && points.size() < static_cast<size_t>(kMaxGameMoves);
       node = firstChild(game, node)) {
    TGraphPoint p;
    p.node = node;
    p.mark = MoveMark(game.Moves[node]);
    int v = 0;
    if (static_cast<size_t>(node) < game.CommentsAft.size() && ParseAnalysisValue(game.CommentsAft[node], v, p.decided)) {
      p.known = true;
      if (mover != white) v = -v;
      p.value = std::clamp(v, -kGraphClip, kGraphClip);
      if (p.decided) p.value = v > 0 ? kGraphClip : -kGraphClip;
    }
    points.push_back(p);
    mover = Opponent(mover);
  }
  return points;
}

bool HasEvalGraph(const std::vector<TGraphPoint>& points) {
  return std::any_of(points.begin(), points.end(), [](const TGraphPoint& p) { return p.known; });
}

double TGraphLayout::X(int i) const {
  const double inner = Width - 2.0 * kMargin;
  if (Count <= 1) return kMargin + inner / 2;
  return kMargin + inner * i / (Count - 1);
}

double TGraphLayout::Y(int value) const {
  const double inner = Height - 2.0 * kMargin;
  const int v = std::clamp(value, -kGraphClip, kGraphClip);
  return kMargin + inner * (kGraphClip - v) / (2.0 * kGraphClip);
}

int TGraphLayout::MoveAt(double x) const {
  if (Count <= 0) return -1;
  if (Count == 1) return 0;
  const double inner = Width - 2.0 * kMargin;
  const int i = static_cast<int>(std::lround((x - kMargin) * (Count - 1) / inner));
  return std::clamp(i, 0, Count - 1);
}

TRgbImage RasterEvalGraph(const std::vector<TGraphPoint>& points, int width, int height, int current) {
  TRgbImage img(std::max(1, width), std::max(1, height));
  fillRect(img, 0, 0, img.Width, img.Height, kBackground);
  const TGraphLayout g{img.Width, img.Height, static_cast<int>(points.size())};
  for (int v : {-200, -100, 100, 200}) fillRect(img, 0, static_cast<int>(std::lround(g.Y(v))), img.Width, 1, kGrid);
  const double zero = g.Y(0);
  // The area between the zero line and the curve, column by column.
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    if (!points[i].known || !points[i + 1].known) continue;
    const double x0 = g.X(static_cast<int>(i)), x1 = g.X(static_cast<int>(i) + 1);
    const double y0 = g.Y(points[i].value), y1 = g.Y(points[i + 1].value);
    for (int x = static_cast<int>(std::ceil(x0)); x <= static_cast<int>(x1); ++x) {
      const double y = x1 > x0 ? y0 + (y1 - y0) * (x - x0) / (x1 - x0) : y0;
      const int top = static_cast<int>(std::lround(std::min(y, zero))), bottom = static_cast<int>(std::lround(std::max(y, zero)));
      fillRect(img, x, top, 1, bottom - top + 1, y < zero ? kFillWhite : kFillBlack);
    }
  }
  fillRect(img, 0, static_cast<int>(std::lround(zero)), img.Width, 1, kZero);
  for (const auto& [a, b] : gaps(points)) {
    const double x0 = g.X(static_cast<int>(a)), x1 = g.X(static_cast<int>(b));
    const double y0 = g.Y(points[a].value), y1 = g.Y(points[b].value);
    // Dotted: every other few pixels.
    const int steps = std::max(1, static_cast<int>(x1 - x0) / 3);
    for (int k = 0; k <= steps; k += 2) {
      const double f = static_cast<double>(k) / steps;
      plot(img, static_cast<int>(std::lround(x0 + (x1 - x0) * f)), static_cast<int>(std::lround(y0 + (y1 - y0) * f)), kBridge, 1);
    }
  }
  if (current >= 0 && current < static_cast<int>(points.size())) {
    fillRect(img, static_cast<int>(std::lround(g.X(current))), 0, 2, img.Height, kCurrent);
  }
  for (size_t i = 0; i < points.size(); ++i) {
    const TGraphPoint& p = points[i];
    const double x = g.X(static_cast<int>(i));
    if (p.known && i + 1 < points.size() && points[i + 1].known) {
      line(img, x, g.Y(p.value), g.X(static_cast<int>(i) + 1), g.Y(points[i + 1].value), kCurve);
    }
    if (p.known && (p.decided || i == 0 || !points[i - 1].known)) {
      fillRect(img, static_cast<int>(x) - 2, static_cast<int>(g.Y(p.value)) - 2, 5, 5, kCurve);
    }
    if (p.mark == kMarkDubious || p.mark == kMarkBlunder) {
      const int y = static_cast<int>(std::lround(p.known ? g.Y(p.value) : zero));
      fillRect(img, static_cast<int>(x) - 3, y - 3, 7, 7, markColour(p.mark));
    }
  }
  return img;
}

std::string EvalGraphSvg(const std::vector<TGraphPoint>& points, int width, int height) {
  const TGraphLayout g{width, height, static_cast<int>(points.size())};
  auto colour = [](uint32_t rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", rgb);
    return std::string(text);
  };
  auto num = [](double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", v);
    return std::string(text);
  };
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                    std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " +
                    std::to_string(width) + " " + std::to_string(height) + "\">\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"" + colour(kBackground) + "\"/>\n";
  for (int v : {-200, -100, 100, 200}) {
    svg += "<line x1=\"0\" x2=\"" + std::to_string(width) + "\" y1=\"" + num(g.Y(v)) + "\" y2=\"" + num(g.Y(v)) +
           "\" stroke=\"" + colour(kGrid) + "\"/>\n";
  }
  const double zero = g.Y(0);
  // Each run of moves with values: its area and its curve.
  for (size_t i = 0; i < points.size();) {
    if (!points[i].known) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end + 1 < points.size() && points[end + 1].known) ++end;
    std::string curve;
    for (size_t k = i; k <= end; ++k) curve += num(g.X(static_cast<int>(k))) + "," + num(g.Y(points[k].value)) + " ";
    const std::string area = num(g.X(static_cast<int>(i))) + "," + num(zero) + " " + curve +
                             num(g.X(static_cast<int>(end))) + "," + num(zero);
    svg += "<clipPath id=\"a" + std::to_string(i) + "\"><rect width=\"" + std::to_string(width) + "\" height=\"" +
           num(zero) + "\"/></clipPath>\n";
    svg += "<polygon points=\"" + area + "\" fill=\"" + colour(kFillBlack) + "\"/>\n";
    svg += "<polygon points=\"" + area + "\" fill=\"" + colour(kFillWhite) + "\" clip-path=\"url(#a" + std::to_string(i) + ")\"/>\n";
    svg += "<polyline points=\"" + curve + "\" fill=\"none\" stroke=\"" + colour(kCurve) + "\" stroke-width=\"2\"/>\n";
    i = end + 1;
  }
  svg += "<line x1=\"0\" x2=\"" + std::to_string(width) + "\" y1=\"" + num(zero) + "\" y2=\"" + num(zero) +
         "\" stroke=\"" + colour(kZero) + "\"/>\n";
  for (const auto& [a, b] : gaps(points)) {
    svg += "<line x1=\"" + num(g.X(static_cast<int>(a))) + "\" y1=\"" + num(g.Y(points[a].value)) + "\" x2=\"" +
           num(g.X(static_cast<int>(b))) + "\" y2=\"" + num(g.Y(points[b].value)) + "\" stroke=\"" + colour(kBridge) +
           "\" stroke-dasharray=\"2,4\"/>\n";
  }
  for (size_t i = 0; i < points.size(); ++i) {
    const TGraphPoint& p = points[i];
    if (p.decided) {
      svg += "<rect x=\"" + num(g.X(static_cast<int>(i)) - 2.5) + "\" y=\"" + num(g.Y(p.value) - 2.5) +
             "\" width=\"5\" height=\"5\" fill=\"" + colour(kCurve) + "\"/>\n";
    }
    if (p.mark != kMarkDubious && p.mark != kMarkBlunder) continue;
    const double y = p.known ? g.Y(p.value) : zero;
    svg += "<circle cx=\"" + num(g.X(static_cast<int>(i))) + "\" cy=\"" + num(y) + "\" r=\"3.5\" fill=\"" +
           colour(markColour(p.mark)) + "\"><title>" + (p.mark == kMarkBlunder ? "??" : "?") + "</title></circle>\n";
  }
  svg += "</svg>\n";
  return svg;
}

std::string EncodePng(const TRgbImage& image) {
  std::string out("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  appendU32(header, static_cast<uint32_t>(image.Width));
  appendU32(header, static_cast<uint32_t>(image.Height));
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter method, no interlace
  chunk(out, "IHDR", header);
  // Each row: filter type 0, then its pixels.
  std::string raw;
  const size_t row = static_cast<size_t>(image.Width) * 3;
  raw.reserve((row + 1) * image.Height);
  for (int y = 0; y < image.Height; ++y) {
    raw.push_back('\0');
    raw.append(reinterpret_cast<const char*>(image.Pixels.data()) + row * y, row);
  }
  uLongf size = ::compressBound(static_cast<uLong>(raw.size()));
  std::string packed(size, '\0');
  if (::compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), 9) != Z_OK) {
    return {};
  }
  packed.resize(size);
  chunk(out, "IDAT", packed);
  chunk(out, "IEND", {});
  return out;
}

bool WriteEvalGraphFile(const std::vector<TGraphPoint>& points, const std::string& path, std::string& error) {
  std::string ext = path.size() >= 4 ? path.substr(path.size() - 4) : "";
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  constexpr int kWidth = 800, kHeight = 240;
  std::string content;
  if (ext == ".svg") {
    content = EvalGraphSvg(points, kWidth, kHeight);
  } else if (ext == ".png") {
    content = EncodePng(RasterEvalGraph(points, kWidth, kHeight));
  } else {
    error = path + ": the graph is written as .png or .svg";
    return false;
  }
  if (content.empty() || !WriteFileAtomic(path, content)) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace veltra
