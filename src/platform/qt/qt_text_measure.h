// Text measurement in a Qt font.
//
// Widths come from the font metrics of the font in the style asked for
// (bold, normal, italic); the line height from the normal style.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <array>

#include "platform/text_measure.h"

namespace veltra {

class TQtTextMeasure final : public TTextMeasure {
 public:
  explicit TQtTextMeasure(const QFont& font);

  int TextWidth(std::string_view utf8, TTextStyle style) const override;
  int LineHeight() const override;

  // The font of a style.
  const QFont& Font(TTextStyle style) const { return fonts_[static_cast<int>(style)]; }
  const QFontMetrics& Metrics(TTextStyle style) const { return metrics_[static_cast<int>(style)]; }

 private:
  std::array<QFont, 3> fonts_;
  std::array<QFontMetrics, 3> metrics_;
};

// The font of a style made from the panel font.
QFont StyledFont(const QFont& font, TTextStyle style);

}  // namespace veltra
