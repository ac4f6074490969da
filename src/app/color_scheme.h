// Light or dark window colours after the desktop's preference.
//
// The desktop says what it prefers in several places; the first that gives
// an answer decides:
//   1. VELTRA_COLOR_SCHEME=dark|light (anything else, "desktop" or unset:
//      follow the desktop), for a desktop that says nothing or says it wrong;
//   2. the desktop portal's org.freedesktop.appearance color-scheme
//      (1 prefers dark, 2 prefers light, 0 no preference), which GNOME,
//      KDE Plasma and other portal desktops give and report when it changes;
//   3. GTK_THEME ("Adwaita:dark", "Adwaita-dark": dark; any other theme: light);
//   4. GTK's settings.ini: gtk-application-prefer-dark-theme, or a theme
//      name with "dark" in it (the file tells only of dark: it often
//      outlives the desktop that wrote it).
// The window keeps the colours the platform gave it when they already are
// of the preferred kind (a KDE colour scheme, for one), and takes a dark or
// light palette of its own otherwise. The board keeps its chosen colours.
#pragma once

#include <string>
#include <vector>

namespace veltra {

enum class TColorScheme { NoPreference, Light, Dark };

struct TDesktopColorHints {
  std::string overrideValue;              // VELTRA_COLOR_SCHEME
  int portal = -1;                        // the portal's color-scheme; -1: no portal answer
  std::string gtkTheme;                   // GTK_THEME
  std::vector<std::string> gtkSettings;   // texts of GTK's settings.ini files, first first
};

TColorScheme DesktopColorScheme(const TDesktopColorHints& hints);

enum class TPaletteChoice {
  Platform,  // the colours the platform gave the window
  Dark,      // the program's dark palette
  Light,     // the program's light palette
};

// What the window shows for a preference when the platform's colours are
// dark (`platformDark`) or light.
TPaletteChoice ChoosePalette(TColorScheme scheme, bool platformDark);

}  // namespace veltra
