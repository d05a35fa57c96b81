/*
 * Lays out a cabinet byte by byte from a plain description, and makes the folders, member lists
 * and contents that go into one. Build forms the data area first, because the folder entries and
 * the total size need its offsets, and then puts the header and both tables in front of it. Those
 * offsets come from HeaderSize and FirstBlockOffset, which must count exactly what Build writes.
 * MszipFolder with history and InflateFolder mirror each other: both give zlib the last 32 KB of
 * earlier output as its dictionary.
 */
#include "testsupport/cab_builder.h"

#include <zlib.h>

#include <cstring>
#include <stdexcept>

namespace cabtest {
namespace {

// Low byte first whatever the host's byte order: 0x1234 is written as 34 12.
void Put16(std::string* out, uint16_t v) {
  out->push_back(static_cast<char>(v & 0xFF));
  out->push_back(static_cast<char>(v >> 8));
}

void Put32(std::string* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Checksum as the cabinet format defines it, written independently of the
// product's code.
uint32_t Checksum(const std::string& bytes, uint32_t seed) {
  // The seed lets calls be chained: XOR makes Checksum(sizes, Checksum(data, 0)) the checksum of
  // both parts without joining them.
  uint32_t sum = seed;
  size_t i = 0;
  for (; i + 4 <= bytes.size(); i += 4) {
    uint32_t w = 0;
    // Whole words are read low byte first: 01 02 03 04 gives 0x04030201.
    for (int k = 3; k >= 0; --k) w = (w << 8) | static_cast<uint8_t>(bytes[i + k]);
    sum ^= w;
  }
  // The one to three bytes left over are taken the other way round, first byte highest: AA BB CC
  // gives 0x00AABBCC. With no bytes left the tail is 0 and changes nothing.
  uint32_t tail = 0;
  for (; i < bytes.size(); ++i) tail = (tail << 8) | static_cast<uint8_t>(bytes[i]);
  return sum ^ tail;
}

// Must match the header branches of Build. With reserve on, cbCFHeader 20 and prevSet, the size is
// 36 + 4 + 20 + 12 = 72.
uint32_t HeaderSize(const Cabinet& c) {
  uint32_t size = 36;
  if (c.reserve) size += 4 + c.cbCFHeader;
  if (c.prevSet) size += 6 + 6;  // "prev.cab" style names below
  if (c.nextSet) size += 6 + 6;
  return size;
}

std::string DeflateRaw(const std::string& plain, const std::string& dictionary, int level) {
  z_stream z;
  std::memset(&z, 0, sizeof z);
  // Negative window bits make zlib write a bare deflate stream with a 32 KB window, without its
  // own header and trailer. The dictionary has to be set after this call and before the first
  // deflate.
  deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  if (!dictionary.empty()) {
    deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(dictionary.data()), static_cast<uInt>(dictionary.size()));
  }
  // deflateBound gives room for the worst case, so a single Z_FINISH call can complete the stream;
  // any other outcome throws.
  std::string out(deflateBound(&z, plain.size()) + 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
  z.avail_in = static_cast<uInt>(plain.size());
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::string InflateRaw(const std::string& data, const std::string& dictionary, size_t size) {
  z_stream z;
  std::memset(&z, 0, sizeof z);
  inflateInit2(&z, -15);
  if (!dictionary.empty()) {
    inflateSetDictionary(&z, reinterpret_cast<const Bytef*>(dictionary.data()), static_cast<uInt>(dictionary.size()));
  }
  // The result is exactly size bytes long; bytes the stream does not fill stay zero.
  std::string out(size, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = static_cast<uInt>(out.size());
  inflate(&z, Z_FINISH);
  inflateEnd(&z);
  return out;
}

// Deflate can refer back at most 32,768 bytes, so older output is of no use as a dictionary. From
// 40,000 bytes this keeps those from 7,232 on.
std::string LastWindow(const std::string& output) {
  return output.size() > 32768 ? output.substr(output.size() - 32768) : output;
}

}  // namespace

// Each file entry is 16 fixed bytes, the name and its NUL. One folder and one file "m1" without
// reserve give 36 + 8 + 16 + 2 + 1 = 63. Build adds a folder's gapBefore on top of this.
uint32_t FirstBlockOffset(const Cabinet& c) {
  uint32_t offset = HeaderSize(c) + static_cast<uint32_t>(c.folders.size()) * (8 + c.cbCFFolder);
  for (const File& f : c.files) offset += 16 + static_cast<uint32_t>(f.name.size()) + 1;
  return offset;
}

std::string Build(const Cabinet& c) {
  const uint32_t files_offset = HeaderSize(c) + static_cast<uint32_t>(c.folders.size()) * (8 + c.cbCFFolder);
  std::string data_part;
  std::vector<uint32_t> folder_starts;
  const uint32_t data_offset = FirstBlockOffset(c);
  for (const Folder& folder : c.folders) {
    data_part += folder.gapBefore;
    // Taken after the gap was appended, so the folder entry points at the first block and not at
    // the gap.
    folder_starts.push_back(data_offset + static_cast<uint32_t>(data_part.size()));
    for (const Block& block : folder.blocks) {
      std::string sizes;
      // Both size fields are 16 bits wide, so a block's data must stay below 65,536 bytes.
      Put16(&sizes, static_cast<uint16_t>(block.data.size()));
      Put16(&sizes, block.cbUncomp);
      std::string reserve;
      for (uint8_t i = 0; i < c.cbCFData; ++i) reserve.push_back(static_cast<char>(0x31 + 7 * i));
      // As cabextract checks it: the data, then cbData and cbUncomp; the
      // reserve bytes are not covered.
      Put32(&data_part, Checksum(sizes, Checksum(block.data, 0)));
      data_part += sizes + reserve + block.data;
    }
  }
  std::string out = "MSCF";
  Put32(&out, 0);
  Put32(&out, data_offset + static_cast<uint32_t>(data_part.size()));
  Put32(&out, 0);
  Put32(&out, files_offset);
  Put32(&out, 0);
  out.push_back(3);
  out.push_back(1);
  Put16(&out, static_cast<uint16_t>(c.folders.size()));
  Put16(&out, static_cast<uint16_t>(c.files.size()));
  // The flags add up: prevSet with reserve gives 5. They have to agree with the optional parts
  // written below, since a reader uses them to find the tables.
  Put16(&out, static_cast<uint16_t>((c.prevSet ? 1 : 0) | (c.nextSet ? 2 : 0) | (c.reserve ? 4 : 0)));
  Put16(&out, 0x1234);
  Put16(&out, 0);
  if (c.reserve) {
    Put16(&out, c.cbCFHeader);
    out.push_back(static_cast<char>(c.cbCFFolder));
    out.push_back(static_cast<char>(c.cbCFData));
    out += std::string(c.cbCFHeader, '\x77');
  }
  // The explicit length keeps the embedded NULs; without it the string would end at the first one.
  // The 12 bytes are the 6 + 6 that HeaderSize counts.
  if (c.prevSet) out += std::string("p.cab\0pdisk\0", 12);
  if (c.nextSet) out += std::string("n.cab\0ndisk\0", 12);
  for (size_t i = 0; i < c.folders.size(); ++i) {
    Put32(&out, folder_starts[i]);
    Put16(&out, static_cast<uint16_t>(c.folders[i].blocks.size()));
    Put16(&out, c.folders[i].typeCompress);
    out += std::string(c.cbCFFolder, '\x66');
  }
  // iFolder and uoffFolderStart as an ordinary writer sets them.
  std::vector<uint64_t> folder_sizes;
  for (const Folder& folder : c.folders) {
    uint64_t size = 0;
    for (const Block& b : folder.blocks) size += b.cbUncomp;
    folder_sizes.push_back(size);
  }
  size_t folder = 0;
  uint64_t in_folder = 0;
  for (const File& f : c.files) {
    // Moves on once the running offset reaches the end of a folder. With folders of 100 and 50
    // bytes and members of 100 and 50, the second member starts at 100 and becomes folder 1,
    // offset 0. Empty folders are stepped over, and the last folder is never left.
    while (folder + 1 < folder_sizes.size() && in_folder >= folder_sizes[folder]) {
      in_folder -= folder_sizes[folder];
      ++folder;
    }
    Put32(&out, f.size);
    Put32(&out, static_cast<uint32_t>(f.uoffFolderStart >= 0 ? f.uoffFolderStart : in_folder));
    Put16(&out, static_cast<uint16_t>(f.iFolder >= 0 ? f.iFolder : folder));
    Put16(&out, 0x5A21);  // 2025-01-01
    Put16(&out, 0x6000);  // 12:00:00
    Put16(&out, 0x20);
    out += f.name;
    out.push_back('\0');
    // Advances for explicitly placed members too, so the defaults of later members still count
    // them.
    in_folder += f.size;
  }
  // At this point out must be exactly data_offset bytes long, because the folder starts and the
  // total size were computed before the header was written.
  return out + data_part;
}

// block_size must be above 0, or the loop would not advance, and at most 65,535 to fit cbUncomp.
// Splitting 70,000 bytes by 32,768 gives blocks of 32,768, 32,768 and 4,464; empty input gives no
// blocks.
Folder StoredFolder(const std::string& plain, size_t block_size) {
  Folder folder;
  for (size_t at = 0; at < plain.size(); at += block_size) {
    const std::string chunk = plain.substr(at, block_size);
    folder.blocks.push_back({chunk, static_cast<uint16_t>(chunk.size())});
  }
  return folder;
}

Folder MszipFolder(const std::string& plain, size_t block_size, bool history, int level) {
  Folder folder;
  folder.typeCompress = 1;
  for (size_t at = 0; at < plain.size(); at += block_size) {
    const std::string chunk = plain.substr(at, block_size);
    // The dictionary is plain text before this block, which is what a reader has decoded by then.
    // The first block has none.
    const std::string dictionary = history ? LastWindow(plain.substr(0, at)) : std::string();
    folder.blocks.push_back({"CK" + DeflateRaw(chunk, dictionary, level), static_cast<uint16_t>(chunk.size())});
  }
  return folder;
}

std::string InflateFolder(const Folder& folder) {
  std::string output;
  // substr(2) drops the "CK" mark. Blocks made without history decode as well, since their streams
  // never refer to the dictionary they are given.
  for (const Block& b : folder.blocks) output += InflateRaw(b.data.substr(2), LastWindow(output), b.cbUncomp);
  return output;
}

std::vector<File> Files(const std::vector<uint32_t>& sizes, const std::string& prefix) {
  std::vector<File> files;
  for (size_t i = 0; i < sizes.size(); ++i) files.push_back({prefix + std::to_string(i + 1), sizes[i]});
  return files;
}

std::string TextBytes(size_t size, uint32_t seed) {
  static const char* const kWords[] = {"virus ", "handset ", "cabinet ", "member ", "block ", "folder ",
                                       "signature ", "scan ", "mobile ", "deflate\n"};
  std::string out;
  uint32_t x = seed * 2654435761u + 1;
  while (out.size() < size) {
    x = x * 1664525u + 1013904223u;
    // The index comes from the upper bits because the low bits of such a generator repeat after
    // short periods.
    out += kWords[(x >> 16) % 10];
  }
  // Cuts the last word where needed, so the length is exact.
  out.resize(size);
  return out;
}

std::string NoiseBytes(size_t size, uint32_t seed) {
  std::string out(size, '\0');
  uint32_t x = seed + 0x9E3779B9u;
  for (char& c : out) {
    // These shifts never turn a nonzero state into zero, but a zero state stays zero: the seed
    // 0x61C88647 cancels the constant above and would give only zero bytes.
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x & 0xFF);
  }
  return out;
}

}  // namespace cabtest
