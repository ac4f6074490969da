// Block codecs and the file layout of the endgame databases.
#include "engine/edb/edb_codec.h"

#include <gtest/gtest.h>

#include <random>

namespace veltra {
namespace {

// The 2-bit symbols of an encoded block, lowest bits first.
std::vector<int> symbols(const std::vector<uint8_t>& bytes) {
  std::vector<int> out;
  for (uint8_t b : bytes) {
    for (int k = 0; k < 4; ++k) out.push_back((b >> (2 * k)) & 3);
  }
  return out;
}

std::vector<uint8_t> pack(const std::vector<int>& syms) {
  std::vector<uint8_t> out((syms.size() + 3) / 4, 0);
  for (size_t i = 0; i < syms.size(); ++i) out[i / 4] |= static_cast<uint8_t>(syms[i] << (2 * (i % 4)));
  return out;
}

TEST(WdlCodec, SevenLossesAreTheSymbols3021) {
  const std::vector<uint8_t> codes(7, 1);
  std::vector<uint8_t> out;
  EncodeWdlBlock(codes.data(), 7, out);
  EXPECT_EQ(symbols(out), (std::vector<int>{3, 0, 2, 1}));
  std::vector<uint8_t> decoded(7);
  ASSERT_TRUE(DecodeWdlBlock(out.data(), out.size(), 7, decoded.data()));
  EXPECT_EQ(decoded, codes);
}

TEST(WdlCodec, LongestRunAndOneMore) {
  struct Case {
    int n;
    std::vector<int> head;  // symbols expected at the start
    size_t symbolCount;     // symbols in use
  };
  // 4,184 = 89 + 4,095: 3, 3, then 3 and five digits 3 (all of 1023 + 3072 used).
  const Case cases[] = {{4184, {3, 3, 3, 3, 3, 3, 3, 3, 2}, 9}, {4185, {3, 3, 3, 3, 3, 3, 3, 3, 2, 2}, 10}};
  for (const Case& c : cases) {
    const std::vector<uint8_t> codes(c.n, 2);
    std::vector<uint8_t> out;
    EncodeWdlBlock(codes.data(), c.n, out);
    const auto syms = symbols(out);
    ASSERT_GE(syms.size(), c.symbolCount);
    EXPECT_EQ(std::vector<int>(syms.begin(), syms.begin() + c.head.size()), c.head) << c.n;
    EXPECT_EQ(out.size(), (c.symbolCount + 3) / 4) << c.n;
    std::vector<uint8_t> decoded(c.n);
    ASSERT_TRUE(DecodeWdlBlock(out.data(), out.size(), c.n, decoded.data()));
    EXPECT_EQ(decoded, codes);
  }
}

TEST(WdlCodec, RandomBlocksWithMarksRoundTrip) {
  std::mt19937 rng(7);
  for (int round = 0; round < 50; ++round) {
    const int n = 1 + static_cast<int>(rng() % kWdlBlockPositions);
    std::vector<uint8_t> codes(n);
    int value = 0;
    for (int i = 0; i < n; ++i) {
      if (rng() % 16 == 0) value = static_cast<int>(rng() % 4);
      codes[i] = static_cast<uint8_t>(value);
    }
    std::vector<uint8_t> filled = codes;
    FillWdlMarks(filled.data(), n);
    for (int i = 0; i < n; ++i) {
      ASSERT_NE(filled[i], 3);
      if (codes[i] != 3) {
        ASSERT_EQ(filled[i], codes[i]);
      }
    }
    std::vector<uint8_t> out, decoded(n);
    EncodeWdlBlock(filled.data(), n, out);
    ASSERT_TRUE(DecodeWdlBlock(out.data(), out.size(), n, decoded.data()));
    ASSERT_EQ(decoded, filled);
    const int probe = static_cast<int>(rng() % n);
    EXPECT_EQ(DecodeWdlValue(out.data(), out.size(), n, probe), filled[probe]);
  }
}

TEST(WdlCodec, DamagedStreamsAreRefused) {
  std::vector<uint8_t> out(8);
  // A run of 7 in a block of 6 positions overflows it.
  const auto run7 = pack({3, 0, 2, 1});
  EXPECT_FALSE(DecodeWdlBlock(run7.data(), run7.size(), 6, out.data()));
  EXPECT_EQ(DecodeWdlValue(run7.data(), run7.size(), 6, 5), -1);
  // The stream ends before the block is full.
  const auto two = pack({1, 2});
  EXPECT_FALSE(DecodeWdlBlock(two.data(), 1, 8, out.data()));
  EXPECT_EQ(DecodeWdlValue(two.data(), 0, 8, 0), -1);
  // A run whose value symbol is 3.
  const auto badValue = pack({3, 0, 0, 3});
  EXPECT_FALSE(DecodeWdlBlock(badValue.data(), badValue.size(), 5, out.data()));
  // Draws padding a block to a whole byte may lengthen its last run: 7 draws
  // fill a block of 6 (padded to 8), not a block of 4 (a whole byte already).
  const auto draws7 = pack({3, 0, 2, 0});
  EXPECT_TRUE(DecodeWdlBlock(draws7.data(), draws7.size(), 6, out.data()));
  EXPECT_EQ(DecodeWdlValue(draws7.data(), draws7.size(), 6, 5), 0);
  EXPECT_FALSE(DecodeWdlBlock(draws7.data(), draws7.size(), 4, out.data()));
}

TEST(MtwCodec, MarksTakeTheMostFrequentCodeAndBlocksInflateExactly) {
  std::vector<uint8_t> codes = {255, 7, 7, 4, 4, 255, 0};
  FillMtwMarks(codes.data(), static_cast<int>(codes.size()));
  EXPECT_EQ(codes, (std::vector<uint8_t>{4, 7, 7, 4, 4, 4, 0})) << "a tie keeps the lower code";
  std::vector<uint8_t> packed;
  ASSERT_TRUE(DeflateBytes(codes.data(), codes.size(), packed));
  std::vector<uint8_t> out(codes.size() + 1);
  EXPECT_TRUE(InflateBytes(packed.data(), packed.size(), out.data(), codes.size()));
  EXPECT_FALSE(InflateBytes(packed.data(), packed.size(), out.data(), codes.size() + 1)) << "too short";
  EXPECT_FALSE(InflateBytes(packed.data(), packed.size(), out.data(), codes.size() - 1)) << "too long";
  EXPECT_FALSE(InflateBytes(packed.data(), packed.size() - 3, out.data(), codes.size())) << "truncated";
  packed[packed.size() / 2] ^= 0x55;
  EXPECT_FALSE(InflateBytes(packed.data(), packed.size(), out.data(), codes.size())) << "corrupt";
}

// A file image: header, block offsets, data.
std::vector<uint8_t> image(const std::vector<int32_t>& offsets, size_t dataSize, uint64_t n1Override = 0) {
  std::vector<uint8_t> out;
  auto u64 = [&out](uint64_t v) {
    for (int k = 0; k < 8; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
  };
  u64(n1Override ? n1Override : 4 * offsets.size());
  u64(dataSize);
  for (int32_t off : offsets) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(off) >> (8 * k)));
  }
  out.resize(out.size() + dataSize, 0);
  return out;
}

TEST(EdbImage, HeaderAndBlockIndexAreChecked) {
  std::vector<int32_t> index;
  std::vector<uint8_t> data;
  std::string error;
  const uint64_t positions = 3 * kWdlBlockPositions;
  auto good = image({0, 4, 9}, 12);
  ASSERT_TRUE(ParseEdbImage(good.data(), good.size(), positions, 0, index, data, error)) << error;
  EXPECT_EQ(index, (std::vector<int32_t>{0, 4, 9}));
  EXPECT_EQ(data.size(), 12u);

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  auto truncated = good;
  truncated.pop_back();
  const Case bad[] = {
      {"truncated", truncated},
      {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 10)},
      {"offset past the data", image({0, 4, 13}, 12)},
      {"offsets going back", image({0, 9, 4}, 12)},
      {"negative offset", image({0, -4, 9}, 12)},
      {"wrong block count", image({0, 4}, 12)},
      {"huge index size", image({0, 4, 9}, 12, uint64_t{1} << 62)},
  };
  for (const Case& c : bad) {
    EXPECT_FALSE(ParseEdbImage(c.bytes.data(), c.bytes.size(), positions, 0, index, data, error)) << c.what;
  }
}

}  // namespace
}  // namespace veltra
