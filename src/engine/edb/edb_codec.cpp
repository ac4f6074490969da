#include "engine/edb/edb_codec.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <limits>

namespace veltra {

namespace {

uint64_t readU64(const uint8_t* p) {
  uint64_t v = 0;
  for (int k = 7; k >= 0; --k) v = (v << 8) | p[k];
  return v;
}

int32_t readI32(const uint8_t* p) {
  const uint32_t v = uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
  return static_cast<int32_t>(v);
}

// Reads 2-bit symbols from a bounded byte range.
class SymbolReader {
 public:
  SymbolReader(const uint8_t* p, size_t len) : p_(p), limit_(len * 4) {}
  // Next symbol, or -1 past the end.
  int next() {
    if (pos_ >= limit_) return -1;
    const int s = (p_[pos_ >> 2] >> (2 * (pos_ & 3))) & 3;
    ++pos_;
    return s;
  }

 private:
  const uint8_t* p_;
  size_t limit_;
  size_t pos_ = 0;
};

// Next item of a WDL stream: `length` positions of `value`. False when damaged.
bool nextItem(SymbolReader& r, int& length, int& value) {
  const int s = r.next();
  if (s < 0) return false;
  if (s != 3) {
    length = 1;
    value = s;
    return true;
  }
  const int g = r.next();
  if (g < 0) return false;
  static constexpr int kDigits[4] = {1, 2, 3, 6};
  static constexpr int kBase[4] = {5, 9, 25, 89};
  int n = 0;
  for (int k = 0; k < kDigits[g]; ++k) {
    const int d = r.next();
    if (d < 0) return false;
    n = n * 4 + d;
  }
  // g = 3: h is weighted 1024 and the five digits after it 256 .. 1, which is
  // plain base 4 over six digits.
  length = n + kBase[g];
  value = r.next();
  return value >= 0 && value <= 2;
}

class SymbolWriter {
 public:
  explicit SymbolWriter(std::vector<uint8_t>& out) : out_(out) {}
  ~SymbolWriter() { flush(); }
  void put(int s) {
    acc_ |= static_cast<uint8_t>((s & 3) << (2 * used_));
    if (++used_ == 4) flush();
  }
  void flush() {
    if (used_ == 0) return;
    out_.push_back(acc_);
    acc_ = 0;
    used_ = 0;
  }

 private:
  std::vector<uint8_t>& out_;
  uint8_t acc_ = 0;
  int used_ = 0;
};

void putDigits(SymbolWriter& w, int value, int digits) {
  for (int k = digits - 1; k >= 0; --k) w.put((value >> (2 * k)) & 3);
}

void putRun(SymbolWriter& w, int n, int a) {
  while (n > kWdlLongestRun) {
    putRun(w, kWdlLongestRun, a);
    n -= kWdlLongestRun;
  }
  if (n < 5) {
    for (int k = 0; k < n; ++k) w.put(a);
    return;
  }
  w.put(3);
  if (n < 9) {
    w.put(0);
    putDigits(w, n - 5, 1);
  } else if (n < 25) {
    w.put(1);
    putDigits(w, n - 9, 2);
  } else if (n < 89) {
    w.put(2);
    putDigits(w, n - 25, 3);
  } else {
    w.put(3);
    putDigits(w, n - 89, 6);
  }
  w.put(a);
}

}  // namespace

uint64_t EdbBlockCount(uint64_t positions, int ranged) {
  const uint64_t per = ranged ? kMtwBlockPositions : kWdlBlockPositions;
  return (positions + per - 1) / per;
}

int EdbBlockPositions(uint64_t positions, int ranged, uint64_t block) {
  const uint64_t per = ranged ? kMtwBlockPositions : kWdlBlockPositions;
  const uint64_t first = block * per;
  if (first >= positions) return 0;
  return static_cast<int>(std::min<uint64_t>(per, positions - first));
}

bool ParseEdbImage(const uint8_t* bytes, size_t size, uint64_t positions, int ranged,
                   std::vector<int32_t>& index, std::vector<uint8_t>& data, std::string& error) {
  if (size < kEdbHeaderSize) {
    error = "shorter than its header";
    return false;
  }
  const uint64_t n1 = readU64(bytes), n2 = readU64(bytes + 8);
  const uint64_t body = size - kEdbHeaderSize;
  if (n1 > body || n2 != body - n1) {
    error = "sizes in the header do not match the file size";
    return false;
  }
  if (n1 % 4 != 0 || n1 / 4 != EdbBlockCount(positions, ranged)) {
    error = "block index does not fit the database";
    return false;
  }
  if (n2 > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
    error = "data too large";
    return false;
  }
  index.resize(n1 / 4);
  int32_t previous = 0;
  for (size_t k = 0; k < index.size(); ++k) {
    const int32_t off = readI32(bytes + kEdbHeaderSize + 4 * k);
    if (off < previous || static_cast<uint64_t>(off) > n2) {
      error = "block offset outside the data";
      return false;
    }
    index[k] = previous = off;
  }
  data.assign(bytes + kEdbHeaderSize + n1, bytes + size);
  return true;
}

namespace {

// A writer may pad a block to a whole number of bytes with up to three draw
// codes, which can join the block's last run of draws: such a run may pass
// the end of the block up to the next multiple of four positions.
bool fitsBlock(int& length, int value, int done, int positions) {
  if (length <= positions - done) return true;
  if (value != 0 || done + length > (positions + 3) / 4 * 4) return false;
  length = positions - done;
  return true;
}

}  // namespace

bool DecodeWdlBlock(const uint8_t* p, size_t len, int positions, uint8_t* out) {
  SymbolReader r(p, len);
  int done = 0;
  while (done < positions) {
    int length = 0, value = 0;
    if (!nextItem(r, length, value) || !fitsBlock(length, value, done, positions)) return false;
    std::fill(out + done, out + done + length, static_cast<uint8_t>(value));
    done += length;
  }
  return true;
}

int DecodeWdlValue(const uint8_t* p, size_t len, int positions, int offset) {
  if (offset < 0 || offset >= positions) return -1;
  SymbolReader r(p, len);
  int done = 0;
  while (true) {
    int length = 0, value = 0;
    if (!nextItem(r, length, value) || !fitsBlock(length, value, done, positions)) return -1;
    done += length;
    if (offset < done) return value;
  }
}

void EncodeWdlBlock(const uint8_t* codes, int count, std::vector<uint8_t>& out) {
  if (count <= 0) return;
  SymbolWriter w(out);
  int value = codes[0] == 3 ? 0 : codes[0];
  int n = 1;
  for (int k = 1; k < count; ++k) {
    if (codes[k] == value || codes[k] == 3) {
      ++n;
      continue;
    }
    putRun(w, n, value);
    value = codes[k];
    n = 1;
  }
  putRun(w, n, value);
}

void FillWdlMarks(uint8_t* codes, int count) {
  int e = 0, length = 0;
  int k = 0;
  while (k < count) {
    if (codes[k] != 3) {
      if (codes[k] == e) {
        ++length;
      } else {
        e = codes[k];
        length = 1;
      }
      ++k;
      continue;
    }
    int j = k;
    while (j < count && codes[j] == 3) ++j;
    const int f = j < count ? codes[j] : 0;
    int next = 0;
    for (int m = j; m < count && codes[m] == f; ++m) ++next;
    if (length < next) {
      std::fill(codes + k, codes + j, static_cast<uint8_t>(f));
      e = f;
      length = 0;
    } else {
      std::fill(codes + k, codes + j, static_cast<uint8_t>(e));
      length += j - k;
    }
    k = j;
  }
}

void FillMtwMarks(uint8_t* codes, int count) {
  std::array<int, 256> freq{};
  for (int k = 0; k < count; ++k) ++freq[codes[k]];
  int best = 0;
  for (int v = 1; v < 255; ++v) {
    if (freq[v] > freq[best]) best = v;
  }
  for (int k = 0; k < count; ++k) {
    if (codes[k] == 255) codes[k] = static_cast<uint8_t>(best);
  }
}

bool DeflateBytes(const uint8_t* p, size_t len, std::vector<uint8_t>& out, int level) {
  z_stream z{};
  if (deflateInit(&z, level) != Z_OK) return false;
  out.resize(deflateBound(&z, static_cast<uLong>(len)));
  z.next_in = const_cast<Bytef*>(p);
  z.avail_in = static_cast<uInt>(len);
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return rc == Z_STREAM_END;
}

bool InflateBytes(const uint8_t* p, size_t len, uint8_t* out, size_t expected) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  size_t inDone = 0, outDone = 0;
  int rc = Z_OK;
  // Fed in pieces so that lengths above the 32-bit counters of zlib work.
  constexpr size_t kPiece = 1u << 30;
  while (rc == Z_OK) {
    if (z.avail_in == 0 && inDone < len) {
      z.next_in = const_cast<Bytef*>(p + inDone);
      z.avail_in = static_cast<uInt>(std::min(kPiece, len - inDone));
      inDone += z.avail_in;
    }
    if (z.avail_out == 0) {
      if (outDone == expected) {
        // Room is used up: only the end of the stream may follow.
        uint8_t spare = 0;
        z.next_out = &spare;
        z.avail_out = 1;
        rc = inflate(&z, Z_NO_FLUSH);
        if (z.avail_out == 0) rc = Z_DATA_ERROR;
        break;
      }
      z.next_out = out + outDone;
      z.avail_out = static_cast<uInt>(std::min(kPiece, expected - outDone));
      outDone += z.avail_out;
    }
    const uInt inBefore = z.avail_in, outBefore = z.avail_out;
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc == Z_BUF_ERROR || (rc == Z_OK && inBefore == z.avail_in && outBefore == z.avail_out)) {
      rc = Z_DATA_ERROR;  // no progress: the input ended inside the stream
    }
  }
  const bool ok = rc == Z_STREAM_END && z.total_out == expected;
  inflateEnd(&z);
  return ok;
}

}  // namespace veltra
