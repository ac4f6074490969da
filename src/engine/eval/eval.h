// The static evaluation and its parameter set.
//
// Every score the engine computes comes from one parameterised evaluation.
// A parameter set (`TEvalFuncNew`, read from an ".eng" file) holds board
// patterns with a value per game stage and 64 scalar parameters per stage;
// some of the scalars steer the search rather than the evaluation.
// `CompileEvalFunc` turns the single-square patterns and the man value into
// byte lookup tables, so material and square values of a 64-bit set are eight
// table reads; only the multi-square patterns are tested one by one.
//
// Stages run from 0 (opening) to 3 (ending) and are chosen by the number of
// pieces on the board (parameter 9 of each stage). Scores are seen from side
// W (the side to move), lie in -1300..1300, and a side without pieces scores
// ply - 2001, beyond every static score.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/board/bitboard.h"
#include "rules/search_control.h"

namespace veltra {

constexpr int kStages = 4;
constexpr int kEvalParams = 64;
// Largest size of a static score.
constexpr int kMaxStaticScore = 1300;

// A board pattern: squares that must hold men of W (B.w), men of B (B.b) and
// squares that must be empty (B.k), with one value per stage. 40 bytes.
struct TPattern {
  TBitBoard64 B;
  std::array<int32_t, kStages> value{};
  friend bool operator==(const TPattern&, const TPattern&) = default;
};
static_assert(sizeof(TPattern) == 40);

// Two multi-square patterns in the form the search's evaluation tests them
// side by side, one 64-bit lane a pattern. A lane without a pattern has no
// squares and the value 0.
using PatternLanes = uint64_t __attribute__((vector_size(16)));
struct TPatternPair {
  PatternLanes w, b, e;                     // squares of W men, of B men, empty squares
  std::array<PatternLanes, kStages> value;  // [stage]
};
static_assert(sizeof(TPatternPair) == 112);

// Multi-square patterns on a few neighbouring squares are looked up instead
// of tested one by one. The patterns whose squares lie within one small set
// of squares share a table of the values of every content of those squares:
// entry sum_i code_i * 3^i (code 0 empty, 1 a man of W, 2 a man of B, for the
// i-th lowest square of the set) holds the summed value of the patterns that
// the content matches. The index is gathered from the sets of men with the
// processor's bit-extract instruction where it is fast, else summed from one
// 256-entry table of digits per byte of the set. A square of the set that
// holds a king (or lies off the board) matches no pattern: with bit
// extraction, one such square is looked up in the table of the patterns
// that leave it out (one per square of the set, indexed by the other
// squares); with more than one, or without bit extraction, the patterns are
// tested one by one.
struct TPatternTable {
  uint64_t squares = 0;
  uint32_t offset = 0;  // of entry 0 in SearchTableValues[stage]
  uint32_t without = 0;      // of the tables without one square, square by square, in SearchTableValues[stage]
  uint32_t withoutSize = 0;  // entries of each: 3^(squares - 1)
  uint32_t digits = 0;  // of the digit table of byte firstByte in SearchTableDigits
  uint32_t first = 0;   // its patterns: SearchTablePatt[first .. first + count)
  uint32_t count = 0;
  uint8_t firstByte = 0, bytes = 0;
};

// Indexes of the scalar parameters.
enum : int {
  kParManValue = 0,
  kParKingValue = 1,         // hundredths of a man
  kParExtensionSelf = 2,
  kParReductionAlpha = 3,
  kParReductionBeta = 4,
  kParRangeAlphaSelf = 5,
  kParRangeAlphaOpponent = 6,
  kParRangeBetaSelf = 7,
  kParRangeBetaOpponent = 8,
  kParStageMinCount = 9,
  kParExtensionOpponent = 10,
  kParSideBalance = 11,
  kParSideBalanceExtended = 12,  // International only
  kParCompress = 13,
  kParSqueeze = 14,
  kParKingMainRoad = 15,
  kParKingDoubleRoad = 16,
  kParKingTripleRoad = 17,
  kParEndgameMinDraw = 18,
  kParEndgameMaxDraw = 19,
  kParEndgameMaxPieces = 20,
  kParUseLearning = 21,
};

// The names of the parameters as written in an engine file; empty for 22-63.
const char* EvalParamName(int index);

// One evaluation parameter set.
struct TEvalFuncNew {
  using Fields = std::array<std::array<int16_t, 64>, kStages>;
  using ByteTable = std::array<std::array<std::array<int16_t, 256>, 8>, kStages>;

  Fields WhiteFields{};  // [stage][bit]: value of a W man on the bit
  Fields BlackFields{};  // [stage][bit]: value of a B man on the bit
  Fields ClearFields{};  // [stage][bit]: value of an empty square
  ByteTable w{};         // [stage][byte position][byte]: W men, man value included
  ByteTable b{};         // the same for B men (man value subtracted)
  ByteTable c{};         // the same for empty squares
  int32_t Size = 0;      // patterns read (Patt.size())
  int32_t RealSize = 0;  // multi-square patterns kept (RealPatt.size())
  std::vector<TPattern> Patt;
  std::vector<TPattern> RealPatt;
  // The form the search evaluates with, built by CompileEvalFunc: the byte
  // tables with the patterns folded in that ask for one kind of square within
  // one byte (such a pattern matches exactly when its bits are in that byte of
  // the set), the patterns on a few neighbouring squares (enough of them) as
  // look-up tables, and the other patterns of RealPatt two by two.
  ByteTable ws{}, bs{}, cs{};
  std::vector<TPatternTable> SearchTables;
  std::array<std::vector<int32_t>, kStages> SearchTableValues;  // [stage][entry]
  std::vector<uint16_t> SearchTableDigits;  // [table byte][byte value]: its part of the index
  std::vector<TPattern> SearchTablePatt;    // the tables' patterns, by table
  bool SearchTablesExtract = false;         // index the tables by bit extraction
  std::vector<TPatternPair> SearchPatt;
  bool SearchPattEmpty = false;        // some of them ask for empty squares
  std::array<bool, kStages> ClearUsed{};  // [stage]: cs holds a value
  std::array<std::array<int16_t, kEvalParams>, kStages> Param{};  // [stage][index]
  std::string Name;
};

// Calls of EvaluatePosition count in EvalCounter (rules/search_control.h).
// The parameter set the running search reads (filled by the search driver).
extern TEvalFuncNew SearchEvalFunc;

// Whether this processor extracts bits in one quick instruction (BMI2, and
// on AMD from the family 19h on, whose earlier processors run it in
// microcode); the pattern tables are indexed that way when it does.
bool BitExtractionIsFast();

// Rebuilds the field tables, RealPatt/RealSize, the byte tables and the
// search's form of them from Patt, Size and Param.
void CompileEvalFunc(TEvalFuncNew& ef);

// Stage 0..3 of a position by its number of pieces.
uint8_t StageOf(const TBitBoard64& pos, const TEvalFuncNew& ef);

// The terms a static score is made of (for display and checking).
struct TEvalTerms {
  int32_t kingsW = 0, kingsB = 0;  // d and e: kings with road terms
  int32_t menW = 0, menB = 0;      // H and I: men tables, side balance included
  int32_t empty = 0;               // C: empty-square values
  int32_t balanceW = 0, balanceB = 0;  // side-balance part of H and of I
  int32_t patterns = 0;            // multi-square patterns
  int32_t sum = 0;                 // before squeeze
  int32_t squeezed = 0;            // after squeeze
  int32_t compressed = 0;          // after compress, before the clamp
  bool noPieces = false;           // W has no piece: the score is ply - 2001
};

// Static score of a position with W to move, from W's side.
int16_t EvaluatePosition(const TBitBoard64& pos, uint8_t ply, uint8_t stage, const TEvalFuncNew& ef,
                         TypeOfGame variant);
// The same, filling in the terms.
int16_t EvaluatePositionTerms(const TBitBoard64& pos, uint8_t ply, uint8_t stage, const TEvalFuncNew& ef,
                              TypeOfGame variant, TEvalTerms& terms);

// Breeds a child from parents a and b. `stage` 0..3 is the stage whose values
// mutate, 4 picks one at random. The generator is the caller's.
void CrossEvalFuncs(const TEvalFuncNew& a, const TEvalFuncNew& b, TEvalFuncNew& child, bool searchMutation,
                    bool evalMutation, uint8_t stage, std::mt19937& rng);
// The same with the program's own generator, seeded from the system.
void CrossEvalFuncs(const TEvalFuncNew& a, const TEvalFuncNew& b, TEvalFuncNew& child, bool searchMutation,
                    bool evalMutation, uint8_t stage);

}  // namespace veltra
