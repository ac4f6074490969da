// Measuring text for layouts that are painted later.
//
// The game tree panel lays its items out once and paints them from the
// stored positions, so the layout needs the widths of texts in the panel
// font before anything is drawn. This interface gives them without the
// desktop: the Qt version (platform/qt/qt_text_measure.h) asks the font
// metrics of the panel font, and tests use TFixedTextMeasure, where every
// character has the same width.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace veltra {

// The three styles of the panel font.
enum class TTextStyle : uint8_t { Normal = 0, Bold = 1, Italic = 2 };

class TTextMeasure {
 public:
  virtual ~TTextMeasure() = default;
  // Width in pixels of UTF-8 text in a style of the font.
  virtual int TextWidth(std::string_view utf8, TTextStyle style) const = 0;
  // Height of a line of text: the height of a space in the normal style + 2.
  virtual int LineHeight() const = 0;
};

// Every character (UTF-8 code point) as wide as its style says.
class TFixedTextMeasure final : public TTextMeasure {
 public:
  explicit TFixedTextMeasure(int charWidth = 10, int lineHeight = 12, int boldCharWidth = 0)
      : widths_{charWidth, boldCharWidth > 0 ? boldCharWidth : charWidth, charWidth}, lineHeight_(lineHeight) {}

  int TextWidth(std::string_view utf8, TTextStyle style) const override {
    int chars = 0;
    for (const char c : utf8) {
      if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++chars;
    }
    return chars * widths_[static_cast<int>(style)];
  }
  int LineHeight() const override { return lineHeight_; }

 private:
  std::array<int, 3> widths_;
  int lineHeight_;
};

}  // namespace veltra
