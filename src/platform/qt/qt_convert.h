// Conversions between the program's own values and Qt's: 8-bit texts (in the
// code page of the setting CodePage) to and from QString, language texts by
// number, and the blue-green-red colour integers of the settings file.
#pragma once

#include <QColor>
#include <QString>
#include <string>
#include <string_view>

namespace veltra {

// An 8-bit program text as a person sees it.
QString ToQt(std::string_view text8);
// A text typed or pasted by a person, back to the program's 8 bits.
std::string FromQt(const QString& text);
// The current text of language entry n.
QString LangQ(int n);

// Colour integers as the settings file keeps them: red in the low byte,
// then green, then blue.
QColor ColorFromBgr(int bgr);
int BgrFromColor(const QColor& c);

}  // namespace veltra
