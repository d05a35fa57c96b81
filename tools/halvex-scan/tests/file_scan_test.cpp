// The desktop scan of one file: the check value read in large chunks
// against a bit-by-bit reference, the file-type rule on the path's bytes,
// and files that cannot be read.
#include "tools/halvex-scan/file_scan.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "shared/text/utf.h"
#include "shared/virusdb/definition_import.h"
#include "shared/virusdb/definition_script.h"
#include "shared/virusdb/store_schema.h"
#include "shared/virusdb/virus_db.h"
#include "tools/halvex-scan/key_filter.h"
#include "testsupport/test_support.h"

namespace {

constexpr uint8_t kMask = 0x5A;

std::string Bytes(size_t n, uint32_t seed) {
  std::string b(n, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (auto& c : b) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x >> 24);
  }
  return b;
}

uint16_t BitwiseCrc(const std::string& bytes) {
  uint16_t crc = 0;
  for (const char c : bytes) {
    crc ^= static_cast<uint16_t>(static_cast<uint8_t>(c) << 8);
    for (int i = 0; i < 8; ++i) crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}

uint32_t KeyOf(const std::string& bytes) {
  std::string even, even_from_2;
  for (size_t i = 0; i < 2048; i += 2) even.push_back(bytes[i]);
  even_from_2 = even.substr(1);
  return (static_cast<uint32_t>(BitwiseCrc(even_from_2)) << 16) | BitwiseCrc(even);
}

// Offsets the check value covers: of every block of r bytes (2,048, or
// fewer at the end) its first r / 2.
std::vector<size_t> CoveredOffsets(size_t size) {
  std::vector<size_t> covered;
  for (size_t block = 0; block < size; block += 2048) {
    const size_t r = std::min<size_t>(2048, size - block);
    for (size_t i = 0; i < r / 2; ++i) covered.push_back(block + i);
  }
  return covered;
}

uint16_t CheckOf(const std::string& bytes) {
  std::string covered;
  for (const size_t at : CoveredOffsets(bytes.size())) covered.push_back(bytes[at]);
  return BitwiseCrc(covered);
}

// A file by the name's own bytes (not taken through UTF-16).
bool WriteRaw(const std::string& path, const std::string& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return fclose(f) == 0 && ok;
}

class FileScanTest : public ::testing::Test {
 protected:
  // Files of these sizes are signed; the chunk of the scanner is 64 blocks.
  const std::vector<size_t> sizes_ = {2048,   2049,   3001,       4096,           4097,         2048 + 131071,
                                      133120, 133121, 133120 + 4095, 3 * 131072 + 777, 1000001};

  void SetUp() override {
    std::vector<virusdb::DefinitionRecord> records;
    for (size_t i = 0; i < sizes_.size(); ++i) {
      const std::string bytes = Bytes(sizes_[i], static_cast<uint32_t>(i + 1));
      ASSERT_TRUE(testsupport::WriteFile(Path(i), bytes));
      records.push_back({KeyOf(bytes), CheckOf(bytes), u"Size." + halvex::Utf8ToUtf16(std::to_string(sizes_[i]))});
      keys_.push_back(records.back().key);
    }
    std::u16string text;
    ASSERT_TRUE(virusdb::FormatScript(records, &text));
    ASSERT_TRUE(testsupport::WriteFile(dir_.File("script.txt"), virusdb::ScrambleScript(text, kMask)));
    const std::u16string volume = testsupport::ToU16(dir_.File("HalvexDB.cdb"));
    ASSERT_EQ(virusdb::BuildDefinitionStoreAt(volume, testsupport::ToU16(dir_.File("script.txt")), kMask), kStoreBuilt);
    ASSERT_EQ(db_.OpenForReading(volume.c_str()), kVirusDBOpened);
  }
  std::string Path(size_t i) const { return dir_.File("file" + std::to_string(i) + ".bin"); }

  testsupport::TempDir dir_;
  CVirusDB db_;
  std::vector<uint32_t> keys_;
};

TEST_F(FileScanTest, CheckValueReadInChunksMatchesEverySize) {
  CFileScanner scanner(db_, true, false);
  for (size_t i = 0; i < sizes_.size(); ++i) {
    char16_t name[virusdb::kNameUnits] = {};
    int error = 0;
    ASSERT_EQ(scanner.Scan(Path(i).c_str(), name, &error), FileScanResult::kFound) << sizes_[i];
    EXPECT_EQ(halvex::Utf16ToUtf8(name), "Size." + std::to_string(sizes_[i]));

    // The last byte the check value covers, and the one after it, which it
    // leaves out (in the second half of a block, or the odd last byte).
    std::string bytes;
    ASSERT_TRUE(testsupport::ReadFile(Path(i), &bytes));
    const size_t covered = CoveredOffsets(bytes.size()).back();
    std::string changed = bytes;
    changed[covered] ^= 1;
    ASSERT_TRUE(testsupport::WriteFile(dir_.File("changed"), changed));
    EXPECT_EQ(scanner.Scan(dir_.File("changed").c_str(), name, &error), FileScanResult::kClean) << sizes_[i];
    if (covered + 1 < 2048) continue;  // inside the first block the key sees it
    changed = bytes;
    changed[covered + 1] ^= 1;
    ASSERT_TRUE(testsupport::WriteFile(dir_.File("changed"), changed));
    EXPECT_EQ(scanner.Scan(dir_.File("changed").c_str(), name, &error), FileScanResult::kFound) << sizes_[i];
  }
}

// The filter never rules out a key the store has, and rules out most
// others; before it is built, and when the store cannot be read, it rules
// out nothing.
TEST_F(FileScanTest, KeyFilterKeepsEveryKeyOfTheStore) {
  CKeyFilter filter;
  for (uint32_t key = 0; key < 1000; ++key) EXPECT_TRUE(filter.MayHold(key * 7919u)) << "not built yet";
  uint64_t count = 0;
  EXPECT_FALSE(filter.Build(testsupport::ToU16(dir_.File("script.txt")), &count)) << "not a store";
  EXPECT_TRUE(filter.MayHold(12345));
  ASSERT_TRUE(filter.Build(testsupport::ToU16(dir_.File("HalvexDB.cdb")), &count));
  EXPECT_EQ(count, sizes_.size());
  for (const uint32_t key : keys_) EXPECT_TRUE(filter.MayHold(key)) << key;
  size_t maybe = 0;
  for (uint32_t key = 0; key < 100000; ++key) maybe += filter.MayHold(key * 2654435761u) ? 1 : 0;
  EXPECT_LT(maybe, 100u) << "eleven keys set at most eleven bits of 2**24";

  CFileScanner scanner(db_, true, false, &filter);
  char16_t name[virusdb::kNameUnits];
  int error = 0;
  for (size_t i = 0; i < sizes_.size(); ++i) {
    EXPECT_EQ(scanner.Scan(Path(i).c_str(), name, &error), FileScanResult::kFound) << sizes_[i];
  }
}

TEST_F(FileScanTest, FileTypeRuleOnThePathsBytes) {
  std::string bytes;
  ASSERT_TRUE(testsupport::ReadFile(Path(0), &bytes));
  const struct {
    std::string name;
    std::string bytes;
    FileScanResult result;
  } cases[] = {
      {"setup.EXE", bytes, FileScanResult::kFound},
      {"mydll", bytes, FileScanResult::kFound},
      {"caf\xe9.dLl", bytes, FileScanResult::kFound},
      {"readme.txt", bytes, FileScanResult::kNotSelected},
      {"exe.txt\xff", bytes, FileScanResult::kNotSelected},
      {"payload", "MSCF" + bytes.substr(4), FileScanResult::kClean},  // a cabinet by its first bytes
      {"ab", "MSC", FileScanResult::kNotSelected},
  };
  CFileScanner scanner(db_, false, false);
  for (const auto& c : cases) {
    ASSERT_TRUE(WriteRaw(dir_.File(c.name), c.bytes));
    char16_t name[virusdb::kNameUnits];
    int error = 0;
    EXPECT_EQ(scanner.Scan(dir_.File(c.name).c_str(), name, &error), c.result) << c.name;
  }
  CFileScanner cabinets(db_, false, true);
  char16_t name[virusdb::kNameUnits];
  int error = 0;
  ASSERT_EQ(cabinets.Scan(dir_.File("payload").c_str(), name, &error), FileScanResult::kCabinet);
  const int fd = cabinets.TakeCabinet();
  ASSERT_GE(fd, 0);
  EXPECT_EQ(cabinets.ScanOpenFile(fd, name, &error), FileScanResult::kClean);
  close(fd);
}

// A file that is gone by the time it is opened (it vanished after the walk
// listed it), or whose read fails, gives its error, not a clean result.
TEST_F(FileScanTest, FilesThatCannotBeReadGiveTheirError) {
  const struct {
    std::string path;
    int error;
  } cases[] = {
      {dir_.File("vanished.exe"), ENOENT},
      {"/proc/self/mem", EIO},
  };
  CFileScanner scanner(db_, true, false);
  for (const auto& c : cases) {
    char16_t name[virusdb::kNameUnits];
    int error = 0;
    EXPECT_EQ(scanner.Scan(c.path.c_str(), name, &error), FileScanResult::kUnreadable) << c.path;
    EXPECT_EQ(error, c.error) << c.path;
    EXPECT_EQ(scanner.ScanMember(c.path.c_str(), name, &error), FileScanResult::kUnreadable) << c.path;
  }
}

}  // namespace
