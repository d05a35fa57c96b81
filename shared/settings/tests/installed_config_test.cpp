/*
 * Turns the generated configuration into a real file and loads it through LoadSettingsAtStartup,
 * to check the state in which a newly installed program starts.
 */
#include <gtest/gtest.h>

#include <string>

#include "shared/settings/settings_store.h"
#include "testsupport/test_support.h"

namespace {

// Takes two digits per byte, so "4A00" gives 4A and 00; an odd last digit is dropped, and a pair
// such as "zz" makes std::stoi throw.
std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

}  // namespace

// The file the package installs, as the build generated it.
TEST(InstalledConfig, StartsAFirstRunWithProtectionOnStartAtPowerOnBothSchedulesCabinetsExtractedAndNoScanYet) {
  const std::string bytes = FromHex(HALVEX_INSTALLED_CONFIG_HEX);
  ASSERT_EQ(bytes.size(), kConfigFileSize);
  testsupport::TempDir dir;
  const std::string file = dir.File("Config.dat");
  ASSERT_TRUE(testsupport::WriteFile(file, bytes));
  const std::u16string path = testsupport::ToU16(file);
  SettingsMirror m;
  ASSERT_TRUE(LoadSettingsAtStartup(path.c_str(), &m));
  // The load has just cleared this bit in the file; the mirror still shows the value from before.
  EXPECT_EQ(m.firstRun, 1u);
  EXPECT_EQ(m.protection, 1u);
  EXPECT_EQ(m.startAtPowerOn, 1u) << "the installer places the startup shortcut, so the page shows it on";
  EXPECT_TRUE(ScheduleYearIsSet(m.scanTime));
  EXPECT_TRUE(ScheduleYearIsSet(m.updateTime));
  EXPECT_EQ(kArchivesOptions.Code(m.archives), kCodeExtractingScan) << "cabinets are scanned member by member";
  EXPECT_EQ(std::u16string(m.lastScanText), u"Never");
}
