// The learning table and its files.
//
// `LearnHash` holds deep search results that outlive the program. It is kept
// per variant in learning files (".lrn", a plain sequence of 32-byte
// THashRec64 records, no header) below the program folder:
//   Learn/V.lrn            everything learned and imported for variant V
//   Learn/Export/V.lrn     the entries learned on this installation (used = 255)
//   Learn/Import/...       files from other users: every V*.lrn there and in the
//                          folders directly below is merged into Learn/V.lrn
// The table always uses linear probing. It doubles when more than half of
// its slots are counted (entries that disagree with the static score, or
// that came without one).
//
// The scans of probes and stores end at an empty slot, so the table must
// never fill up: a new entry is refused once three quarters of the slots are
// occupied (a store that meets that limit first tries to grow the table), and
// file loading stops adding entries at the same limit.
//
// The learning files are read and written by the thread that switches
// variants or closes the program, and by a search thread that makes the
// table grow; growth replaces the table while other threads keep reading the
// old one, which stays allocated until the next LoadHashBase.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/search/hash.h"
#include "rules/variants.h"

namespace veltra {

extern THash LearnHash;

// First size of the learning table, in slots.
constexpr int32_t kLearnStartSize = 32768;
// Largest size the learning table grows to.
constexpr int32_t kLearnMaxSize = 1 << 24;

// The receiver of the learning table's log lines (the program log); none
// by default.
using TLearnLog = std::function<void(std::string_view)>;
void SetLearnLog(TLearnLog log);
// The program folder (ending in "/") below which the Learn folders lie.
void SetLearnProgramFolder(std::string folder);
const std::string& LearnProgramFolder();

// Learn/V.lrn and Learn/Export/V.lrn of a variant.
std::string LearnOwnPath(TypeOfGame t);
std::string LearnExportPath(TypeOfGame t);

// Most slots a table of maxSize slots may have occupied.
int32_t LearnFillLimit(int32_t maxSize);

// What StoreLearnEntry did.
enum class LearnStoreResult {
  Present,  // the position was already there: nothing changed
  Stored,   // written, not counted
  Counted,  // written and counted in CurSize
  Full,     // refused: the table is at its fill limit
};

// Stores a search result into a learning table (no growth). `staticScore`
// -32000 means no static score comes with it.
LearnStoreResult StoreLearnEntry(THash& h, THashRec64 e, int16_t staticScore);

// Stores into LearnHash and lets it grow when needed.
void StoreLearn(const THashRec64& e, int16_t staticScore, TypeOfGame t);

// Counts of one file load.
struct TLearnLoadStats {
  int64_t records = 0, updated = 0, added = 0;
  bool opened = false;
};

// Loads a learning file into LearnHash, each record into the slot of its
// index when that slot is empty or holds a shallower result. `own` marks the
// records as loaded (used 0), otherwise as learned here (used 255).
TLearnLoadStats LoadLearnFile(const std::string& path, bool own);
// Writes the occupied slots of LearnHash (all), or only those with used != 0.
bool WriteLearnFile(const std::string& path, bool all);
// Start-up and variant change: sizes LearnHash for the variant's files,
// loads them and merges the imported ones into Learn/V.lrn (written first,
// then the imported files are removed). Frees the tables replaced before:
// no search may be running.
void LoadHashBase(TypeOfGame t);
// Saves the own entries and doubles the table.
void GrowLearnHash(TypeOfGame t);
// Saves the entries learned for `from` and loads the learning base of `to`.
void SwitchLearnVariant(TypeOfGame from, TypeOfGame to);

}  // namespace veltra
