// Work files and final files of the generator.
//
// Work file (values of one database while later databases are generated):
//   S <= 2,000,000,000 bytes:
//     offset 0  8  S, the number of value bytes (u64, little-endian)
//     offset 8  ..  the S bytes as one zlib stream, compression level 9
//   larger: the S bytes raw.
// Final files have the layout of engine/edb_codec.h. Every file is written
// to a temporary file in the same folder and renamed, so an interrupted run
// leaves the old file or none.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/edb/edbgen.h"
#include "game/work_file.h"

namespace veltra {

namespace {

constexpr uint64_t kCompressedWorkLimit = 2000000000;

void putU64(std::vector<uint8_t>& out, uint64_t v) {
  for (int k = 0; k < 8; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
}

void putI32(std::vector<uint8_t>& out, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(u >> (8 * k)));
}

// Writes the pieces one after another into path, through a temporary file.
bool writeReplacing(const std::string& path, std::initializer_list<std::pair<const uint8_t*, uint64_t>> pieces) {
  const std::string tmp = path + ".tmp";
  {
    std::FILE* out = CreateWorkStream(tmp);
    if (!out) return false;
    bool ok = true;
    for (const auto& [p, n] : pieces) ok = ok && std::fwrite(p, 1, n, out) == n;
    ok = std::fclose(out) == 0 && ok;
    if (!ok) {
      std::remove(tmp.c_str());
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) std::remove(tmp.c_str());
  return !ec;
}

bool writeFinal(const std::string& path, const std::vector<int32_t>& offsets, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> head;
  putU64(head, 4 * offsets.size());
  putU64(head, data.size());
  for (int32_t off : offsets) putI32(head, off);
  return writeReplacing(path, {{head.data(), head.size()}, {data.data(), data.size()}});
}

}  // namespace

bool TEdbGenerator::SaveWorkFile(const std::string& path, const uint8_t* data, uint64_t size) {
  if (!data) return false;
  if (size > kCompressedWorkLimit) return writeReplacing(path, {{data, size}});
  std::vector<uint8_t> head, packed;
  putU64(head, size);
  if (!DeflateBytes(data, size, packed, 9)) return false;
  return writeReplacing(path, {{head.data(), head.size()}, {packed.data(), packed.size()}});
}

bool TEdbGenerator::ReadWorkFile(const std::string& path, uint64_t size, std::vector<uint8_t>& out,
                                 std::string& error) {
  std::error_code ec;
  const uint64_t fileSize = std::filesystem::file_size(path, ec);
  if (ec || fileSize == 0) {
    error = "Error loading " + path + " sz=" + std::to_string(ec ? 0 : fileSize);
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (size > kCompressedWorkLimit) {
    if (fileSize != size) {
      error = "Error loading " + path + " sz=" + std::to_string(fileSize);
      return false;
    }
    out.resize(size);
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(size));
    if (static_cast<uint64_t>(in.gcount()) != size) error = "Error loading " + path;
    return error.empty();
  }
  if (fileSize < 8 || fileSize > kCompressedWorkLimit + 8 + (kCompressedWorkLimit >> 8)) {
    error = "Error loading " + path + " sz=" + std::to_string(fileSize);
    return false;
  }
  std::vector<uint8_t> bytes(fileSize);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(fileSize));
  uint64_t length = 0;
  for (int k = 7; k >= 0; --k) length = (length << 8) | bytes[k];
  if (length != size) {
    error = "Error loading " + path + " arrsz=" + std::to_string(length);
    return false;
  }
  out.assign(size, 0);
  if (static_cast<uint64_t>(in.gcount()) != fileSize || !InflateBytes(bytes.data() + 8, fileSize - 8, out.data(), size)) {
    error = "Error loading " + path;
    return false;
  }
  return true;
}

bool TEdbGenerator::WriteWdlFile(const uint8_t* data, uint64_t positions, const std::string& path) {
  if (!data) return false;
  std::vector<int32_t> offsets;
  std::vector<uint8_t> out;
  std::vector<uint8_t> codes(kWdlBlockPositions);
  const uint64_t blocks = EdbBlockCount(positions, 0);
  for (uint64_t k = 0; k < blocks; ++k) {
    if (out.size() > static_cast<uint64_t>(INT32_MAX)) return false;
    offsets.push_back(static_cast<int32_t>(out.size()));
    const int n = EdbBlockPositions(positions, 0, k);
    const uint64_t first = k * kWdlBlockPositions;
    for (int j = 0; j < n; ++j) {
      const uint64_t p = first + static_cast<uint64_t>(j);
      codes[j] = (data[p >> 2] >> (2 * (p & 3))) & 3;
    }
    FillWdlMarks(codes.data(), n);
    EncodeWdlBlock(codes.data(), n, out);
  }
  return writeFinal(path, offsets, out);
}

bool TEdbGenerator::WriteMtwFile(const uint8_t* data, uint64_t positions, const std::string& path) {
  if (!data) return false;
  std::vector<int32_t> offsets;
  std::vector<uint8_t> out, packed;
  std::vector<uint8_t> codes(kMtwBlockPositions);
  const uint64_t blocks = EdbBlockCount(positions, 1);
  for (uint64_t k = 0; k < blocks; ++k) {
    if (out.size() > static_cast<uint64_t>(INT32_MAX)) return false;
    offsets.push_back(static_cast<int32_t>(out.size()));
    const int n = EdbBlockPositions(positions, 1, k);
    std::copy(data + k * kMtwBlockPositions, data + k * kMtwBlockPositions + n, codes.begin());
    FillMtwMarks(codes.data(), n);
    if (!DeflateBytes(codes.data(), static_cast<size_t>(n), packed, 9)) return false;
    out.insert(out.end(), packed.begin(), packed.end());
  }
  return writeFinal(path, offsets, out);
}

}  // namespace veltra
