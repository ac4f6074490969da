// PDN files: cutting a file into games.
//
// A PDN file is read line by line, every line trimmed; a game is a block of
// tag lines followed by the lines of its move text, up to the next tag line
// or the end of the file, empty lines skipped, the move-text lines joined
// with a space after each. The reader streams: it holds one game at a time,
// and lines, tag blocks and move texts are capped, so memory stays bounded
// whatever the file holds. The file is read once, so a pipe is read as well.
// A file that is UTF-8 (starting with a byte-order mark, or whose first line
// with non-ASCII text and the megabyte after it are valid UTF-8) is converted
// to the 8-bit code page of the settings as it is read, except for single
// lines that are not UTF-8; an 8-bit file is taken as it is.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "game/pdn_reader.h"

namespace veltra {

// Caps of one game as read from a file.
constexpr size_t kMaxPdnLineBytes = 1 << 20;        // longer lines are cut
constexpr size_t kMaxPdnMoveTextBytes = 8u << 20;   // longer move texts are cut
constexpr size_t kMaxPdnTagLines = 1000;            // further tag lines are dropped
constexpr size_t kMaxPdnTagBytes = 1 << 20;         // and so are tags beyond this size

// One game block of a file.
struct TPdnGameText {
  std::vector<std::string> tagLines;
  std::string moveText;
  bool truncated = false;  // a line or the move text was cut at its cap
};

class TPdnFileReader {
 public:
  TPdnFileReader() = default;
  ~TPdnFileReader();
  TPdnFileReader(const TPdnFileReader&) = delete;
  TPdnFileReader& operator=(const TPdnFileReader&) = delete;

  // Opens the file; false with a message when it cannot be opened.
  // `codePage` is the 8-bit target; empty takes every file as it is.
  bool Open(const std::string& path, std::string* error, const std::string& codePage = GameSettings.CodePage);
  // The same on an open stream (a file or a pipe); the reader closes it.
  bool Open(std::FILE* file, const std::string& name, std::string* error,
            const std::string& codePage = GameSettings.CodePage);
  // The next game block; false at the end of the file.
  bool NextGame(TPdnGameText& out);

  // Size of a regular file, 0 for a pipe.
  uint64_t FileSize() const { return fileSize_; }
  // Bytes of the file consumed so far (for progress).
  uint64_t BytesRead() const { return bytesRead_; }
  bool Utf8() const { return encoding_ == Encoding::Utf8; }

 private:
  bool readRawLine(std::string& line, bool& cut);
  std::optional<std::string> nextLine();
  // Splits tags glued to other text off the current line; true when it did.
  bool splitLeadingTags();
  // Decided at the first line with non-ASCII text (or a byte-order mark).
  void decideEncoding(const std::string& line, bool bom);
  void convertLine(std::string& line);

  std::FILE* file_ = nullptr;
  std::vector<char> buf_;
  size_t bufPos_ = 0, bufLen_ = 0;
  uint64_t fileSize_ = 0, bytesRead_ = 0;
  enum class Encoding { Unknown, Utf8, EightBit };
  Encoding encoding_ = Encoding::Unknown;
  std::string codePage_;
  bool firstLine_ = true;
  void* iconv_ = nullptr;
  std::deque<std::string> queued_;       // logical lines split from one file line
  std::optional<std::string> current_;   // the line the loop stands on
  bool started_ = false;
  bool lineCut_ = false;
};

// Reads the next game of the file into `game` (`variant` for games without a
// GameType tag); false at the end of the file. A cut game gets the deletion
// mark as an unreadable one does.
bool ReadNextPdnGame(TPdnFileReader& file, TGame& game, TypeOfGame variant, TPdnReadResult* result = nullptr,
                     TPdnGameText* text = nullptr);

// True for a line the loop takes as a tag line: "[" ... "]".
bool IsPdnTagLine(const std::string& line);

// Splits a line that holds whole tags followed by other text, as some
// programs write ([FEN "..."] *), into its tags and the rest; a line that
// ends with "]" or holds no whole tag stays as it is.
std::vector<std::string> SplitGluedTags(const std::string& line);

// Splits a move-text line that ends with a result glued to the next game's
// first tag (... 0-1[Event "x"]) into the move text and the tag line.
std::vector<std::string> SplitTagAfterResult(const std::string& line);

// True when the bytes are valid UTF-8.
bool IsValidUtf8(const std::string& bytes);

}  // namespace veltra
