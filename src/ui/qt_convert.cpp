/*
 * Wraps the display-text, language and QFile name encodings to carry program texts and paths to
 * and from QString, and packs colour integers to and from QColor.
 */
#include "ui/qt_convert.h"

#include <QFile>

#include "app/language.h"
#include "app/settings.h"

namespace veltra {

QString ToQt(std::string_view text8) { return QString::fromStdString(ToDisplayText(text8)); }

std::string FromQt(const QString& text) { return FromDisplayText(text.toStdString()); }

QString QtFromPath(std::string_view path) { return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size()))); }

std::string PathFromQt(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString LangQ(int n) { return ToQt(Lang(n)); }

// For example, 0x336699 gives red 0x99, green 0x66 and blue 0x33.
QColor ColorFromBgr(int bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

int BgrFromColor(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

}  // namespace veltra
