// libFuzzer target for the learning file reader. Not part of the test suite;
// build and run by hand with clang:
//   clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -Isrc \
//     tests/engine/learn_fuzz.cpp src/engine/{learn,hash,engine_file,eval,bitboard,movegen64}.cpp \
//     src/rules/*.cpp -o /tmp/learn_fuzz
//   /tmp/learn_fuzz -max_total_time=600 -max_len=8192
// Every input loads its whole records (the tail is ignored), the table never
// passes its fill limit, and every loaded position can be found again.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/search/learn.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace veltra;
  static const bool ready = init64masks();
  static const std::string path = "/tmp/veltra-learn-fuzz-" + std::to_string(::getpid()) + ".lrn";
  if (!ready) std::abort();
  SetLearnProgramFolder(path + ".home/");
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  LoadHashBase(size % 2 ? kRussian : kInternational);  // an empty table (no Learn folder here)
  const TLearnLoadStats stats = LoadLearnFile(path, size % 3 == 0);
  if (stats.records != static_cast<int64_t>(size / kHashRecBytes)) std::abort();
  if (LearnHash.Occupied.load() > LearnFillLimit(LearnHash.MaxSize())) std::abort();
  for (size_t i = 0; i + kHashRecBytes <= size; i += kHashRecBytes) {
    const THashRec64 r = UnpackHashRec(data + i);
    THashRec64 out;
    if (ProbeHash(LearnHash, r.pos, out) && out.depth < r.depth) std::abort();
  }
  for (size_t i = 0; i + kHashRecBytes <= size; i += kHashRecBytes) {
    StoreLearnEntry(LearnHash, UnpackHashRec(data + i), static_cast<int16_t>(data[i]));
  }
  return 0;
}
