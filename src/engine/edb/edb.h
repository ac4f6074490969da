// Endgame databases: slices, numbers, the position index, files and probing.
//
// A database covers one material class (men and kings of each side) and one
// pair of men sums, and gives for each of its positions (side W to move, no
// capture pending for W) either win/draw/loss (WDL files) or the distance to
// the end of the game (MTW files). The men of one side are located by their
// entry in the slice table: the rank of the set among all sets with the same
// number of men and the same sum of rows. Kings are ranked in the
// combinatorial number system over the squares the men leave free.
//
// Files are loaded whole on first use, within the memory budget `EDBMemory`,
// and stay until the budget forces all of them out. Probes from several
// search threads share the loaded files: a file is loaded into its slot once
// (under a lock, the "loaded?" test repeated inside it), and its data is held
// by reference count, so unloading never frees data that another thread is
// still decoding. Damaged files and blocks make the probe miss; each damaged
// file is logged once.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/board/bitboard.h"
#include "engine/edb/edb_codec.h"

namespace veltra {

// ---- Settings and log -------------------------------------------------------

// The settings the probe reads; the settings layer fills them.
struct TEdbSettings {
  std::string EDPath;         // database folder; empty: ED/ below ProgramFolder
  std::string ProgramFolder;  // the program folder, ending in "/"
  int EDBMemory = 600;        // memory budget in megabytes
};
extern TEdbSettings EdbSettings;

// Receives one log line per event (the program's log writer); may be empty.
using TEdbLogFn = std::function<void(const std::string&)>;
void SetEdbLog(TEdbLogFn fn);
void EdbLog(const std::string& text);

// ---- Slices -----------------------------------------------------------------

// One possible set of men of one side, seen in that side's own orientation.
struct TMenSlice {
  uint64_t Men = 0;       // the set of men (0: free entry)
  uint8_t MenCount = 0;   // number of men
  uint8_t Sum = 0;        // sum of (row + 1) over the men
  int32_t Rank = 0;       // position among the sets with the same MenCount and Sum
  int32_t GroupSize = 0;  // number of sets with that MenCount and Sum
};

constexpr int kSliceTableSize = 3366000;
// Key of entry 0, the empty set; no real set uses it.
constexpr uint64_t kEmptyMenKey = 0x0FFFFFFFFFFFFFFFull;

// The slice table of the board last built (open addressing, entry 0 = empty set).
extern std::vector<TMenSlice> SliceTable;

// Fills the hashing keys of the slice and slot tables; at start-up.
void InitEdbKeys();
// Builds the slice table for the variant's board and clears every slot.
void BuildSliceTable(TypeOfGame t);
// Entry of a men set: 0 for the empty set, -1 when the set is not a men set
// of the board (or no table is built).
int32_t SliceIndex(uint64_t men);
// Raised by every build of the slice table (for caches of its entries).
uint32_t SliceTableGeneration();
// Number of men sets with n men and the given sum (0 when none).
int32_t SliceGroupSize(int n, int sum);

// Board facts of the databases: men squares per side M, squares per row W,
// the most pieces a side may have (0: no databases for the variant).
int EdbMenSquares(TypeOfGame t);
int EdbRowSquares(TypeOfGame t);
int EdbSideLimit(TypeOfGame t);
// Smallest and largest sum of n men.
int EdbMinSum(int n, TypeOfGame t);
int EdbMaxSum(int n, TypeOfGame t);

// ---- Classes, numbers and the position index --------------------------------

// A database: the counts of men and kings and the men sums of both sides.
struct TEdbClass {
  int Wm = 0, Bm = 0, Wk = 0, Bk = 0, sW = 0, sB = 0;
  int Total() const { return Wm + Bm + Wk + Bk; }
  // The same material and sums with the colours exchanged.
  TEdbClass Mirror() const { return {Bm, Wm, Bk, Wk, sB, sW}; }
  friend bool operator==(const TEdbClass&, const TEdbClass&) = default;
};

int32_t DatabaseNumber(const TEdbClass& c);
// Number of positions N of the class (0 when the class is empty or too big).
uint64_t EdbPositionCount(const TEdbClass& c, TypeOfGame t);

// A position located in its database.
struct TEdbKey {
  TEdbClass cls;
  int32_t wSlice = 0, bSlice = 0;  // slice entries of W's men and B's (turned) men
  int32_t number = 0;
};

// Locates a position (W to move). False when a side has no database for the
// board or the men are not a men set of the board (e.g. a man on its last row).
bool EdbLocate(const TBitBoard64& pos, TypeOfGame t, TEdbKey& key);
// Index of the position within its database (64-bit).
uint64_t EdbPositionIndex(const TBitBoard64& pos, const TEdbKey& key, TypeOfGame t);

// ---- Files ------------------------------------------------------------------

enum TEdbKind : uint8_t { kEdbWdl = 0, kEdbMtw = 1 };

// Folder of the databases: EDPath with a trailing "/", or ProgramFolder + "ED/".
std::string EdbRootFolder();
// Path of a database file (no extension): root, variant name, "WDL/" or
// "MTW/", the optional subfolder (with its "/"), then the name.
std::string EdbFileName(const TEdbClass& c, TypeOfGame t, TEdbKind kind, const std::string& sub = std::string());
std::string EdbFileName(const std::string& root, const TEdbClass& c, TypeOfGame t, TEdbKind kind,
                        const std::string& sub = std::string());

uint64_t NextEdbSerial();

// The loaded contents of a database file.
struct TEdbData {
  std::vector<int32_t> i;  // block index: byte offset of each block in c
  std::vector<uint8_t> c;  // data
  uint8_t ranged = 0;      // kind: 0 WDL, 1 MTW
  uint64_t positions = 0;  // positions of the database
  std::string path;
  uint64_t serial = NextEdbSerial();  // tells decoded blocks of different files apart
};

// A slot of the table of database files.
struct EDBFileRec {
  std::atomic<int32_t> fMask{0};            // database number held (0 = free)
  std::atomic<int32_t> size{0};             // N1 + N2 of the loaded file
  std::atomic<uint64_t> time{0};            // use count, up to 255
  std::atomic<uint8_t> ranged{0};           // kind of the loaded file
  std::array<std::atomic<uint8_t>, 2> notexists{};  // file missing or unusable, per kind
  std::atomic<uint8_t> opened{0};
  std::atomic<uint8_t> current{0};
  std::atomic<uint8_t> ask{0};
  std::atomic<uint8_t> damagedLogged{0};    // a damaged block has been logged
  std::shared_ptr<const TEdbData> data;     // the loaded file (read and replaced under a lock)
};

constexpr int kEdbSlots = 200000;
extern std::array<EDBFileRec, kEdbSlots>& EdbFiles;

// Counters (statistics; not exact under concurrency).
extern std::atomic<int64_t> EdbLoadedFiles;
extern std::atomic<int64_t> EdbBytesInUse;
extern std::atomic<int64_t> EdbHitCounter;
extern std::atomic<int32_t> EdbMaxPieces;

// First slot scanned for a database number.
uint32_t EdbSlotHash(int32_t number);
// Slot of a database number: its own slot, else the first free one on its
// scan; -1 when the table is full.
int EdbFileSlot(int32_t number);

// Frees every loaded file and clears every slot and the counters.
void ResetEdb();
// Frees every loaded file; slots keep their numbers.
void UnloadAllEdb();

// Loads a file into a slot. False when missing or damaged (the slot's
// notexists flag for the kind is then set; damage is logged).
bool LoadEdbFile(const std::string& path, int32_t number, int slot, TEdbKind kind, uint64_t positions);
// The usable loaded file of the slot for a probe, or null.
std::shared_ptr<const TEdbData> EnsureEdbFile(int slot, TEdbKind wanted, const TEdbKey& key, int ply, TypeOfGame t);
// Stored code of a position: WDL 0 draw, 1 loss, 2 win; MTW the byte.
// -1 when the index is outside the file or the block is damaged.
int ReadEdbValue(const TEdbData& data, uint64_t index);

// Probe for the search: position with W to move. On a hit sets `value`
// (-2000 for W without pieces, 0 draw, +-1500 WDL, +-(2001 - n) MTW).
bool ProbeEDB(const TBitBoard64& pos, TypeOfGame t, int ply, int& value, const int32_t excluded[2] = nullptr);

}  // namespace veltra
