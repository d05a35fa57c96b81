/*
 * Checks the selection rule against a fake file whose opening bytes come from a string. The fake
 * also counts its reads, so the tests can tell when a decision was made from the setting or the
 * path alone.
 */
#include "shared/file_types/file_type_rule.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct Head {
  const char* bytes;
  int reads = 0;
};

// Stands in for a file read: it copies at most four bytes and returns the count. The length comes
// from strlen, so "MSC" returns 3 and is too short to be a cabinet.
size_t ReadHead(void* context, uint8_t* head) {
  auto* h = static_cast<Head*>(context);
  ++h->reads;
  const size_t n = strlen(h->bytes) < kCabinetMagicBytes ? strlen(h->bytes) : kCabinetMagicBytes;
  memcpy(head, h->bytes, n);
  return n;
}

TEST(FileTypeRule, ExecutableSettingSelectsByNameOrCabinetMagic) {
  const struct {
    const char16_t* path;
    const char* head;
    bool selected;
  } cases[] = {
      {u"\\Windows\\setup.EXE", "", true},   {u"\\lib.dll", "", true},          {u"\\My Documents\\mydll", "", true},
      {u"\\Temp\\payload", "MSCF\0", true},  {u"\\readme.txt", "MZ\x90", false}, {u"\\a.ex", "", false},
      {u"\\x.DlL", "", true},                {u"\\short", "MSC", false},        {u"\\mscf", "mscf", false},
      {u"exe", "", true},                    {u"xe", "", false},                {u"\\cab.cab", "MSCFxyz", true},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    // A new Head for each case starts the read count at zero.
    Head head{cases[i].head};
    EXPECT_EQ(FileTypeSelects(kFileTypesExecutable, cases[i].path, ReadHead, &head), cases[i].selected) << "case " << i;
  }
}

TEST(FileTypeRule, TheFileIsReadOnlyWhenTheNameDoesNotDecide) {
  Head head{"MSCF"};
  EXPECT_TRUE(FileTypeSelects(kFileTypesExecutable, u"\\a.exe", ReadHead, &head));
  EXPECT_EQ(head.reads, 0);
  EXPECT_TRUE(FileTypeSelects(kFileTypesAll, u"\\readme.txt", ReadHead, &head));
  // Still zero, because the all-files setting returns before the callback is reached.
  EXPECT_EQ(head.reads, 0);
  EXPECT_TRUE(FileTypeSelects(kFileTypesExecutable, u"\\readme.txt", ReadHead, &head));
  EXPECT_EQ(head.reads, 1);
  // Without a callback a path that does not decide counts as not selected.
  EXPECT_FALSE(FileTypeSelects(kFileTypesExecutable, u"\\readme.txt", nullptr, nullptr));
}

TEST(FileTypeRule, UnknownCodesActAsExecutableFiles) {
  Head head{"text"};
  // Codes on both sides of the known pair are tried, and "text" is not a cabinet's start, so only
  // the path can select a file here.
  EXPECT_FALSE(FileTypeSelects(0, u"\\readme.txt", ReadHead, &head));
  EXPECT_FALSE(FileTypeSelects(202, u"\\readme.txt", ReadHead, &head));
  EXPECT_TRUE(FileTypeSelects(1, u"\\run.exe", ReadHead, &head));
}

}  // namespace
