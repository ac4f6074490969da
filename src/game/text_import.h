// Import TXT: a loosely typed text file of games turned into a PDN file.
//
// Game lists typed by hand or copied from books and web pages hold title
// lines ("Ivanov - Petrov 1-0", "Иванов Петров Москва", with an opening
// such as "c3d4 f6g5" at the end) and lines of moves, with results written
// in many ways, Russian ones included. Each line is classified by how much
// of it looks like move text: a title line starts a new game and names its
// players, event, result and opening; a move line adds to the moves of the
// game. The output is PDN that the PDN import reads: Event, White, Black and
// Result tags, then the move lines, then the result.
//
// The text may be in the 8-bit code page of the settings, in UTF-8, or in
// UTF-16 with a byte-order mark; the PDN file is written in the code page for
// 8-bit input (every byte kept as it was) and in UTF-8 otherwise. A file
// with NUL bytes that is not UTF-16 is not text and is refused.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace veltra {

// Converts text line by line. Lines and output are sequences of Unicode
// code points.
class TTextToPdn {
 public:
  TTextToPdn();
  ~TTextToPdn();
  TTextToPdn(const TTextToPdn&) = delete;
  TTextToPdn& operator=(const TTextToPdn&) = delete;

  // Treats one input line (without its line break).
  void AddLine(std::u32string_view line);
  // Writes out the last game.
  void Finish();
  // PDN text produced so far (taken: the next call returns only what follows).
  std::u32string TakeOutput();
  // Games written so far.
  int64_t Games() const;
  // Those of them with a move ("c3-d4", "11x18", "g3:e5"): a text without
  // any holds no game, only words.
  int64_t GamesWithMoves() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

// The whole conversion of UTF-8 text (lines ended by LF, CR LF or CR), as
// UTF-8 PDN text.
std::string TextToPdn(std::string_view utf8);

// What converting a file did.
struct TTextImportResult {
  bool ok = false;
  bool cancelled = false;
  int64_t games = 0;
  std::string pdnPath;  // the file written (ok) or meant to be written
  std::string error;
  bool notGames = false;  // the file is not text, or holds no game (nothing written)
};

// Called now and then with the bytes read and the file size; returns false
// to cancel (no PDN file is then made).
using TTextImportProgressFn = std::function<bool(uint64_t bytesRead, uint64_t fileSize)>;

// "Import TXT": converts the text file F into the PDN file F + ".pdn"
// ("games.txt" gives "games.txt.pdn"), replacing a file of that name. 8-bit
// text is read in `codePage`. The file is written beside its final name and
// renamed when complete, so a failure or a cancel leaves no PDN file behind
// (an earlier one stays as it was).
TTextImportResult ConvertTextFileToPdn(const std::string& textPath, const std::string& codePage,
                                       const TTextImportProgressFn& progress = nullptr);

// The PDN file name of "Import TXT" for a text file.
inline std::string TextImportPdnPath(const std::string& textPath) { return textPath + ".pdn"; }

// UTF-8 text as code points: a byte that is not part of well-formed UTF-8
// becomes U+DC80..U+DCFF (its value kept), as `CodePointsToUtf8` writes it back.
std::u32string Utf8ToCodePoints(std::string_view utf8);
std::string CodePointsToUtf8(std::u32string_view text);

}  // namespace veltra
