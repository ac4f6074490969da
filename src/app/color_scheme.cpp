#include "app/color_scheme.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace veltra {

namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// A theme name as GTK gives it: "Adwaita:dark" (the theme's dark variant)
// or a theme of its own such as "Adwaita-dark", "Yaru-dark", "Breeze-Dark".
TColorScheme themeScheme(const std::string& theme) {
  const std::string t = lower(trimmed(theme));
  if (t.empty()) return TColorScheme::NoPreference;
  return t.find("dark") != std::string::npos ? TColorScheme::Dark : TColorScheme::Light;
}

// The [Settings] group of a GTK settings.ini. The file often outlives the
// desktop that wrote it, so it only tells of a dark preference: a light
// theme there does not take a dark platform palette away.
TColorScheme gtkSettingsScheme(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  bool inSettings = false;
  bool preferDark = false, darkTheme = false;
  while (std::getline(in, line)) {
    line = trimmed(line);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '[') {
      inSettings = lower(line) == "[settings]";
      continue;
    }
    const size_t eq = line.find('=');
    if (!inSettings || eq == std::string::npos) continue;
    const std::string key = lower(trimmed(line.substr(0, eq))), value = lower(trimmed(line.substr(eq + 1)));
    if (key == "gtk-application-prefer-dark-theme") {
      preferDark = value == "1" || value == "true";
    } else if (key == "gtk-theme-name") {
      darkTheme = themeScheme(value) == TColorScheme::Dark;
    }
  }
  return preferDark || darkTheme ? TColorScheme::Dark : TColorScheme::NoPreference;
}

}  // namespace

TColorScheme DesktopColorScheme(const TDesktopColorHints& hints) {
  const std::string o = lower(trimmed(hints.overrideValue));
  if (o == "dark") return TColorScheme::Dark;
  if (o == "light") return TColorScheme::Light;
  if (hints.portal == 1) return TColorScheme::Dark;
  if (hints.portal == 2) return TColorScheme::Light;
  if (const TColorScheme t = themeScheme(hints.gtkTheme); t != TColorScheme::NoPreference) return t;
  for (const std::string& text : hints.gtkSettings)
    if (const TColorScheme s = gtkSettingsScheme(text); s != TColorScheme::NoPreference) return s;
  return TColorScheme::NoPreference;
}

TPaletteChoice ChoosePalette(TColorScheme scheme, bool platformDark) {
  if (scheme == TColorScheme::Dark && !platformDark) return TPaletteChoice::Dark;
  if (scheme == TColorScheme::Light && platformDark) return TPaletteChoice::Light;
  return TPaletteChoice::Platform;
}

}  // namespace veltra
