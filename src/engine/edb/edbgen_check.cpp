// Checking database files: every stored value against its successors.
#include <filesystem>
#include <map>
#include <set>

#include "engine/edb/edbgen.h"
#include "engine/edb/edbgen_internal.h"

namespace veltra {

namespace {

enum class Lookup { kFound, kNotStored, kMissing };

// The stored code of a position in the files of one kind.
Lookup lookupCode(const TBitBoard64& pos, TypeOfGame t, TEdbKind kind, int& code) {
  if (HasCapture64(pos, t) != 0) return Lookup::kNotStored;
  if (kind == kEdbWdl) {
    TBitBoard64 turned = pos;
    FlipBit64(turned, t);
    if (HasCapture64(turned, t) != 0) return Lookup::kNotStored;
  }
  TEdbKey key;
  if (!EdbLocate(pos, t, key)) return Lookup::kMissing;
  const auto data = EnsureEdbFile(EdbFileSlot(key.number), kind, key, 0, t);
  if (!data || data->ranged != kind) return Lookup::kMissing;
  code = ReadEdbValue(*data, EdbPositionIndex(pos, key, t));
  if (code < 0) EdbLog("Endgame database " + data->path + " has a damaged block");
  return code < 0 ? Lookup::kMissing : Lookup::kFound;
}

// Values of the generator's work files, for the positions the WDL files
// leave out because the side not to move could capture.
struct WorkValues {
  TypeOfGame t;
  TEdbKind kind;
  std::map<int32_t, std::vector<uint8_t>> loaded;

  bool value(const TBitBoard64& pos, int& s) {
    TEdbKey key;
    if (!EdbLocate(pos, t, key)) return false;
    auto it = loaded.find(key.number);
    if (it == loaded.end()) {
      const uint64_t n = EdbPositionCount(key.cls, t);
      std::vector<uint8_t> bytes;
      std::string error;
      const std::string path = EdbFileName(key.cls, t, kind, "GEN/");
      if (!TEdbGenerator::ReadWorkFile(path, kind == kEdbWdl ? (n + 3) / 4 : n, bytes, error)) bytes.clear();
      it = loaded.emplace(key.number, std::move(bytes)).first;
    }
    if (it->second.empty()) return false;
    const uint64_t i = EdbPositionIndex(pos, key, t);
    const int code = kind == kEdbWdl ? (it->second[i >> 2] >> (2 * (i & 3))) & 3 : it->second[i];
    s = EdbValueOfCode(code, kind);
    return true;
  }
};

bool resolve(const TBitBoard64& pos, TypeOfGame t, TEdbKind kind, int maxPlies, int& s, WorkValues* work);

// Best value over the moves of x from the files; false when one is unknown.
bool valueFromMoves(const TBitBoard64& x, TypeOfGame t, TEdbKind kind, int maxPlies, int& best,
                    WorkValues* work = nullptr) {
  MoveList64 moves;
  int count = 0;
  GenerateMoves64(x, moves, count, t);
  best = -255;
  for (int i = 0; i < count; ++i) {
    TBitBoard64 y = moves[i];
    FlipBit64(y, t);
    int v = 0;
    if (!resolve(y, t, kind, maxPlies, v, work)) return false;
    best = std::max(best, EdbFromSuccessor(v));
  }
  return true;
}

bool resolve(const TBitBoard64& pos, TypeOfGame t, TEdbKind kind, int maxPlies, int& s, WorkValues* work) {
  if (pos.w == 0) {
    s = -255;
    return true;
  }
  int code = 0;
  switch (lookupCode(pos, t, kind, code)) {
    case Lookup::kFound: s = EdbValueOfCode(code, kind); return true;
    case Lookup::kMissing: return false;
    case Lookup::kNotStored: break;
  }
  if (work && HasCapture64(pos, t) == 0 && work->value(pos, s)) return true;
  if (maxPlies <= 0) return false;
  return valueFromMoves(pos, t, kind, maxPlies - 1, s, work);
}

int sign(int v) { return (v > 0) - (v < 0); }

struct Checker {
  TypeOfGame t;
  TEdbKind kind;
  const TEdbLogFn& log;
  TEdbCheckResult result;
  std::set<int32_t> done;
  WorkValues work{t, kind, {}};

  void position(const TBitBoard64& x) {
    int code = 0;
    if (lookupCode(x, t, kind, code) != Lookup::kFound) return;
    int best = 0;
    ++result.positions;
    if (!valueFromMoves(x, t, kind, 8, best, &work)) {
      if (++result.unknown <= 10 && log) log("unknown: " + EdbPositionText(x, t));
      return;
    }
    const int stored = EdbValueOfCode(code, kind);
    const bool same = kind == kEdbWdl ? sign(stored) == sign(best) : code == EdbCodeOfValue(best, kind);
    if (same) return;
    if (++result.wrong <= 10 && log) {
      log("wrong: " + EdbPositionText(x, t) + " stored " + std::to_string(stored) + ", from moves " + std::to_string(best));
    }
  }

  void database(const TEdbClass& c) {
    if (!done.insert(DatabaseNumber(c)).second) return;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(EdbFileName(c, t, kind), ec)) {
      ++result.missing;
      return;
    }
    ++result.databases;
    const int shift = VariantRules[t].FlipShift;
    const uint64_t all = VariantRules[t].AllSquares;
    std::array<uint64_t, 64> wSquares{}, bSquares{};
    for (int32_t we : EdbMenEntries(c.Wm, c.sW)) {
      const uint64_t wMen = we == 0 ? 0 : SliceTable[we].Men;
      for (int32_t be : EdbMenEntries(c.Bm, c.sB)) {
        const uint64_t bMen = be == 0 ? 0 : TurnSet64(SliceTable[be].Men, shift);
        if (wMen & bMen) continue;
        const uint64_t free = all & ~(wMen | bMen);
        const int nw = SquaresDescending(free, wSquares.data());
        ForEachPlacement(wSquares.data(), nw, c.Wk, [&](uint64_t wk) {
          const int nb = SquaresDescending(free & ~wk, bSquares.data());
          ForEachPlacement(bSquares.data(), nb, c.Bk, [&](uint64_t bk) { position({wMen | wk, bMen | bk, wk | bk}); });
        });
      }
    }
  }
};

}  // namespace

bool EdbResolve(const TBitBoard64& pos, TypeOfGame t, TEdbKind kind, int maxPlies, int& s) {
  return resolve(pos, t, kind, maxPlies, s, nullptr);
}

TEdbCheckResult CheckEdbFiles(TypeOfGame t, int minPieces, int maxPieces, TEdbKind kind, const TEdbLogFn& log) {
  Checker checker{t, kind, log, {}, {}};
  for (int total = std::max(2, minPieces); total <= maxPieces; ++total) {
    ForEachEdbClass(t, total, [&](const TEdbClass& c) {
      checker.database(c);
      checker.database(c.Mirror());
    });
  }
  return checker.result;
}

}  // namespace veltra
