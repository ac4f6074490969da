// Application commands: language files and the settings file.
#include <cstdio>

#include "app/codepage.h"
#include "app/files.h"
#include "app/ini_file.h"
#include "app/language.h"
#include "app/program_folder.h"
#include "app/settings.h"
#include "cli/cli.h"

namespace veltra::cli {
namespace {

std::string folderArg(const std::string& dir) { return dir.empty() || dir.back() == '/' ? dir : dir + "/"; }

int langWrite(Args& args, const std::vector<std::string>& pos) {
  (void)args;
  if (pos.size() < 2 || pos.size() > 3) throw UsageError("lang write DIR [NAME]");
  requireFolder(pos[1], "program folder");
  ProgramFolder = folderArg(pos[1]);
  const std::string name = pos.size() == 3 ? pos[2] : "English";
  const std::string languages = ProgramFolder + "Languages";
  requireOutputFile(FolderExists(languages) ? languages + "/" + name + ".txt" : languages, "language file");
  ResetLanguage();
  if (name != "English" && !ReadLanguage(name)) throw UsageError("no language file \"" + name + "\"");
  if (!WriteLanguageFile(name)) throw WorkError("cannot write " + ProgramFolder + "Languages/" + name + ".txt");
  std::printf("%sLanguages/%s.txt\n", ProgramFolder.c_str(), name.c_str());
  return 0;
}

// Which entries a file sets, which it leaves to the defaults.
int langCheck(const std::string& path, const std::string& codePage) {
  ResetLanguage();
  for (int n = 1; n <= kLangCount; ++n) LangTable[n].Text.clear();
  requireInputFile(path, "language file");
  if (!ReadLanguageFile(path)) throw UsageError("cannot read " + path);
  int set = 0;
  std::string missing;
  for (int n = 1; n <= kLangCount; ++n) {
    if (!LangTable[n].Text.empty()) {
      ++set;
    } else if (!LangTable[n].Default.empty()) {
      missing += " " + std::to_string(n);
    }
  }
  if (set == 0) throw UsageError(path + " sets none of the program's texts: not a language file");
  std::printf("entries: %d\nmissing:%s\n", set, missing.empty() ? " none" : missing.c_str());
  std::printf("191: %s\n", CodePageToUtf8(Lang(191), codePage).c_str());
  return 0;
}

int runLang(Args& args) {
  const std::string codePage = args.option("codepage", kDefaultCodePage);
  const auto pos = args.positionals(2, 3);
  const std::string& action = pos[0];
  if (action == "write") return langWrite(args, pos);
  if (action == "list" || action == "rewrite") {
    if (pos.size() != 2) throw UsageError("lang " + action + " DIR");
    requireFolder(pos[1], "program folder");
    ProgramFolder = folderArg(pos[1]);
    if (action == "rewrite") {
      std::printf("rewritten: %d\n", RewriteLanguageFiles("English"));
      return 0;
    }
    for (const std::string& name : ListLanguages()) std::printf("%s\n", name.c_str());
    return 0;
  }
  if (action == "check" && pos.size() == 2) return langCheck(pos[1], codePage);
  throw UsageError("unknown action \"" + action + "\" (write, list, rewrite, check)");
}

// The settings a program folder gives, in the file's own layout, as UTF-8.
int runSettings(Args& args) {
  const auto pos = args.positionals(1, 1);
  requireFolder(pos[0], "program folder");
  const std::string folder = folderArg(pos[0]);
  TIniFile ini;
  ini.LoadFromFile(folder + kSettingsFileName);
  TSettings s;
  ReadSettings(ini, folder, s);
  if (const std::string problem = SettingsFileProblem(ini); !problem.empty()) {
    throw WorkError(folder + kSettingsFileName + ": " + problem);
  }
  // Passwords are not shown: a set one reads as stars.
  for (std::string* pass : {&s.Ftp.Pass, &s.Ftp.ServicePass}) {
    if (!pass->empty()) *pass = "********";
  }
  WriteSettings(s, ini);
  std::fputs(ini.ToText().c_str(), stdout);
  return 0;
}

const CommandRegistrar kLang(
    "lang",
    "lang write DIR [NAME]\n"
    "lang list DIR\n"
    "lang rewrite DIR\n"
    "lang check FILE [--codepage CP]",
    "Language files of a program folder DIR (DIR/Languages/NAME.txt):\n"
    "  write    writes the built-in English texts, or NAME completed with them;\n"
    "  list     the languages there;  rewrite: every file completed and rewritten;\n"
    "  check    how many texts a file sets and which it leaves to the defaults.\n"
    "\n"
    "example:\n"
    "  veltra-cli lang check build/bin/Languages/Russian.txt\n",
    runLang);
const CommandRegistrar kSettings(
    "settings", "settings DIR",
    "The settings of the program folder DIR as the program reads them (every key, with\n"
    "the defaults filled in), in the layout of the settings file, as UTF-8. A password\n"
    "that is set reads ********.\n"
    "\n"
    "example:\n"
    "  veltra-cli settings ~/.local/share/veltra\n",
    runSettings);

}  // namespace
}  // namespace veltra::cli
