// Opening book.
//
// A book is a file of positions with game statistics, an evaluation and a
// mark, sorted by the packed position so that a position is found by binary
// search. Every position is stored with the side to move as White: a
// position with Black to move is turned and its colours swapped first. The
// engine takes its move from the book while a game is young; the main window
// lists the book moves of the current position (`BookLookup`), ordered by
// class, evaluation, mark and statistics. A second text file beside the book
// (`.cbn`) holds comment lines that records refer to by number.
//
// The open book is process-wide state (`BookOpen`, the file, `BookComments`),
// as the engine and the main window share it. Opening, editing and lookups
// take a lock, so a lookup on an engine thread never meets a half-changed
// state.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "rules/board.h"

namespace veltra {

// One record of the .cbk file, 36 bytes, integers little-endian:
//   0  position  24  TPackedBoardNew, side to move as White
//   24 wh        u16 games won by the side to move of the stored position
//   26 dr        u16 drawn games
//   28 bl        u16 games won by the other side
//   30 eval      i16 evaluation for the side to move; -32000 = none
//   32 sign      u8  mark: 0 none, 1 "!!", 2 "!", 3 "!?", 5 "?!", 6 "?", 7 "??"
//                    (4, no mark, is written by hand editing)
//   33 pad       u8  no meaning; ignored on reading, written as 0
//   34 comm      u16 comment line in the .cbn file; 0 = none
// The file is an array of records without header, sorted ascending by
// `position` compared as 24 unsigned bytes; record numbers start at 1.
struct TOpen {
  TPackedBoardNew position{};
  uint16_t wh = 0;
  uint16_t dr = 0;
  uint16_t bl = 0;
  int16_t eval = 0;
  uint8_t sign = 0;
  uint8_t pad = 0;
  uint16_t comm = 0;
};
static_assert(sizeof(TOpen) == 36);

constexpr int kOpenBytes = 36;
// The counters never exceed this.
constexpr uint16_t kBookCounterCap = 65500;
// Evaluation not known.
constexpr int16_t kBookNoEval = -32000;
// Entries of TOpenMoves (1..128; entry 0 is scratch).
constexpr int kMaxBookEntries = 128;

void SerializeOpen(const TOpen& r, std::array<uint8_t, kOpenBytes>& out);
TOpen DeserializeOpen(const std::array<uint8_t, kOpenBytes>& in);
// Position order of the file: the 24 bytes compared unsigned.
inline bool PositionBefore(const TPackedBoardNew& a, const TPackedBoardNew& b) { return a < b; }

// Entry classes (`col`).
enum : uint8_t { kBookNotIn = 0, kBookBad = 1, kBookMove = 2, kBookGood = 3 };

// One book move of a position.
struct TOpenMoveEntry {
  uint8_t num = 0;     // index (0-based) in the legal move list, duplicates removed
  uint16_t wh = 0;     // games the moving side lost after this move
  uint16_t bl = 0;     // games the moving side won after this move
  uint16_t dr = 0;     // drawn games
  uint8_t sign = 0;    // mark of the position after the move (4 = none)
  std::string move;    // move text with mark symbol and evaluation sign
  std::string stat;    // "+won-lost=drawn" when the position has games
  int16_t eval = 0;    // evaluation for the moving side
  uint8_t freq = 0;    // share in percent of all games of the position's moves
  uint8_t qual = 0;    // score percentage of the moving side, 50 without games
  uint8_t col = 0;     // class: 3 good, 2 book move, 1 bad, 0 not in the book
  uint8_t eb = 1;
};

// The book moves of one position.
struct TOpenMoves {
  uint8_t Op_moves = 0;
  std::array<TOpenMoveEntry, kMaxBookEntries + 1> openmoves{};
  std::string openposcomm;  // comment of the position itself
};

// Comment lines read from a .cbn file (records name them by a 16-bit
// number), and the bytes kept of each.
constexpr size_t kMaxBookComments = 65536;
constexpr size_t kMaxBookCommentBytes = 4096;

// Mark symbols by `sign`: 0 "#", 1 "!!", 2 "!", 3 "!?", 4 none, 5 "?!", 6 "?", 7 "??".
extern const std::array<const char*, 8> BookMarkSymbols;

// Texts.
inline constexpr const char* kTextNoBook = "<NO BOOK>";
inline constexpr const char* kTextCbnMissing = "CBN file not exists!";

// Global book settings (section Main); the settings layer sets them.
struct TBookSettings {
  int BookLevel = 2;         // 0 "Best", 1 "Good", 2 "Normal"
  int BookMaxMoves = 15;     // the book is used up to this move number
  int BookMinDraughts = 12;  // and while at least this many pieces remain
};
extern TBookSettings BookSettings;

// State of the open book.
extern std::atomic<bool> BookOpen;  // read by engine threads without the lock
extern std::vector<std::string> BookComments;
// What the last BookIni noticed about the file (empty when all was well).
extern std::string BookMessage;

// Closes the open book, empties BookComments to one empty line, and opens
// `path` when it exists as a file of 36-byte records that are book records
// (packed squares, counters, marks and order as a book has them; anything
// else is refused and BookMessage says what is wrong); a file with a torn
// last record opens with its whole records and says so in BookMessage. The
// .cbn file beside it, when present, replaces BookComments (at most 65,536
// lines of at most 4 KiB are read). A file whose
// name differs only in case is taken when the exact name is missing.
// Returns BookOpen.
bool BookIni(const std::string& path);
void BookClose();
// Path and record count of the open book (empty / 0 when none).
std::string BookPath();
int32_t BookRecordCount();

// Record number (1-based) of the position in the open book, or 0.
int32_t FindBookRecord(const TPackedBoardNew& position);
// Record n of the open book; false when n is outside the file.
bool ReadBookRecord(int32_t n, TOpen& out);

// The position packed as the book stores it (turned when Black is to move).
TPackedBoardNew BookKey(const TBoard& board, TDColor side, TypeOfGame t);

// Fills `out` with the legal moves of the position and their book data,
// ordered by BookMoveBefore. More than 128 moves: the first 128 are listed.
void BookLookup(TypeOfGame t, TOpenMoves& out, const TBoard& board, TDColor side);
// True when entry a goes before entry b in the list of book moves.
bool BookMoveBefore(const TOpenMoveEntry& a, const TOpenMoveEntry& b);

// Number of leading entries the engine chooses among at `level`.
int BookCandidates(const TOpenMoves& moves, int level);
// Entry (1-based) the engine plays at `level`, chosen uniformly among the
// candidates; 0 when the engine searches instead.
int ChooseBookMove(const TOpenMoves& moves, int level, std::mt19937& random);
// True when play mode takes the engine move from the book: the variant uses
// its book, the book is open, not analysing, at least BookMinDraughts pieces,
// and BookMaxMoves >= moveNumber div 2.
bool BookApplies(bool useBook, bool analysisMode, const TBoard& board, int moveNumber);

// Hand editing of the position reached by a book move: values of the
// evaluation menu items, for the moving side's convention of BookLookup.
enum : int16_t {
  kBookEvalPlus = -200,      // "+"
  kBookEvalMinus = 200,      // " -"
  kBookEvalSlightMinus = 40, // "<"
  kBookEvalSlightPlus = -40, // ">"
  kBookEvalEqual = 0,        // "="
};
// Set the field of the position, inserting the position at its sorted place
// (all other fields 0) when the book lacks it. The open book's file is
// changed; an insertion rewrites it through a new file and a rename. False
// (with `error`) when no book is open or the file could not be written.
bool SetBookEval(const TPackedBoardNew& position, int16_t value, std::string* error = nullptr);
bool SetBookSign(const TPackedBoardNew& position, uint8_t mark, std::string* error = nullptr);

// File helpers of the builder.

// Reads every whole record of a book file. False when it cannot be read;
// `tornBytes` receives the size of a torn last record.
bool ReadBookFile(const std::string& path, std::vector<TOpen>& out, int64_t* tornBytes = nullptr,
                  std::string* error = nullptr);
// Writes the records as the book file: a new file beside it, flushed, then
// renamed over the old one; the old file stays when anything fails.
bool WriteBookFile(const std::string& path, const TOpen* records, size_t count, std::string* error = nullptr);
// Test hook: called after every piece a book writer puts into its new file,
// with the bytes written so far (a test ends the process there).
extern std::function<void(int64_t)> BookWriteHook;
// Sorts by position and merges equal neighbours into the first of each
// group: counters summed and capped at 65,500, the larger sign and comm, the
// first known evaluation. Returns the number of merged records.
size_t SortAndMergeBook(std::vector<TOpen>& records, const std::function<void(int stage)>& stage = nullptr);

}  // namespace veltra
