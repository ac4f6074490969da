// libFuzzer target for the engine parameter file reader. Not part of the test
// suite; build and run by hand with clang:
//   clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -Isrc \
//     tests/engine/engine_file_fuzz.cpp src/engine/{eval,eval_breed,engine_file,bitboard,movegen64}.cpp \
//     src/rules/*.cpp -o /tmp/engine_file_fuzz
//   /tmp/engine_file_fuzz -max_total_time=600 -max_len=65536
// Every input is read or rejected with a message naming the file and line;
// a read set evaluates a few positions within the static score range.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/engine_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace veltra;
  static const bool ready = init64masks();
  if (!ready) std::abort();
  static TEvalFuncNew ef;
  std::string error;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!ParseEngineText(text, "fuzz.eng", ef, &error)) {
    if (error.rfind("fuzz.eng: ", 0) != 0) std::abort();
    return 0;
  }
  if (ef.Size != static_cast<int32_t>(ef.Patt.size()) || ef.Patt.size() > kMaxEnginePatterns) std::abort();
  const TBitBoard64 positions[] = {{0x7FFF, 0x7FFF0000000ull, 0}, {0x3, 0x40000000000ull, 0x1}, {0x1, 0, 0}};
  for (TypeOfGame t : {kRussian, kEnglish, kInternational, kSpantsiretti}) {
    for (const TBitBoard64& p : positions) {
      const int v = EvaluatePosition(p, 3, StageOf(p, ef), ef, t);
      if (p.b != 0 && (v < -kMaxStaticScore || v > kMaxStaticScore)) std::abort();
    }
  }
  // What was read writes back and reads again to the same set.
  TEvalFuncNew back;
  if (!ParseEngineText(EngineText(ef), "again.eng", back, &error) || back.Patt != ef.Patt || back.Param != ef.Param) {
    std::abort();
  }
  return 0;
}
