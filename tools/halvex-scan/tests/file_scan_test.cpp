// The desktop scan of one file: the check value read in large chunks
// against a bit-by-bit reference, the file-type rule on the path's bytes,
// and files that cannot be read.
#include "tools/halvex-scan/file_scan.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "shared/text/utf.h"
#include "shared/virusdb/definition_import.h"
#include "shared/virusdb/definition_script.h"
#include "shared/virusdb/store_schema.h"
#include "shared/virusdb/virus_db.h"
#include "tools/halvex-scan/check_crc.h"
#include "tools/halvex-scan/key_filter.h"
#include "tools/halvex-scan/key_filter_cache.h"
#include "tools/halvex-scan/store_identity.h"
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


// The check value's CRC gives the bit-by-bit values for runs of every
// length around its 16- and 64-byte steps, taken whole or in pieces that
// continue one another.
TEST(CheckValueCrcTest, MatchesTheBitwiseCrc) {
  const std::string bytes = Bytes(5000, 77);
  const struct {
    size_t first, last;  // lengths
  } ranges[] = {{0, 300}, {1000, 1100}, {4900, 5000}};
  CCheckValueCrc crc;
  for (const auto& r : ranges)
    for (size_t n = r.first; n <= r.last; ++n) {
      const uint16_t expected = BitwiseCrc(bytes.substr(0, n));
      const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.data());
      crc.Reset();
      crc.Update(p, n);
      EXPECT_EQ(crc.Value(), expected) << n;
      for (const size_t cut : {size_t{1}, size_t{31}, size_t{32}, n / 2, n > 70 ? n - 70 : 0}) {
        if (cut > n) continue;
        crc.Reset();
        crc.Update(p, cut);
        crc.Update(p + cut, n - cut);
        EXPECT_EQ(crc.Value(), expected) << n << " cut at " << cut;
      }
    }
  const std::string ones(4096, '\xff');
  crc.Reset();
  crc.Update(reinterpret_cast<const uint8_t*>(ones.data()), ones.size());
  EXPECT_EQ(crc.Value(), BitwiseCrc(ones));
  if (!crc.fast()) GTEST_LOG_(INFO) << "no carry-less multiplication here: the table's path was tested";
}

// The key of a block with this upper half and first byte: its lower half
// is the upper half plus the CRC of the first byte and 1,023 zero bytes.
uint32_t BlockKey(uint16_t upper, uint8_t first) {
  return (static_cast<uint32_t>(upper) << 16) |
         static_cast<uint16_t>(upper ^ BitwiseCrc(std::string(1, static_cast<char>(first)) + std::string(1023, '\0')));
}

// Blocks with different keys never share a bit, so a clear bit rules a
// block's key out and a set one is that key's own.
TEST_F(FileScanTest, KeyFilterBitsTellBlockKeysApart) {
  std::set<uint16_t> uppers = {0x0000, 0x0001, 0x00FF, 0x8000, 0xFFFF};
  for (uint32_t x = 1; uppers.size() < 40; x = x * 1103515245u + 12345u) uppers.insert(static_cast<uint16_t>(x >> 8));
  std::set<uint32_t> bits;
  for (const uint16_t upper : uppers)
    for (unsigned first = 0; first < 256; ++first)
      bits.insert(CKeyFilter::Bit(BlockKey(upper, static_cast<uint8_t>(first))));
  EXPECT_EQ(bits.size(), uppers.size() * 256);
  for (const uint32_t bit : bits) EXPECT_LT(bit, 1u << CKeyFilter::kBits);
  std::string block;
  ASSERT_TRUE(testsupport::ReadFile(Path(0), &block));
  EXPECT_EQ(KeyOf(block), BlockKey(static_cast<uint16_t>(KeyOf(block) >> 16), static_cast<uint8_t>(block[0])));
}

class KeptFilterTest : public FileScanTest {
 protected:
  void SetUp() override {
    FileScanTest::SetUp();
    volume_ = dir_.File("HalvexDB.cdb");
  }
  // Waits until the store's last change is far enough back for a filter
  // read now to be kept.
  void WaitUntilSettled() {
    for (int i = 0; i < 100; ++i) {
      StoreIdentity identity;
      ASSERT_TRUE(ReadStoreIdentity(volume_, &identity));
      if (!ChangedTooRecently(identity, WallClockNs())) return;
      testsupport::SleepMs(50);
    }
    FAIL() << "the store's times stay in the future";
  }
  // Builds the filter as a scan does and checks that it was kept.
  void Keep(const CKeyFilterCache& cache) {
    WaitUntilSettled();
    CKeyFilter filter;
    uint64_t count = 0;
    ASSERT_TRUE(cache.BuildAndKeep(&filter, &count));
    EXPECT_EQ(testsupport::FileSize(cache.beside_path()), static_cast<long long>(CKeyFilterCache::kFileBytes));
  }
  // A filter filled from a kept file, checked against the store's keys.
  void ExpectLoads(const CKeyFilterCache& cache, size_t keys) {
    CKeyFilter filter;
    uint64_t count = 0;
    ASSERT_TRUE(cache.Load(&filter, &count));
    EXPECT_TRUE(filter.ready());
    EXPECT_EQ(count, keys);
    for (const uint32_t key : keys_) EXPECT_TRUE(filter.MayHold(key)) << key;
    EXPECT_FALSE(filter.MayHold(BlockKey(0x1234, 0x56)));
  }
  void ExpectIgnored(const CKeyFilterCache& cache, const std::string& what) {
    CKeyFilter filter;
    uint64_t count = 7;
    EXPECT_FALSE(cache.Load(&filter, &count)) << what;
    EXPECT_FALSE(filter.ready()) << what;
    EXPECT_EQ(count, 7u) << what;
    for (const uint32_t key : keys_) EXPECT_TRUE(filter.MayHold(key)) << what;
  }
  // A store of the fixture's records and one more, at volume.
  void RebuildWithOneMore(const std::string& extra_file, uint32_t* extra_key) {
    std::vector<virusdb::DefinitionRecord> records;
    for (size_t i = 0; i < sizes_.size(); ++i) {
      std::string bytes;
      ASSERT_TRUE(testsupport::ReadFile(Path(i), &bytes));
      records.push_back({KeyOf(bytes), CheckOf(bytes), u"Size"});
    }
    const std::string bytes = Bytes(9000, 99);
    ASSERT_TRUE(testsupport::WriteFile(extra_file, bytes));
    *extra_key = KeyOf(bytes);
    records.push_back({*extra_key, CheckOf(bytes), u"Only.In.The.New.Store"});
    std::u16string text;
    ASSERT_TRUE(virusdb::FormatScript(records, &text));
    ASSERT_TRUE(testsupport::WriteFile(dir_.File("script2.txt"), virusdb::ScrambleScript(text, kMask)));
    const std::string built = dir_.File("new.cdb");
    ASSERT_EQ(virusdb::BuildDefinitionStoreAt(testsupport::ToU16(built), testsupport::ToU16(dir_.File("script2.txt")),
                                              kMask),
              kStoreBuilt);
    ASSERT_EQ(rename(built.c_str(), volume_.c_str()), 0);
  }

  std::string volume_;
};

// A filter is written for the next run and read back whole; once the store
// has changed in any way it is not used, and the filter built anew holds
// the new store's keys.
TEST_F(KeptFilterTest, UsedOnlyWhileTheStoreIsUnchanged) {
  const CKeyFilterCache cache(volume_, dir_.File("user"));
  ExpectIgnored(cache, "nothing kept yet");
  Keep(cache);
  ExpectLoads(cache, sizes_.size());

  const struct {
    const char* what;
    std::function<void()> change;
    std::string undo;  // a file to remove after the case
  } changes[] = {
      {"the store's time set back",
       [&] {
         const struct timespec times[2] = {{1000000, 0}, {1000000, 0}};
         ASSERT_EQ(utimensat(AT_FDCWD, volume_.c_str(), times, 0), 0);
       },
       ""},
      {"a log of changes beside the store",
       [&] { ASSERT_TRUE(testsupport::WriteFile(volume_ + "-wal", std::string(32, 'w'))); }, volume_ + "-wal"},
      {"a rollback journal beside the store",
       [&] { ASSERT_TRUE(testsupport::WriteFile(volume_ + "-journal", std::string(32, 'j'))); },
       volume_ + "-journal"},
  };
  db_.Close();  // no connection of the fixture's beside the store's files
  for (const auto& c : changes) {
    Keep(cache);
    ExpectLoads(cache, sizes_.size());
    c.change();
    ExpectIgnored(cache, c.what);
    if (!c.undo.empty()) {
      ASSERT_EQ(unlink(c.undo.c_str()), 0);
    }
  }

  // A store with one key more, under the same name: the kept filter (which
  // would rule the new key out) is not used, and the file is found.
  Keep(cache);
  CKeyFilter old_filter;
  uint64_t count = 0;
  ASSERT_TRUE(cache.Load(&old_filter, &count));
  uint32_t extra_key = 0;
  const std::string extra_file = dir_.File("extra.bin");
  RebuildWithOneMore(extra_file, &extra_key);
  EXPECT_FALSE(old_filter.MayHold(extra_key)) << "the old filter would not have missed the file";
  ExpectIgnored(cache, "a new store");
  CKeyFilter filter;
  ASSERT_TRUE(cache.BuildAndKeep(&filter, &count));
  EXPECT_EQ(count, sizes_.size() + 1);
  CVirusDB db;
  ASSERT_EQ(db.OpenForReading(testsupport::ToU16(volume_).c_str()), kVirusDBOpened);
  CFileScanner scanner(db, true, false, &filter);
  char16_t name[virusdb::kNameUnits] = {};
  int error = 0;
  EXPECT_EQ(scanner.Scan(extra_file.c_str(), name, &error), FileScanResult::kFound);
  EXPECT_EQ(halvex::Utf16ToUtf8(name), "Only.In.The.New.Store");
}

// A kept file that is short, long, of another layout or damaged is never
// used; the next build writes a good one over it.
TEST_F(KeptFilterTest, DamagedFilesAreIgnored) {
  const CKeyFilterCache cache(volume_, std::string());
  Keep(cache);
  std::string good;
  ASSERT_TRUE(testsupport::ReadFile(cache.beside_path(), &good));
  ASSERT_EQ(good.size(), CKeyFilterCache::kFileBytes);
  const size_t header = CKeyFilterCache::kHeaderBytes;
  // The byte that holds the bit of the first signed file's key.
  const uint32_t bit = CKeyFilter::Bit(keys_[0]);
  const size_t key_byte = header + bit / 8;
  ASSERT_NE(good[key_byte] & (1 << (bit % 8)), 0) << "bits are words in this machine's order";

  auto flipped = [&](size_t at, int mask) {
    std::string bytes = good;
    bytes[at] = static_cast<char>(bytes[at] ^ mask);
    return bytes;
  };
  std::string no_bits = good;
  memset(&no_bits[header], 0, no_bits.size() - header);
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"the header alone", good.substr(0, header)},
      {"one byte short", good.substr(0, good.size() - 1)},
      {"one byte more", good + '\0'},
      {"another name", flipped(0, 0x20)},
      {"another layout version", flipped(8, 1)},
      {"another filter size", flipped(12, 1)},
      {"another hash of keys", flipped(16, 1)},
      {"another key count", flipped(24, 1)},
      {"another store inode", flipped(48, 1)},
      {"another checksum", flipped(header - 8, 1)},
      {"a key's bit cleared", flipped(key_byte, 1 << (bit % 8))},
      {"every bit cleared", no_bits},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(testsupport::WriteFile(cache.beside_path(), c.bytes));
    ExpectIgnored(cache, c.what);
  }
  // A good file that others could have changed, or that someone else wrote.
  ASSERT_TRUE(testsupport::WriteFile(cache.beside_path(), good));
  ASSERT_EQ(chmod(cache.beside_path().c_str(), 0666), 0);
  ExpectIgnored(cache, "writable by others");
  ASSERT_EQ(chmod(cache.beside_path().c_str(), 0644), 0);
  ExpectLoads(cache, sizes_.size());
  if (geteuid() == 0) {
    ASSERT_EQ(chown(cache.beside_path().c_str(), 4242, 4242), 0);
    ExpectIgnored(cache, "another user's");
  }
  ASSERT_EQ(unlink(cache.beside_path().c_str()), 0);
  ASSERT_EQ(mkdir(cache.beside_path().c_str(), 0700), 0);
  ExpectIgnored(cache, "a folder");
  ASSERT_EQ(rmdir(cache.beside_path().c_str()), 0);
  ASSERT_TRUE(testsupport::WriteFile(cache.beside_path(), no_bits));
  Keep(cache);
  ExpectLoads(cache, sizes_.size());
}

// Where the store's folder takes no file, the filter is kept in the user's
// folder (made when missing), and read from there.
TEST_F(KeptFilterTest, KeptInTheUserFolderWhenNotBesideTheStore) {
  const CKeyFilterCache cache(volume_, dir_.File("home-cache/halvex-scan"));
  ASSERT_EQ(mkdir(cache.beside_path().c_str(), 0700), 0);  // no file can be put there
  WaitUntilSettled();
  CKeyFilter filter;
  uint64_t count = 0;
  ASSERT_TRUE(cache.BuildAndKeep(&filter, &count));
  EXPECT_EQ(testsupport::FileSize(cache.folder_path()), static_cast<long long>(CKeyFilterCache::kFileBytes));
  EXPECT_EQ(cache.folder_path().compare(0, dir_.File("home-cache/halvex-scan/").size(),
                                        dir_.File("home-cache/halvex-scan/")),
            0)
      << cache.folder_path();
  ExpectLoads(cache, sizes_.size());
  const CKeyFilterCache nowhere(volume_, std::string());
  ExpectIgnored(nowhere, "no folder");
}

// A filter read from a store changed a moment before is not kept: a change
// made just after could leave the store's times as they were.
TEST_F(KeptFilterTest, NotKeptRightAfterAChange) {
  const CKeyFilterCache cache(volume_, std::string());
  ASSERT_EQ(utimensat(AT_FDCWD, volume_.c_str(), nullptr, 0), 0);  // changed now
  CKeyFilter filter;
  uint64_t count = 0;
  ASSERT_TRUE(cache.BuildAndKeep(&filter, &count));
  EXPECT_EQ(count, sizes_.size());
  EXPECT_EQ(testsupport::FileSize(cache.beside_path()), -1);
  StoreIdentity identity;
  ASSERT_TRUE(ReadStoreIdentity(volume_, &identity));
  EXPECT_TRUE(ChangedTooRecently(identity, WallClockNs()));
  const uint64_t last = std::max(identity.files[0].modified_ns, identity.files[0].changed_ns);
  EXPECT_FALSE(ChangedTooRecently(identity, last + 3000000001ull));
}

}  // namespace
