// Fuzz target: one block given straight to the WDL decoder and to the MTW
// inflation, and the WDL encoder's output decoded back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/edb/edb_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size < 2) return 0;
  const int positions = 1 + ((bytes[0] | (bytes[1] << 8)) % veltra::kWdlBlockPositions);
  bytes += 2;
  size -= 2;
  std::vector<uint8_t> values(veltra::kWdlBlockPositions);
  veltra::DecodeWdlBlock(bytes, size, positions, values.data());
  veltra::DecodeWdlValue(bytes, size, positions, positions / 2);
  veltra::InflateBytes(bytes, size, values.data(), static_cast<size_t>(positions % veltra::kMtwBlockPositions + 1));

  // The bytes as codes: marks filled, encoded, decoded back unchanged.
  const int n = static_cast<int>(size < values.size() ? size : values.size());
  if (n == 0) return 0;
  std::vector<uint8_t> codes(bytes, bytes + n);
  for (uint8_t& c : codes) c &= 3;
  veltra::FillWdlMarks(codes.data(), n);
  std::vector<uint8_t> encoded, decoded(n);
  veltra::EncodeWdlBlock(codes.data(), n, encoded);
  if (!veltra::DecodeWdlBlock(encoded.data(), encoded.size(), n, decoded.data()) || decoded != codes) std::abort();
  return 0;
}
