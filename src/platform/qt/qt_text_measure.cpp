#include "platform/qt/qt_text_measure.h"

#include <QString>
#include <cmath>

namespace veltra {
namespace {

// The next code point of UTF-8 text; a byte that starts no valid sequence
// counts as U+FFFD.
char32_t nextCodePoint(std::string_view s, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i++);
  if (c < 0x80) return c;
  const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  if (extra == 0) return 0xFFFD;
  char32_t cp = c & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    if (i >= s.size() || (byte(i) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (byte(i++) & 0x3F);
  }
  return cp;
}

}  // namespace

QFont StyledFont(const QFont& font, TTextStyle style) {
  QFont f(font);
  f.setBold(style == TTextStyle::Bold);
  f.setItalic(style == TTextStyle::Italic);
  return f;
}

TQtTextMeasure::TQtTextMeasure(const QFont& font)
    : styles_{TStyle(StyledFont(font, TTextStyle::Normal)), TStyle(StyledFont(font, TTextStyle::Bold)),
              TStyle(StyledFont(font, TTextStyle::Italic))} {
  for (TStyle& s : styles_) {
    for (int c = 0; c < 256; ++c) s.latin[c] = s.metrics.horizontalAdvance(QChar(c));
  }
}

qreal TQtTextMeasure::advance(const TStyle& style, char32_t c) const {
  if (c < 256) return style.latin[c];
  const auto found = style.others.find(c);
  if (found != style.others.end()) return found->second;
  const qreal a = style.metrics.horizontalAdvance(QString::fromUcs4(&c, 1));
  style.others.emplace(c, a);
  return a;
}

int TQtTextMeasure::TextWidth(std::string_view utf8, TTextStyle style) const {
  const TStyle& s = styles_[static_cast<int>(style)];
  qreal width = 0;
  for (size_t i = 0; i < utf8.size();) width += advance(s, nextCodePoint(utf8, i));
  return static_cast<int>(std::lround(width));
}

int TQtTextMeasure::LineHeight() const { return static_cast<int>(std::lround(styles_[0].metrics.height())) + 2; }

}  // namespace veltra
