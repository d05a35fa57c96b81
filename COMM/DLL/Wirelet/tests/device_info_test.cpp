// The device information over the handset's "\Windows\Handset.ini", which
// each test writes into its device.
#include <gtest/gtest.h>

#include <string>

#include "COMM/DLL/Wirelet/device/device_identity.h"
#include "COMM/DLL/Wirelet/device/device_services.h"
#include "platform/sms/sms.h"
#include "testsupport/test_support.h"

namespace wirelet {
namespace {

// Removes the handset file after each test, so that the next one does not read figures or lines
// left behind.
class Handset : public ::testing::Test {
 protected:
  // The directory may exist already, so that call's result is ignored. A failed assertion here
  // leaves only this helper; the calling test runs on.
  void Write(const std::string& text) {
    CreateDirectoryW(L"\\Windows", nullptr);
    ASSERT_TRUE(testsupport::WriteFile("\\Windows\\Handset.ini", text));
  }
  void TearDown() override { DeleteFileW(L"\\Windows\\Handset.ini"); }
};

const char kLine[] =
    "[Line]\nName=Cellular Line\nManufacturer=HTC\nModel=Touch Diamond\n"
    "SerialNumber=354136020511234\nSubscriberNumber=460001234567890\n";

// The machine name is maker and model joined by a space, and mcc_mnc is the first five digits of
// the subscriber number: 460001234567890 gives 46000.
TEST_F(Handset, IdentityOfTheCellularLine) {
  Write(kLine);
  DeviceIdentity identity;
  ASSERT_TRUE(ReadDeviceIdentity(&identity));
  EXPECT_STREQ(identity.machine, L"HTC Touch Diamond");
  EXPECT_STREQ(identity.imei, L"354136020511234");
  EXPECT_STREQ(identity.imsi, L"460001234567890");
  EXPECT_STREQ(identity.mcc_mnc, L"46000");
}

// A null expectation means the text is not compared, only its length. Failing rows expect empty
// strings, so the identity must hold no leftovers when the call returns false.
TEST_F(Handset, IdentityCases) {
  struct Case {
    const char* what;
    std::string file;
    bool ok;
    const wchar_t *machine, *imei, *imsi, *mcc_mnc;
  } cases[] = {
      {"the later of two cellular lines",
       "[Line]\nName=Cellular Line\nManufacturer=First\nSerialNumber=1\nSubscriberNumber=111111\n"
       "[Line]\nName=Bluetooth\nManufacturer=Other\n"
       "[Line]\nName=Cellular Line\nManufacturer=Second\nSerialNumber=2\nSubscriberNumber=222222\n",
       true, L"Second", L"2", L"222222", L"22222"},
      {"no SIM", "[Line]\nName=Cellular Line\nManufacturer=HTC\nModel=P3470\nSerialNumber=35\n", true, L"HTC P3470",
       L"35", L"", L""},
      {"short IMSI", "[Line]\nName=Cellular Line\nSubscriberNumber=460\n", true, L"", L"", L"460", L"460"},
      {"model without maker", "[Line]\nName=Cellular Line\nModel=X1\n", true, L" X1", L"", L"", L""},
      {"over-long texts are cut",
       "[Line]\nName=Cellular Line\nManufacturer=" + std::string(200, 'm') + "\nSerialNumber=" +
           std::string(40, '9') + "\nSubscriberNumber=" + std::string(40, '4') + "\n",
       true, nullptr, nullptr, nullptr, L"44444"},
      {"no cellular line", "[Line]\nName=Bluetooth\nManufacturer=HTC\n", false, L"", L"", L"", L""},
      {"a line named only like it", "[Line]\nName=Cellular Line 2\n", false, L"", L"", L"", L""},
      {"no lines", "[SMS]\nServiceCenter=+1\n", false, L"", L"", L"", L""},
  };
  for (const Case& c : cases) {
    Write(c.file);
    DeviceIdentity identity;
    EXPECT_EQ(ReadDeviceIdentity(&identity), c.ok) << c.what;
    // Null for the over-long row, whose cut texts are covered by the length checks below.
    if (c.machine) {
      EXPECT_STREQ(identity.machine, c.machine) << c.what;
    }
    if (c.imei) {
      EXPECT_STREQ(identity.imei, c.imei) << c.what;
    }
    if (c.imsi) {
      EXPECT_STREQ(identity.imsi, c.imsi) << c.what;
    }
    EXPECT_STREQ(identity.mcc_mnc, c.mcc_mnc) << c.what;
    // Strictly less, because the terminator needs the last unit of each buffer.
    EXPECT_LT(wcslen(identity.machine), kMachineUnits) << c.what;
    EXPECT_LT(wcslen(identity.imei), kImeiUnits) << c.what;
    EXPECT_LT(wcslen(identity.imsi), kImsiUnits) << c.what;
  }
}

TEST_F(Handset, NoFileIsNoIdentity) {
  // Deleted here too, since a file could be left from a run that ended before TearDown.
  DeleteFileW(L"\\Windows\\Handset.ini");
  DeviceIdentity identity;
  EXPECT_FALSE(ReadDeviceIdentity(&identity));
}

TEST_F(Handset, SmsCenterOrEmpty) {
  wchar_t number[kSmsCenterUnits];
  Write(std::string(kLine) + "[SMS]\nServiceCenter=+8613800100500\n");
  GetSmsCenter(number);
  EXPECT_STREQ(number, L"+8613800100500");
  Write(kLine);
  // Without the sentinel, a call that left the buffer alone would pass unnoticed; a missing entry
  // must empty it.
  wcscpy(number, L"sentinel");
  GetSmsCenter(number);
  EXPECT_STREQ(number, L"");
  // 400 digits must be cut to the buffer, with the last unit kept for the terminator.
  Write("[SMS]\nServiceCenter=" + std::string(400, '7') + "\n");
  GetSmsCenter(number);
  EXPECT_EQ(wcslen(number), kSmsCenterUnits - 1);
}

// A provider other than the text one must fail and leave the handle null. Opening the text
// provider also hands out an event when the caller passes a place for it.
TEST(SmsOpen, KnowsOnlyTheTextProvider) {
  SMS_HANDLE sms = nullptr;
  EXPECT_EQ(SmsOpen(L"Microsoft WDP SMS Protocol", SMS_MODE_SEND, &sms, nullptr), SMS_E_INVALIDPROTOCOL);
  EXPECT_EQ(sms, nullptr);
  HANDLE event = nullptr;
  ASSERT_EQ(SmsOpen(SMS_MSGTYPE_TEXT, SMS_MODE_SEND, &sms, &event), S_OK);
  EXPECT_NE(event, nullptr);
  EXPECT_EQ(SmsClose(sms), S_OK);
}

TEST_F(Handset, MemoryFiguresOfTheHandsetFileWin) {
  Write("[Memory]\nFreeStorage=12345\nFreeMemory=678\n");
  EXPECT_EQ(GetFreeStorage(), 12345u);
  EXPECT_EQ(GetFreeMemory(), 678u);
  // 99999999999 does not fit 32 bits and is held at the largest value instead of wrapping. "12x"
  // is not a whole number, so it is passed over and the fallback answers.
  Write("[Memory]\nFreeStorage=99999999999\nFreeMemory=12x\n");
  EXPECT_EQ(GetFreeStorage(), 0xFFFFFFFFu);
  EXPECT_GT(GetFreeMemory(), 0u);  // the machine's own
}

// The fixed lengths 8 and 10 prove leading zeros, as in "09:05:07". _wtoi stops at the first
// character that is no digit, so it reads the hour, the year and, from position 5, the month.
TEST(FormatNow, TwentyFourHourTimeAndIsoDate) {
  wchar_t time_text[30], date_text[30];
  ASSERT_TRUE(FormatNow(time_text, 30, date_text, 30));
  SYSTEMTIME now;
  GetLocalTime(&now);
  ASSERT_EQ(wcslen(time_text), 8u);
  EXPECT_EQ(time_text[2], L':');
  EXPECT_EQ(time_text[5], L':');
  EXPECT_LE(_wtoi(time_text), 23);
  ASSERT_EQ(wcslen(date_text), 10u);
  EXPECT_EQ(_wtoi(date_text), now.wYear);
  EXPECT_EQ(date_text[4], L'-');
  EXPECT_EQ(_wtoi(date_text + 5), now.wMonth);
}

// Both sizes must be checked before either buffer is written: in the second call the time buffer
// is large enough, yet has to keep its text because the date buffer is not.
TEST(FormatNow, BuffersBelowThirtyUnitsFailUntouched) {
  wchar_t time_text[30] = L"sentinel", date_text[30] = L"sentinel";
  EXPECT_FALSE(FormatNow(time_text, 29, date_text, 30));
  EXPECT_FALSE(FormatNow(time_text, 30, date_text, 29));
  EXPECT_STREQ(time_text, L"sentinel");
  EXPECT_STREQ(date_text, L"sentinel");
}

TEST(CRegHandler, OpensByCreatingAndEnumeratesSubkeys) {
  const wchar_t kPath[] = L"Software\\Halvex\\Anti-Virus\\RegHandlerTest";
  // Clears what an earlier run may have left, so that Open has to create the key and the
  // enumeration below starts with no subkeys.
  RegDeleteTreeW(HKEY_CURRENT_USER, kPath);
  {
    CRegHandler reg;
    ASSERT_TRUE(reg.Open(HKEY_CURRENT_USER, kPath));
    wchar_t name[64];
    DWORD size = 64;
    EXPECT_FALSE(reg.EnumKey(0, name, &size));
  }
  // The subkey is made with the registry API itself, so the handler is tested against data it did
  // not write.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Halvex\\Anti-Virus\\RegHandlerTest\\Killer", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The size includes the terminator, so the stored text comes back terminated.
  RegSetValueExW(key, L"version", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"3"), sizeof(L"3"));
  RegCloseKey(key);
  CRegHandler reg;
  ASSERT_TRUE(reg.Open(HKEY_CURRENT_USER, kPath));
  wchar_t name[64];
  // On the way in this is the room in units, on the way out the length without terminator: 64
  // becomes 6 for "Killer".
  DWORD size = 64;
  ASSERT_TRUE(reg.EnumKey(0, name, &size));
  EXPECT_STREQ(name, L"Killer");
  EXPECT_EQ(size, 6u);
  CRegHandler tool;
  ASSERT_TRUE(tool.Open(HKEY_CURRENT_USER, L"Software\\Halvex\\Anti-Virus\\RegHandlerTest\\Killer"));
  wchar_t version[8] = {};
  // QueryValue is given its room in bytes, whereas EnumKey above takes units.
  DWORD bytes = sizeof version;
  ASSERT_TRUE(tool.QueryValue(L"version", version, &bytes));
  EXPECT_STREQ(version, L"3");
  EXPECT_FALSE(tool.QueryValue(L"missing", version, &bytes));
  tool.Close();
  // The same value was readable a moment ago, so this failure comes from Close and not from a
  // missing value.
  EXPECT_FALSE(tool.QueryValue(L"version", version, &bytes));
  RegDeleteTreeW(HKEY_CURRENT_USER, kPath);
}

}  // namespace
}  // namespace wirelet
