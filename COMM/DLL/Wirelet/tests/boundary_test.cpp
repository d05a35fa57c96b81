// The library boundary as a separately built caller sees it: the block's
// layout, the records of the notifications, the progress arithmetic and
// the local names of server files.
#include <cstddef>
#include <string>

#include <gtest/gtest.h>

#include "COMM/DLL/Wirelet/boundary/download_progress.h"
#include "COMM/DLL/Wirelet/boundary/local_name.h"
#include "COMM/DLL/Wirelet/boundary/transaction_params.h"

namespace wirelet {
namespace {

// A separately built caller fills this block by raw offsets, so a moved field would be misread
// rather than rejected. The last row and the size belong together: message starts at 1492 and
// takes the remaining 2048 bytes up to 3540.
TEST(TransactionParamsLayout, EveryFieldAtItsOffset) {
  struct Row {
    const char* field;
    size_t offset;
    size_t expected;
  };
  const Row rows[] = {
      {"primary address", offsetof(TransactionParams, primary_address), 0},
      {"component address", offsetof(TransactionParams, component_address), 512},
      {"notify window", offsetof(TransactionParams, notify_window), 1024},
      {"destination", offsetof(TransactionParams, destination), 1028},
      {"connection kind", offsetof(TransactionParams, connection_kind), 1044},
      {"client version", offsetof(TransactionParams, client_version), 1108},
      {"reserved", offsetof(TransactionParams, reserved), 1112},
      {"time-out", offsetof(TransactionParams, timeout_ms), 1116},
      {"command", offsetof(TransactionParams, command), 1120},
      {"mandatory", offsetof(TransactionParams, mandatory), 1124},
      {"silent", offsetof(TransactionParams, silent), 1128},
      {"proxy", offsetof(TransactionParams, proxy), 1132},
      {"name", offsetof(TransactionParams, name), 1260},
      {"telephone", offsetof(TransactionParams, telephone), 1324},
      {"mail", offsetof(TransactionParams, mail), 1364},
      {"message", offsetof(TransactionParams, message), 1492},
  };
  for (const Row& row : rows) EXPECT_EQ(row.offset, row.expected) << row.field;
  EXPECT_EQ(sizeof(TransactionParams), 3540u);
  // Held at four bytes because a window handle is eight in a 64-bit build and would push
  // destination and all later fields from their offsets.
  EXPECT_EQ(sizeof(TransactionParams{}.notify_window), 4u);
}

// The offsets also fix the sizes of the text fields before them: path runs from 4 to 516 and
// folder from 516 to 1028, 512 bytes each.
TEST(NotifyRecords, Layouts) {
  EXPECT_EQ(offsetof(QuestionRecord, answer), 2048u);
  EXPECT_EQ(sizeof(TransactionResult), 8u);
  EXPECT_EQ(offsetof(ImportRequest, path), 4u);
  EXPECT_EQ(offsetof(ImportRequest, folder), 516u);
  EXPECT_EQ(offsetof(ImportRequest, reserved2), 1028u);
}

// The percentage counts the bytes finished before plus those of the current download: 300 + 200 of
// 1000 is 50.
TEST(DownloadPercent, Arithmetic) {
  struct Row {
    DownloadMode mode;
    uint64_t before;
    uint32_t current;
    uint64_t total;
    uint32_t expected;
  };
  // 999 of 1000 would be 99.9 and must give 99. The last row multiplies a full 32-bit count by
  // 100, which needs 64-bit arithmetic to come out as 100. A total of 0 must give 0 instead of a
  // division by zero.
  const Row rows[] = {
      {DownloadMode::kNone, 10, 10, 100, 0},          // no download running
      {DownloadMode::kFiles, 0, 0, 0, 0},             // a total of 0
      {DownloadMode::kFiles, 0, 500, 0, 0},
      {DownloadMode::kFiles, 0, 0, 1000, 0},
      {DownloadMode::kFiles, 300, 200, 1000, 50},
      {DownloadMode::kFiles, 0, 999, 1000, 99},       // rounds down
      {DownloadMode::kComponents, 1000, 500, 1000, 150},  // may pass 100
      {DownloadMode::kFiles, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 100},  // no overflow
  };
  for (const Row& row : rows) {
    EXPECT_EQ(DownloadPercent(row.mode, row.before, row.current, row.total), row.expected)
        << row.before << "+" << row.current << "/" << row.total;
  }
}

TEST(PlainLocalName, ServerNamesNeverLeaveTheFolder) {
  struct Row {
    std::u16string server;
    bool ok;
    std::u16string local;
  };
  // Backslash, slash and colon all end a folder part, and only what follows the last of them is
  // kept. The name is refused if that remainder is empty, "." or "..", or holds a control
  // character such as the \001 in the last row.
  const Row rows[] = {
      {u"2008013101\\update.scrt", true, u"update.scrt"},
      {u"update.scrt", true, u"update.scrt"},
      {u"..\\..\\Windows\\evil.scrt", true, u"evil.scrt"},
      {u"..\\", false, u""},
      {u"..", false, u""},
      {u".", false, u""},
      {u"C:evil.scrt", true, u"evil.scrt"},
      {u"\\\\server\\share\\x.scrt", true, u"x.scrt"},
      {u"a/../b.scrt", true, u"b.scrt"},
      {u"dir\\", false, u""},
      {u"", false, u""},
      {u"bad\001name", false, u""},
  };
  for (const Row& row : rows) {
    // Starting from "junk" shows that a refused name also clears the output, so a caller cannot go
    // on with an old name.
    std::u16string local = u"junk";
    EXPECT_EQ(PlainLocalName(row.server, 128, &local), row.ok) << std::string(row.server.begin(), row.server.end());
    EXPECT_EQ(local, row.local);
  }
  // The limit of 128 units includes the terminator: 127 characters pass and 128 fail, with no
  // cutting to fit.
  std::u16string local;
  EXPECT_TRUE(PlainLocalName(std::u16string(127, u'a'), 128, &local));
  EXPECT_FALSE(PlainLocalName(std::u16string(128, u'a'), 128, &local));
  // Unlike PlainLocalName, this check strips nothing: a name with a folder or drive part is
  // refused outright.
  EXPECT_TRUE(IsPlainFileName(u"Killer.exe", 260));
  EXPECT_FALSE(IsPlainFileName(u"..\\Killer.exe", 260));
  EXPECT_FALSE(IsPlainFileName(u"C:Killer.exe", 260));
}

}  // namespace
}  // namespace wirelet
