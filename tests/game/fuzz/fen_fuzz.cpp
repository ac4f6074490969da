// libFuzzer target: FEN values, as the FEN tag of a PDN game and through the
// strict reader, for every variant. The first byte also wraps the rest in
// that many levels of [FEN "..."] (times 40), so deep nesting is reached.
#include <string>

#include "game/pdn_reader.h"
#include "rules/position_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string fen(reinterpret_cast<const char*>(data), size);
  std::string nested;
  const int levels = size > 0 ? data[0] * 40 : 0;
  for (int level = 0; level < levels; ++level) nested += "[FEN \"";
  if (size > 0) nested += fen.substr(1);
  for (int level = 0; level < levels; ++level) nested += "\"]";
  for (int t = 1; t <= veltra::kVariantCount; ++t) {
    const auto variant = static_cast<veltra::TypeOfGame>(t);
    veltra::TGame game;
    veltra::ReadPdnGame({"[FEN \"" + fen + "\"]"}, "1. 32-28 c3-d4 *", game, variant);
    veltra::TBrd b{};
    veltra::TDColor side;
    std::string error;
    veltra::ReadFenStrict(variant, fen, b, side, &error);
    veltra::ReadFenStrict(variant, nested, b, side, &error);
    veltra::FenToPosition(variant, fen, b, side);
  }
  return 0;
}
