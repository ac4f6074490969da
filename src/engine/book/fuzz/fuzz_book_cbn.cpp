// libFuzzer target: any bytes as the .cbn comment file of a small book whose
// records name comment lines 0, 1, 2, 65535. Reading stays within its bounds
// and a lookup shows a line or "CBN file not exists!".
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/book/book.h"
#include "engine/book/fuzz/fuzz_book_common.h"
#include "rules/movegen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace veltra;
  const std::string book = fuzz::bookFolder() + "c.cbk";
  static const bool written = [&book] {
    // The start position and the positions after each first move.
    std::vector<TOpen> records;
    const TBoard start = StartBoard(kRussian);
    TOpen r;
    r.position = BookKey(start, white, kRussian);
    r.comm = 65535;
    records.push_back(r);
    TMoveList list;
    int count = 0;
    GenerateMoves(start, white, list, kRussian, count);
    for (int i = 0; i < count; ++i) {
      TBoard after = start;
      MakeMove(list[i], after, kRussian);
      r.position = BookKey(after, black, kRussian);
      r.comm = static_cast<uint16_t>(i % 3);
      records.push_back(r);
    }
    SortAndMergeBook(records);
    return WriteBookFile(book, records.data(), records.size());
  }();
  if (!written) std::abort();
  fuzz::writeFile(fuzz::bookFolder() + "c.cbn", data, size);
  if (!BookIni(book)) std::abort();
  if (BookComments.empty() || BookComments.size() > kMaxBookComments) std::abort();
  for (const std::string& line : BookComments) {
    if (line.size() > kMaxBookCommentBytes) std::abort();
  }
  TOpenMoves moves;
  BookLookup(kRussian, moves, StartBoard(kRussian), white);
  if (BookComments.size() <= 65535 && moves.openposcomm != kTextCbnMissing) std::abort();
  BookClose();
  return 0;
}
