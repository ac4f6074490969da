// Text measurement in a Qt font.
//
// Widths come from the font metrics of the font in the style asked for
// (bold, normal, italic): the advances of the characters, each asked of the
// metrics once and kept, added up. That is the width Qt draws the text in,
// except that kerning and ligatures may make the drawn text a pixel or two
// narrower; a layout built on these widths never lets texts overlap. The line
// height is that of the normal style + 2.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <array>
#include <unordered_map>

#include "platform/text_measure.h"

namespace veltra {

class TQtTextMeasure final : public TTextMeasure {
 public:
  explicit TQtTextMeasure(const QFont& font);

  int TextWidth(std::string_view utf8, TTextStyle style) const override;
  int LineHeight() const override;

  // The font and metrics of a style.
  const QFont& Font(TTextStyle style) const { return styles_[static_cast<int>(style)].font; }
  const QFontMetricsF& Metrics(TTextStyle style) const { return styles_[static_cast<int>(style)].metrics; }

 private:
  struct TStyle {
    explicit TStyle(const QFont& f) : font(f), metrics(f) {}
    QFont font;
    QFontMetricsF metrics;
    std::array<qreal, 256> latin{};                         // advances of U+0000..U+00FF
    mutable std::unordered_map<char32_t, qreal> others;     // asked for when first met
  };
  qreal advance(const TStyle& style, char32_t c) const;

  std::array<TStyle, 3> styles_;
};

// The font of a style made from the panel font.
QFont StyledFont(const QFont& font, TTextStyle style);

}  // namespace veltra
