#include "engine/board/bitboard.h"

#include <bit>
#include <mutex>

namespace veltra {

bool CheckRulesTable64();  // movegen64.cpp

namespace {

// Bit of square index i with w squares per row: two rows per 11 bits.
constexpr int squareBit(int i, int w) {
  const int r = i / w, c = i % w;
  return 11 * (r / 2) + 6 * (r % 2) + c;
}

template <int N>
constexpr std::array<uint8_t, N> makeSquareToBit(int w) {
  std::array<uint8_t, N> a{};
  for (int i = 0; i < N; ++i) a[i] = static_cast<uint8_t>(squareBit(i, w));
  return a;
}

template <size_t N>
constexpr std::array<uint8_t, 64> invert(const std::array<uint8_t, N>& toBit) {
  std::array<uint8_t, 64> a{};
  for (size_t i = 0; i < N; ++i) a[toBit[i]] = static_cast<uint8_t>(i + 1);
  return a;
}

constexpr std::array<uint8_t, 64> makeBitToSquareOld() {
  std::array<uint8_t, 64> a{};
  int square = 1;
  for (int bit = 0; bit <= 35; ++bit) {
    if (bit == 4 || bit == 13 || bit == 22 || bit == 31) continue;
    a[bit] = static_cast<uint8_t>(square++);
  }
  return a;
}

template <size_t N>
constexpr uint64_t maskOf(const std::array<uint8_t, N>& toBit) {
  uint64_t m = 0;
  for (uint8_t bit : toBit) m |= uint64_t{1} << bit;
  return m;
}

constexpr std::array<uint8_t, 32> kSquareToBit32 = makeSquareToBit<32>(4);
constexpr std::array<uint8_t, 40> kSquareToBit40 = makeSquareToBit<40>(5);
constexpr std::array<uint8_t, 50> kSquareToBit50 = makeSquareToBit<50>(5);

// Storage of the start-up tables; the public names are read-only views.
struct Tables {
  std::array<uint64_t, 64> bitMask{};
  uint64_t mask32 = 0, mask40 = 0, mask50 = 0;
  std::array<uint32_t, 256> reverse8{};
  std::array<uint16_t, 65536> reverse16{};
  std::array<uint8_t, 256> highBit8{};
  std::array<uint8_t, 65536> highBit16{};
  std::array<uint8_t, 256> popCount8{};
  std::array<uint8_t, 65536> popCount16{};
  std::array<std::array<uint32_t, 51>, 8> cntNum{};
  std::array<std::array<int32_t, 8>, 50> cTable{};
};
Tables gTables;

// C(j, i) for i = 0..7, j = 0..50, each step of the product divided exactly.
void inicntnum() {
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j <= 50; ++j) {
      uint64_t r = 1;
      for (int t = 1; t <= i && r != 0; ++t) r = r * static_cast<uint64_t>(j - t + 1) / static_cast<uint64_t>(t);
      gTables.cntNum[i][j] = static_cast<uint32_t>(r);
    }
  }
}

void revinit() {
  for (uint32_t x = 0; x < 256; ++x) {
    uint32_t r = 0;
    for (int bit = 0; bit < 8; ++bit) {
      if (x & (1u << bit)) r |= 1u << (7 - bit);
    }
    gTables.reverse8[x] = r;
  }
  for (uint32_t x = 0; x < 65536; ++x) {
    gTables.reverse16[x] = static_cast<uint16_t>((gTables.reverse8[x & 0xFF] << 8) | gTables.reverse8[x >> 8]);
  }
}

// C(n, i) by the row recurrence in 32-bit arithmetic; i = 7 stops at n = 31,
// where the next products would leave the 32-bit range further up.
void initC() {
  for (int i = 0; i < 8; ++i) {
    const int last = i == 7 ? 31 : 49;
    for (int n = 0; n < 50; ++n) {
      if (n < i || n > last) {
        gTables.cTable[n][i] = 0;
      } else if (n == i) {
        gTables.cTable[n][i] = 1;
      } else {
        gTables.cTable[n][i] = gTables.cTable[n - 1][i] * n / (n - i);
      }
    }
  }
}

void buildTables() {
  inicntnum();
  for (int i = 0; i < 64; ++i) gTables.bitMask[i] = uint64_t{1} << i;
  gTables.mask32 = maskOf(kSquareToBit32);
  gTables.mask40 = maskOf(kSquareToBit40);
  gTables.mask50 = maskOf(kSquareToBit50);
  revinit();
  for (int x = 0; x < 65536; ++x) {
    const uint8_t high = x == 0 ? 0 : static_cast<uint8_t>(std::bit_width(static_cast<unsigned>(x)) - 1);
    const uint8_t count = static_cast<uint8_t>(std::popcount(static_cast<unsigned>(x)));
    if (x < 256) {
      gTables.highBit8[x] = high;
      gTables.popCount8[x] = count;
    }
    gTables.highBit16[x] = high;
    gTables.popCount16[x] = count;
  }
  initC();
  // The mailbox validity tables and the rules records are constant tables of
  // the rules library; the engine only checks that they match its layout.
}

const std::array<uint8_t, 64>& bitToSquare(int squares) {
  switch (squares) {
    case 40: return BitToSquare40;
    case 50: return BitToSquare50;
    default: return BitToSquare32;
  }
}

void bitsToBoard(const TBitBoard64& pos, TBrd& b, const std::array<uint8_t, 64>& toSquare) {
  b.fill(0);
  for (int bit = 0; bit < 64; ++bit) {
    const int s = toSquare[bit];
    if (s == 0) continue;
    const uint64_t m = uint64_t{1} << bit;
    if (pos.w & m) b[s - 1] = (pos.k & m) ? 2 : 1;
    if (pos.b & m) b[s - 1] = (pos.k & m) ? -2 : -1;
  }
}

}  // namespace

const std::array<uint8_t, 32> SquareToBit32 = kSquareToBit32;
const std::array<uint8_t, 40> SquareToBit40 = kSquareToBit40;
const std::array<uint8_t, 50> SquareToBit50 = kSquareToBit50;
const std::array<uint8_t, 64> BitToSquare32 = invert(kSquareToBit32);
const std::array<uint8_t, 64> BitToSquare40 = invert(kSquareToBit40);
const std::array<uint8_t, 64> BitToSquare50 = invert(kSquareToBit50);
const std::array<uint8_t, 64> BitToSquareOld = makeBitToSquareOld();

const std::array<uint64_t, 64>& BitMask64 = gTables.bitMask;
const uint64_t& BoardMask32 = gTables.mask32;
const uint64_t& BoardMask40 = gTables.mask40;
const uint64_t& BoardMask50 = gTables.mask50;
const std::array<uint32_t, 256>& Reverse8 = gTables.reverse8;
const std::array<uint16_t, 65536>& Reverse16 = gTables.reverse16;
const std::array<uint8_t, 256>& HighBit8 = gTables.highBit8;
const std::array<uint8_t, 65536>& HighBit16 = gTables.highBit16;
const std::array<uint8_t, 256>& PopCount8 = gTables.popCount8;
const std::array<uint8_t, 65536>& PopCount16 = gTables.popCount16;
const std::array<std::array<uint32_t, 51>, 8>& CntNum = gTables.cntNum;
const std::array<std::array<int32_t, 8>, 50>& CTable = gTables.cTable;

bool init64masks() {
  static std::once_flag once;
  std::call_once(once, buildTables);
  static const bool rulesAgree = CheckRulesTable64();
  return rulesAgree;
}

void BoardToBit64(const TBoard& board, TBitBoard64& pos, TypeOfGame t) {
  pos = TBitBoard64{};
  const int squares = IsValidVariant(t) ? VariantRules[t].SquareCount : 0;
  const uint8_t* toBit = nullptr;
  switch (squares) {
    case 32: toBit = SquareToBit32.data(); break;
    case 40: toBit = SquareToBit40.data(); break;
    case 50: toBit = SquareToBit50.data(); break;
    default: return;
  }
  for (int i = 0; i < squares; ++i) {
    const int8_t code = board.b[i];
    const uint64_t m = uint64_t{1} << toBit[i];
    if (code == 1 || code == 2) pos.w |= m;
    if (code == -1 || code == -2) pos.b |= m;
    if (code == 2 || code == -2) pos.k |= m;
  }
}

void Bit64toBoard(const TBitBoard64& pos, TBrd& b, TypeOfGame t) {
  const int squares = IsValidVariant(t) ? VariantRules[t].SquareCount : 0;
  if (squares != 32 && squares != 40 && squares != 50) {
    b.fill(0);
    return;
  }
  bitsToBoard(pos, b, bitToSquare(squares));
}

void Bit64oldtoBoard(const TBitBoard64& pos, TBrd& b) { bitsToBoard(pos, b, BitToSquareOld); }

uint64_t PromotionOriginThreshold(TypeOfGame t) {
  return uint64_t{1} << (VariantRules[t].SquareCount == 50 ? 43 : 32);
}

uint64_t PromotionLandingThreshold(TypeOfGame t) {
  return uint64_t{1} << (VariantRules[t].SquareCount == 50 ? 49 : 38);
}

}  // namespace veltra
