// Which window shows which language entries, and the captions composed from
// several entries.
#include <charconv>

#include "app/files.h"
#include "app/language.h"

namespace veltra {

const std::vector<TLangUsage> LangUsage = {
    {"Main window", "menus, tool bar hints, board buttons, labels",
     "1-13, 15-26, 28-33, 35-45, 48, 49, 51, 52, 69, 71, 72, 85, 86, 108, 110, 111, 133, 137, 139, 147, 150, "
     "151, 158, 159, 176, 196-198, 200, 201, 207, 208, 211-213, 223, 227-232, 238, 240, 244, 246, 268, 269, "
     "271, 276-279, 301-305, 309-311, 314, 321-324, 326-333, 343"},
    {"Database window", "menus, tool bar",
     "1, 13, 17, 23, 40, 84, 101-107, 109, 112-116, 118, 119, 152-157, 170, 195, 202, 215-222, 243, 245, 246, "
     "272, 276, 280-284, 299, 308"},
    {"Database window", "game list column titles", "120-122"},
    {"Game information", "", "3, 73-76, 80-84"},
    {"Select colors", "", "158, 160-164, 171-175, 247"},
    {"Move comment", "", "70, 84, 89, 214"},
    {"Move comment", "hint", "159"},
    {"Engine options", "", "36, 90-94, 203, 234, 254, 255, 288-293, 312, 313, 345, 346"},
    {"Engine options", "variant list", "6-11, 147, 133, 196, 197, 198, 244"},
    {"Engine options", "book level list", "235-237"},
    {"Game Analysis", "", "24, 32, 84, 95-97, 256"},
    {"Select move", "", "98"},
    {"New move", "", "84, 99-101"},
    {"Headers Edit", "", "1, 76, 82, 83, 157"},
    {"Search", "", "1, 51, 76, 84, 113, 123-132, 165, 257-265"},
    {"Interface", "", "134, 136, 139, 140, 143, 149, 169, 194, 233, 248-250, 252, 253, 266, 270, 285-287, 325"},
    {"Set time", "", "28, 241, 242"},
    {"Sort games", "", "84, 116, 295-297"},
    {"Match games", "", "76, 120, 125, 155, 181, 186, 294"},
    {"Match games", "method list", "182, 183"},
    {"Match games", "length list", "184, 185"},
    {"Build tree, list window, game numbering, export diagram, HTML export, import from text", "",
     "1, 19, 57, 58, 68, 76-79, 84, 119, 151, 166-168, 187-190, 204-206, 208, 209, 299, 300, 318"},
    {"Upload account", "", "84, 134, 314-318"},
    {"Exercises", "", "225, 331, 334-342, 344"},
    {"About", "", "41"},
};

std::vector<int> ExpandEntryList(std::string_view list) {
  std::vector<int> entries;
  auto number = [&](size_t& pos) {
    while (pos < list.size() && (list[pos] == ' ' || list[pos] == ',')) ++pos;
    int value = 0;
    const auto [end, ec] = std::from_chars(list.data() + pos, list.data() + list.size(), value);
    pos = static_cast<size_t>(end - list.data());
    return ec == std::errc() ? value : -1;
  };
  size_t pos = 0;
  while (pos < list.size()) {
    const int first = number(pos);
    if (first < 0) break;
    int last = first;
    if (pos < list.size() && list[pos] == '-') {
      ++pos;
      last = number(pos);
      if (last < first) break;
    }
    for (int n = first; n <= last; ++n) entries.push_back(n);
  }
  return entries;
}

int VariantNameEntry(int variant) {
  static constexpr int kEntries[] = {0, 6, 7, 8, 9, 10, 11, 147, 133, 196, 197, 198, 244};
  return variant >= 1 && variant <= 12 ? kEntries[variant] : 0;
}

std::vector<std::string> TimeControlCaptions() {
  std::vector<std::string> items = {"3 " + Lang(43)};
  for (const char* minutes : {"5 ", "10 ", "30 ", "60 "}) items.push_back(minutes + Lang(27));
  for (const char* seconds : {"1 ", "3 ", "5 ", "10 ", "15 ", "30 "}) items.push_back(seconds + Lang(53));
  return items;
}

std::array<std::string, 2> ImportCaptions() { return {Lang(103) + " PDN", Lang(103) + " TXT"}; }

const std::string& StopButtonText(bool engineRunning) { return Lang(engineRunning ? 44 : 309); }

LanguageHint LanguageHintFor(std::string_view name) {
  // "Português" as the settings file (UTF-8 in memory) or a Windows-1252 name has it.
  if (name == "Portuguese" || name == "Portugues" || name == "Portugu\xC3\xAAs" || name == "Portugu\xEAs") {
    return LanguageHint::Portuguese;
  }
  if (name == "Italian" || name == "Italiano") return LanguageHint::Italian;
  return LanguageHint::None;
}

bool ShowFederationLogo(std::string_view languageName) { return languageName != "Italiano"; }

}  // namespace veltra
