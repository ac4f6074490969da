// Engine parameter files (".eng") and the per-variant engine settings.
//
// An engine parameter file is plain 8-bit text, one record per line:
//   line 1        the engine name (empty: the file's base name is used)
//   other lines   everything from the first ";" on is a comment; blanks
//                 around the rest are dropped, empty lines are skipped
//     ".a b c d"      a parameter line: the n-th one (from 0) gives parameter
//                     n for stages 0..3 (decimal, -32768..32767); lines after
//                     the 64th are ignored, parameters not given are 0
//     "W B E v0 v1 v2 v3"
//                     a pattern: three hexadecimal 64-bit sets (men of W, men
//                     of B, empty squares) and four decimal stage values
// Tokens are separated by blanks. Written files use CR LF line ends, the
// sets as 16 upper-case hex digits, and name each parameter in a comment.
//
// The reader takes the file as hostile: a file larger than kMaxEngineFileBytes,
// a line longer than kMaxEngineLineBytes, more than kMaxEnginePatterns
// patterns, a number that does not parse or is out of range, or a line with
// too few or too many tokens ends the read with a message naming the file and
// line, and the parameter set passed in is left as it was. So does a file
// without any parameter line (an empty file, or one that is no engine file),
// and one whose man value is not above 0 in every stage (no evaluation can
// be made with it). A file with fewer than 64 parameter lines is read, and
// `warning` (when given) names the parameters that are left at 0.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "engine/eval/eval.h"

namespace veltra {

constexpr size_t kMaxEngineFileBytes = 16u << 20;
constexpr size_t kMaxEngineLineBytes = 4096;
constexpr size_t kMaxEnginePatterns = 100000;

// Filter of the file dialogs for engine files.
inline constexpr const char* kEngineFileFilter = "Veltra Moranthe Engine Parameters|*.ENG";

enum class EngineReadStatus {
  Read,     // the file was read and compiled into the record
  Missing,  // no such file: the record is untouched
  Bad,      // unreadable or malformed: the record is untouched, see error
};

// Reads an engine file into ef (and compiles it). On Missing and Bad the
// record keeps its previous content; on Bad *error names the file and line.
EngineReadStatus ReadEngine(const std::string& path, TEvalFuncNew& ef, std::string* error = nullptr,
                            std::string* warning = nullptr);

// Parses engine file text; `fileName` names the file in messages and gives
// the default name. False (with *error) leaves ef untouched.
bool ParseEngineText(std::string_view text, const std::string& fileName, TEvalFuncNew& ef, std::string* error,
                     std::string* warning = nullptr);

// The file text of a parameter set.
std::string EngineText(const TEvalFuncNew& ef);

// Writes the parameter set through a temporary file and a rename, so the old
// file stays whole when writing fails. False (with *error) on failure.
bool WriteEngine(const std::string& path, const TEvalFuncNew& ef, std::string* error = nullptr);

// Engine settings of one variant.
struct TEngineParams {
  bool UseBook = false;     // the engine plays from the opening book
  std::string EngineName;   // file name of the engine file in EvalFunc/<variant>/
  std::string Book;         // path of the opening book
  uint8_t Engine = 1;       // 0: mailbox engine "Veltra 2.11", 1: bitboard engine "Veltra 3.0",
                            // 2: an external engine through the Hub protocol (the windows only)
  std::string HubCommand;   // the external engine's command line
  TEvalFuncNew EvalFunc;    // the parameter set loaded from the engine file
};

// Per-variant engine settings, indexed by TypeOfGame 1..12 (entry 0 unused).
extern std::array<TEngineParams, kVariantCount + 1> VariantEngines;

// "EvalFunc/<variant name>/" below the program folder (which ends in "/").
std::string EngineFolder(const std::string& programFolder, TypeOfGame t);
// The engine file of a variant: `engineName` in the variant's folder when
// that file exists, else the default "<variant name>.eng"; `engineName` is
// set to the name used.
std::string EnginePath(const std::string& programFolder, TypeOfGame t, std::string& engineName);

// File helpers shared by the engine's file formats.
// Reads a whole file of at most maxBytes. Fails with a message when it cannot
// be opened or is larger; *missing tells whether it does not exist.
bool ReadWholeFile(const std::string& path, size_t maxBytes, std::string& out, std::string* error,
                   bool* missing = nullptr);
// Writes the bytes to a temporary file in the same folder, flushes it to disk
// and renames it over `path`. False (the old file untouched) on failure.
bool WriteFileReplacing(const std::string& path, std::string_view bytes, std::string* error);

// The same, written in pieces: the file appears under its name only when
// commit succeeds; otherwise (or when dropped) the temporary file is removed.
class TReplacingFile {
 public:
  explicit TReplacingFile(std::string path);
  ~TReplacingFile();
  TReplacingFile(const TReplacingFile&) = delete;
  TReplacingFile& operator=(const TReplacingFile&) = delete;

  bool write(std::string_view bytes);
  bool commit(std::string* error);

 private:
  std::string path_, temp_, error_;
  int fd_ = -1;
};

}  // namespace veltra
