// Sorting the game list by header keys, and writing its order back into the
// index file ("Save to database").
//
// The keys are taken in priority order; X is greater than Y on the first key
// where the two differ. Names compare after lower-casing A to Z only, byte
// by byte; round as Round * 1000 + Subround; date as Day + Month * 1000 +
// Year * 1,000,000; result and length as numbers. The list is ordered by a
// quicksort on the middle entry, which is not stable: entries with equal
// keys keep no particular order. Every key is read once per entry before
// sorting (names are ranked once per table entry), so a comparison costs no
// file access.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "database/db_access.h"
#include "database/db_list.h"

namespace veltra {

// Sort key identifiers.
enum TSortKey : int {
  kSortTournament = 1,
  kSortRound = 2,
  kSortDate = 3,
  kSortWhite = 4,
  kSortBlack = 5,
  kSortSite = 6,
  kSortAnnotator = 7,
  kSortResult = 8,
  kSortLength = 9,
};
constexpr int kSortKeyCount = 9;
// Language texts naming the keys 1..9 in the sort dialog.
constexpr std::array<int, kSortKeyCount + 1> kSortKeyTexts = {0, 76, 77, 121, 57, 58, 78, 79, 80, 298};

inline constexpr const char* kTextSortOptionsError = "Sort options error!";

// The identifier whose text (one of `texts`, indexed 1..9) equals `text`, or 0.
int SortKeyFromText(const std::string& text, const std::array<std::string, kSortKeyCount + 1>& texts);

struct TSortResult {
  bool ok = true;
  bool keyError = false;  // a comparison reached a key that is not 1..9
  std::string error;      // a header could not be read
};

// Sorts entries 1..L of the list by the keys, in priority order.
TSortResult SortGameList(const TVeltraDB& db, TGameList& list, const std::vector<int>& keys);

// "Save to database": the index file takes the list's order (record k
// becomes the header of the list's entry k); the game blocks stay where they
// are. The list must hold every game once. The new index is written beside
// the old one and renamed over it. `newNumbers[old]` receives each game's
// new number (entry 0 unused). The list is reset to the identity.
bool SaveListOrder(TVeltraDB& db, TGameList& list, std::vector<int32_t>* newNumbers = nullptr);

}  // namespace veltra
