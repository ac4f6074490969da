// libFuzzer target: any bytes as a .cbk book. A file is either refused with
// a message naming it, or opened as records in order that every lookup,
// search and edit handles.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/book/book.h"
#include "engine/book/fuzz/fuzz_book_common.h"
#include "rules/movegen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace veltra;
  const std::string path = fuzz::bookFolder() + "f.cbk";
  fuzz::writeFile(path, data, size);
  std::remove((fuzz::bookFolder() + "f.cbn").c_str());
  if (!BookIni(path)) {
    if (BookMessage.rfind(path + ": ", 0) != 0) std::abort();
    return 0;
  }
  std::vector<TOpen> records;
  if (!ReadBookFile(path, records)) std::abort();
  if (static_cast<int32_t>(records.size()) != BookRecordCount()) std::abort();
  for (size_t i = 1; i < records.size(); ++i) {
    if (PositionBefore(records[i].position, records[i - 1].position)) std::abort();
  }
  for (const TOpen& r : records) {
    const int32_t n = FindBookRecord(r.position);
    TOpen found;
    if (n < 1 || !ReadBookRecord(n, found) || found.position != r.position) std::abort();
  }
  for (TypeOfGame t : {kRussian, kInternational, kCanadian}) {
    TOpenMoves moves;
    BookLookup(t, moves, StartBoard(t), white);
    BookLookup(t, moves, StartBoard(t), black);
    if (moves.Op_moves > kMaxBookEntries) std::abort();
  }
  // An edit inserts a record in order and the book still opens.
  if (SetBookEval(BookKey(StartBoard(kRussian), white, kRussian), 40)) {
    if (!BookIni(path)) std::abort();
  }
  BookClose();
  return 0;
}
