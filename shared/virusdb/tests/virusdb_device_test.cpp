// On the device: the store is built from script.txt in the program folder,
// opened from there, and finds a sample file and a sample text.
#include <gtest/gtest.h>

#include <windows.h>

#include "samples/sample_files.h"
#include "shared/program_folder/program_folder.h"
#include "shared/service_settings/portable_file.h"
#include "shared/service_settings/service_settings.h"
#include "shared/text/utf.h"
#include "shared/virusdb/definition_import.h"
#include "shared/virusdb/definition_script.h"
#include "shared/virusdb/signature_rules.h"
#include "shared/virusdb/virus_db.h"

namespace {

// The path ends with a backslash, as the test asserts, so file names are appended to it directly.
std::u16string Folder() {
  wchar_t folder[kProgramPathMax] = {};
  GetProgramFolder(folder);
  return AsU16(folder);
}

bool WriteScript(const std::u16string& path, const std::vector<virusdb::DefinitionRecord>& records) {
  std::u16string text;
  if (!virusdb::FormatScript(records, &text)) return false;
  // The key comes from the program's own settings and not from a constant, so the script is
  // scrambled with the key configured on this device.
  const uint8_t mask = halvex::ReadProgramServiceSettings().scramble_key;
  return halvex::WriteWholeFile(path.c_str(), virusdb::ScrambleScript(text, mask));
}

TEST(DefinitionStoreOnDevice, BuildOpenAndScanFromTheProgramFolder) {
  const std::u16string folder = Folder();
  ASSERT_FALSE(folder.empty());
  ASSERT_EQ(folder.back(), u'\\');
  // A store left by an earlier run would make the first build below answer kStorePresent instead
  // of kStoreBuilt.
  halvex::DeleteFileU16((folder + u"HalvexDB.cdb").c_str());

  const std::u16string sample = folder + u"sample-dropper.exe";
  const std::u16string clean = folder + u"clean.exe";
  // Both samples are made with size 5,000, and the signatures are computed from the written files,
  // so the script needs no fixed values.
  ASSERT_TRUE(halvex::WriteWholeFile(sample.c_str(), halvexsamples::SampleExecutable("Dropper", 5000)));
  ASSERT_TRUE(halvex::WriteWholeFile(clean.c_str(), halvexsamples::SampleExecutable("Clean", 5000)));
  const std::u16string sms = halvex::Utf8ToUtf16(halvexsamples::kSampleSmsBody);

  CCrc16 crc;
  uint8_t work[2048];
  virusdb::Signature file_sig, text_sig;
  ASSERT_TRUE(virusdb::FileSignature(crc, sample.c_str(), work, &file_sig));
  ASSERT_TRUE(virusdb::TextSignature(crc, sms.data(), sms.size(), &text_sig));
  ASSERT_TRUE(WriteScript(folder + u"script.txt", {{file_sig.key, file_sig.check, u"Halvex.Sample.Dropper"},
                                                   {text_sig.key, text_sig.check, u"Halvex.Sample.Sms"}}));

  EXPECT_EQ(BuildDefinitionStore(), kStoreBuilt);
  // A second build finds the store in place and says so instead of building again.
  EXPECT_EQ(BuildDefinitionStore(), kStorePresent);

  CVirusDB db;
  ASSERT_EQ(db.Open(), kVirusDBOpened);
  wchar_t name[64] = L"untouched";
  ASSERT_TRUE(db.ScanFile(sample.c_str(), work, AsU16(name)));
  EXPECT_STREQ(name, L"Halvex.Sample.Dropper");
  // The buffer still holds the file's name, so the match must replace it, terminator included.
  ASSERT_TRUE(db.ScanText(sms.size(), sms.data(), AsU16(name)));
  EXPECT_STREQ(name, L"Halvex.Sample.Sms");
  // The clean file is not found yet. The same file is detected further down, and only the appended
  // record makes the difference.
  EXPECT_FALSE(db.ScanFile(clean.c_str(), work, AsU16(name)));

  // A downloaded script is appended while the store is open, and deleted.
  virusdb::Signature clean_sig;
  ASSERT_TRUE(virusdb::FileSignature(crc, clean.c_str(), work, &clean_sig));
  const std::u16string download = folder + u"HalvexVirusDb\\0001.scrt";
  // The result is ignored because the call also fails when the folder is left from an earlier run.
  // A folder that is really absent shows up when the script cannot be written.
  CreateDirectoryW(AsWide((folder + u"HalvexVirusDb").c_str()), nullptr);
  ASSERT_TRUE(WriteScript(download, {{clean_sig.key, clean_sig.check, u"Halvex.Sample.Appended"}}));
  EXPECT_TRUE(AppendDefinitions(AsWide(download.c_str())));
  EXPECT_FALSE(halvex::FileExistsU16(download.c_str()));
  bool seen = false;
  // The open store may see the new record only after a delay, so the scan is repeated for up to
  // about five seconds.
  for (int i = 0; i < 100 && !seen; ++i) {
    seen = db.ScanFile(clean.c_str(), work, AsU16(name));
    if (!seen) Sleep(50);
  }
  EXPECT_TRUE(seen);
  EXPECT_STREQ(name, L"Halvex.Sample.Appended");
  db.Close();
}

}  // namespace
