// Builds cabinets in memory for the tests: any reserve sizes, set names,
// folders of stored, MSZIP (independent or history-carrying blocks) or raw
// "other method" data, and a file table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cabtest {

struct Block {
  std::string data;  // the data area as written
  uint16_t cbUncomp = 0;
};

struct Folder {
  uint16_t typeCompress = 0;
  std::vector<Block> blocks;
  std::string gapBefore;  // bytes written before the folder's first block
};

struct File {
  std::string name;
  uint32_t size = 0;
  // Where the member's data lies: by default as an ordinary writer sets it
  // (members back to back in file-table order); set both to place it.
  int32_t iFolder = -1;
  int64_t uoffFolderStart = -1;
};

struct Cabinet {
  bool reserve = false;
  uint16_t cbCFHeader = 0;
  uint8_t cbCFFolder = 0;
  uint8_t cbCFData = 0;
  bool prevSet = false;  // writes szCabinetPrev/szDiskPrev
  bool nextSet = false;
  std::vector<Folder> folders;
  std::vector<File> files;
};

std::string Build(const Cabinet& cabinet);

// Offset of the first CFDATA block in what Build writes.
uint32_t FirstBlockOffset(const Cabinet& cabinet);

Folder StoredFolder(const std::string& plain, size_t block_size);
// MSZIP blocks; with history each block's stream may refer back into the
// folder's earlier output (as Microsoft's cabinet tools write them).
// level is zlib's (Microsoft's own encoder compresses about like level 1-6).
Folder MszipFolder(const std::string& plain, size_t block_size, bool history, int level = 6);

// Members named name1, name2, ... with the given sizes.
std::vector<File> Files(const std::vector<uint32_t>& sizes, const std::string& prefix = "m");

// Deterministic test content: text-like (compressible) or noise.
std::string TextBytes(size_t size, uint32_t seed);
std::string NoiseBytes(size_t size, uint32_t seed);

// Decodes a whole folder the way Microsoft's reader does (history carried).
std::string InflateFolder(const Folder& folder);

}  // namespace cabtest
