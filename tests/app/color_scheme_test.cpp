#include "app/color_scheme.h"

#include <gtest/gtest.h>

namespace veltra {
namespace {

constexpr TColorScheme kNone = TColorScheme::NoPreference, kLight = TColorScheme::Light, kDark = TColorScheme::Dark;

TEST(ColorScheme, TheFirstSourceWithAnAnswerDecides) {
  const std::string preferDark = "[Settings]\ngtk-application-prefer-dark-theme=1\n";
  const std::string darkTheme = "# mine\n[Settings]\ngtk-theme-name = Yaru-Dark\n";
  const std::string lightTheme = "[Settings]\ngtk-theme-name=Adwaita\ngtk-application-prefer-dark-theme=false\n";
  const std::string otherGroup = "[Other]\ngtk-application-prefer-dark-theme=1\n";
  const struct {
    const char* what;
    TDesktopColorHints hints;
    TColorScheme expected;
  } cases[] = {
      {"nothing known", {}, kNone},
      {"override dark over a light portal", {"Dark", 2, "", {}}, kDark},
      {"override light over everything dark", {"light", 1, "Adwaita:dark", {preferDark}}, kLight},
      {"override 'desktop' follows the portal", {"desktop", 1, "", {}}, kDark},
      {"an unknown override is ignored", {"purple", 2, "", {}}, kLight},
      {"portal prefers dark", {"", 1, "", {}}, kDark},
      {"portal prefers light over a dark GTK theme", {"", 2, "Adwaita:dark", {preferDark}}, kLight},
      {"portal without preference: GTK_THEME decides", {"", 0, "Adwaita:dark", {}}, kDark},
      {"GTK_THEME of a dark theme of its own", {"", -1, "Adwaita-dark", {}}, kDark},
      {"GTK_THEME of a light theme", {"", -1, "Adwaita", {preferDark}}, kLight},
      {"settings.ini prefers dark", {"", -1, "", {"", preferDark}}, kDark},
      {"settings.ini with a dark theme name", {"", 0, "", {darkTheme}}, kDark},
      {"settings.ini with a light theme tells nothing", {"", -1, "", {lightTheme}}, kNone},
      {"the key outside [Settings] counts not", {"", -1, "", {otherGroup}}, kNone},
  };
  for (const auto& c : cases) EXPECT_EQ(DesktopColorScheme(c.hints), c.expected) << c.what;
}

TEST(ColorScheme, ThePlatformsColoursStayWhenTheyAreOfThePreferredKind) {
  const struct {
    TColorScheme scheme;
    bool platformDark;
    TPaletteChoice expected;
  } cases[] = {
      {kNone, false, TPaletteChoice::Platform},  {kNone, true, TPaletteChoice::Platform},
      {kDark, false, TPaletteChoice::Dark},      {kDark, true, TPaletteChoice::Platform},
      {kLight, true, TPaletteChoice::Light},     {kLight, false, TPaletteChoice::Platform},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ChoosePalette(c.scheme, c.platformDark), c.expected)
        << static_cast<int>(c.scheme) << " on a " << (c.platformDark ? "dark" : "light") << " platform";
}

}  // namespace
}  // namespace veltra
