#include "platform/qt/qt_text_measure.h"

#include <QString>

namespace veltra {

QFont StyledFont(const QFont& font, TTextStyle style) {
  QFont f(font);
  f.setBold(style == TTextStyle::Bold);
  f.setItalic(style == TTextStyle::Italic);
  return f;
}

TQtTextMeasure::TQtTextMeasure(const QFont& font)
    : fonts_{StyledFont(font, TTextStyle::Normal), StyledFont(font, TTextStyle::Bold),
             StyledFont(font, TTextStyle::Italic)},
      metrics_{QFontMetrics(fonts_[0]), QFontMetrics(fonts_[1]), QFontMetrics(fonts_[2])} {}

int TQtTextMeasure::TextWidth(std::string_view utf8, TTextStyle style) const {
  return metrics_[static_cast<int>(style)].horizontalAdvance(
      QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

int TQtTextMeasure::LineHeight() const { return metrics_[0].height() + 2; }

}  // namespace veltra
