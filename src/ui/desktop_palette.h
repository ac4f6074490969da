// The window's colours after the desktop's light or dark preference (the
// decision is DesktopColorScheme/ChoosePalette): read at the start, followed
// when the desktop portal reports a change.
#pragma once

#include <QObject>
#include <QPalette>

#include "app/color_scheme.h"

class QDBusVariant;

namespace veltra {

// The program's dark palette: readable grey on near-black, blue selection.
QPalette DarkPalette();

// Dark when the palette's text is lighter than its window.
bool IsDarkPalette(const QPalette& palette);

class TDesktopPalette : public QObject {
  Q_OBJECT
 public:
  // Takes the application's present palette as the platform's. With
  // `readDesktop`, reads the desktop's preference (environment, GTK
  // settings, the portal) and applies it, and follows the portal.
  explicit TDesktopPalette(bool readDesktop, QObject* parent = nullptr);

  // The application palette for a preference.
  void Apply(TColorScheme scheme);
  TColorScheme Scheme() const { return scheme_; }

 private slots:
  void portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

 private:
  QPalette platform_;
  TDesktopColorHints hints_;
  TColorScheme scheme_ = TColorScheme::NoPreference;
};

}  // namespace veltra
