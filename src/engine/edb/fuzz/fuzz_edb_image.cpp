// Fuzz target: a whole database file image, parsed as the loader does and
// then every block decoded, both as a WDL and as an MTW file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/edb/edb_codec.h"

namespace {

void decodeAll(const std::vector<int32_t>& index, const std::vector<uint8_t>& data, uint64_t positions, int ranged) {
  std::vector<uint8_t> values(veltra::kWdlBlockPositions);
  for (size_t k = 0; k < index.size(); ++k) {
    const size_t begin = static_cast<size_t>(index[k]);
    const size_t end = k + 1 < index.size() ? static_cast<size_t>(index[k + 1]) : data.size();
    const int n = veltra::EdbBlockPositions(positions, ranged, k);
    if (ranged) {
      veltra::InflateBytes(data.data() + begin, end - begin, values.data(), static_cast<size_t>(n));
    } else {
      veltra::DecodeWdlBlock(data.data() + begin, end - begin, n, values.data());
      veltra::DecodeWdlValue(data.data() + begin, end - begin, n, n - 1);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size < 2) return 0;
  // The first two bytes choose how many positions the database is said to
  // have beyond the full blocks the header asks for.
  const uint16_t spare = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
  bytes += 2;
  size -= 2;
  uint64_t n1 = 0;
  for (int k = 7; k >= 0 && size >= 8; --k) n1 = (n1 << 8) | bytes[k];
  const uint64_t blocks = n1 / 4;
  for (int ranged = 0; ranged <= 1; ++ranged) {
    const uint64_t per = ranged ? veltra::kMtwBlockPositions : veltra::kWdlBlockPositions;
    if (blocks == 0 || blocks > (uint64_t{1} << 40)) continue;
    const uint64_t positions = (blocks - 1) * per + 1 + spare % per;
    std::vector<int32_t> index;
    std::vector<uint8_t> data;
    std::string error;
    if (veltra::ParseEdbImage(bytes, size, positions, ranged, index, data, error)) decodeAll(index, data, positions, ranged);
  }
  return 0;
}
