// Conversions between the program's own values and Qt's: 8-bit texts (in the
// code page of the setting CodePage) to and from QString, file paths, language
// texts by number, and the blue-green-red colour integers of the settings file.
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
// A path of the file system (the bytes the system names the file with) as
// a QString and back. Paths never go through the code page of game texts: a
// folder named in Cyrillic or with accents must name the same folder after
// the round trip.
QString QtFromPath(std::string_view path);
std::string PathFromQt(const QString& path);
// The current text of language entry n.
QString LangQ(int n);

// Colour integers as the settings file keeps them: red in the low byte,
// then green, then blue.
QColor ColorFromBgr(int bgr);
int BgrFromColor(const QColor& c);

}  // namespace veltra
