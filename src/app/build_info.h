// The program's version and the build it comes from: what `--version`
// prints, what the window title, the About box and the log show.
#pragma once

#include <string>

namespace veltra {

// The version of this release ("0.1.0"); the build sets it from the one
// version of the project.
std::string ProgramVersion();

// The build: compiler, word size and whether this processor extracts bits
// quickly, e.g. "GCC 12.2.0, 64-bit, fast bit extraction on".
std::string BuildDescription();

// The word size of the build, "64-bit" or "32-bit".
std::string BuildWordSize();

// The application title ("Veltra Moranthe 0.1") and the main window's
// caption ("Veltra Moranthe 0.1.0 (64-bit)").
std::string ApplicationTitle();
std::string MainWindowCaption();

// The version with the build in one line, as the log writes it at start:
// "Veltra Moranthe 0.1.0 (GCC 12.2.0, 64-bit, fast bit extraction on)".
std::string VersionLine();

// What `PROGRAM --version` prints: "PROGRAM 0.1.0" and "build: ..." lines.
std::string VersionText(const std::string& program);

}  // namespace veltra
