// The program folder: where the settings, the log and the data folders live.
//
// `ProgramFolder` always ends in "/"; every relative path of the program
// (Languages/, EvalFunc/, Books/, Learn/, Pics/, Bases, Ballots/, Docs/) is
// formed by appending to it. It is, in this order of precedence:
//   1. the folder given by "--home DIR" on the command line;
//   2. the folder in the environment variable VELTRA_HOME;
//   3. the folder of the executable, when it is writable and the shipped
//      data lies beside it (a build, or a copy of the program in a folder);
//   4. $XDG_DATA_HOME/veltra (default ~/.local/share/veltra).
// A folder chosen by 1, 2 or 4 is created when missing and seeded once with
// the shipped data; files already there are never overwritten. The shipped
// data lies beside the executable, or, for an installed program, in
// share/veltra under the installation prefix (<prefix>/bin/veltra).
#pragma once

#include <string>
#include <vector>

namespace veltra {

extern std::string ProgramFolder;

// The data folders that come with the program.
extern const std::vector<std::string> kShippedFolders;

struct TProgramFolderInputs {
  std::string HomeOption;   // value of --home, or empty
  std::string EnvHome;      // VELTRA_HOME, or empty
  std::string ExeFolder;    // folder of the executable
  std::string XdgDataHome;  // XDG_DATA_HOME, or empty
  std::string UserHome;     // HOME, or empty
  std::string ShippedData;  // folder of the shipped data; empty: the executable's folder
};

struct TProgramFolderChoice {
  std::string Folder;  // ends in "/"
  bool Seed = false;   // to be filled from the shipped data
};

// Decides the folder; `writable` tells whether a folder may be written to.
TProgramFolderChoice ChooseProgramFolder(const TProgramFolderInputs& in, bool (*writable)(const std::string&));

// Creates the folder and copies the shipped data folders from `shipped` into
// it, leaving existing files alone. False when the folder cannot be created.
bool SeedProgramFolder(const std::string& folder, const std::string& shipped);

// The folder of the running executable, ending in "/".
std::string ExecutableFolder();

// Where the data that comes with the program lies for an executable in
// `exeFolder`: that folder when it holds the data folders, else
// `exeFolder`/../share/veltra/ when that holds them, else `exeFolder`.
std::string ShippedDataFolder(const std::string& exeFolder);

// "--home DIR" or "--home=DIR" among the arguments; empty when absent.
std::string HomeOptionFromArgs(const std::vector<std::string>& args);

// Sets ProgramFolder from the arguments, the environment and the
// executable's place, creating and seeding the folder when needed.
const std::string& InitProgramFolder(const std::vector<std::string>& args);

// True when the folder exists and the program may create files in it.
bool FolderIsWritable(const std::string& folder);

}  // namespace veltra
