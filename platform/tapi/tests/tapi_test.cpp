// The TAPI layer over a Handset.ini that each test writes into the device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/tapi/tapi.h"
#include "testsupport/test_support.h"

namespace {

class TapiLines : public ::testing::Test {
 protected:
  void Write(const std::string& text) {
    CreateDirectoryW(L"\\Windows", nullptr);
    ASSERT_TRUE(testsupport::WriteFile("\\Windows\\Handset.ini", text));
  }
  void TearDown() override { DeleteFileW(L"\\Windows\\Handset.ini"); }

  HLINEAPP Initialize(DWORD* count) {
    HLINEAPP app = nullptr;
    DWORD version = TAPI_CURRENT_VERSION;
    LINEINITIALIZEEXPARAMS params = {sizeof params, 0, 0, LINEINITIALIZEEXOPTION_USEEVENT, nullptr, 0};
    EXPECT_EQ(lineInitializeEx(&app, nullptr, nullptr, L"test", count, &version, &params), 0);
    return app;
  }
};

const char kTwoLines[] =
    "[Line]\nName=Bluetooth Line\nManufacturer=Other\n"
    "[Line]\nName=Cellular Line\nManufacturer=HTC\nModel=Touch Diamond\nRevision=1.93\n"
    "SerialNumber=354136020511234\nSubscriberNumber=460001234567890\nOperator=46000\n";

TEST_F(TapiLines, CountsTheLinesAndNamesThemThroughTheNeededSize) {
  Write(kTwoLines);
  DWORD count = 99;
  HLINEAPP app = Initialize(&count);
  ASSERT_EQ(count, 2u);
  DWORD api = 0;
  EXPECT_EQ(lineNegotiateAPIVersion(app, 1, TAPI_CURRENT_VERSION, TAPI_CURRENT_VERSION, &api, nullptr), 0);
  EXPECT_EQ(api, static_cast<DWORD>(TAPI_CURRENT_VERSION));
  EXPECT_EQ(lineNegotiateAPIVersion(app, 2, TAPI_CURRENT_VERSION, TAPI_CURRENT_VERSION, &api, nullptr),
            static_cast<LONG>(LINEERR_BADDEVICEID));
  EXPECT_EQ(lineNegotiateAPIVersion(app, 0, 0x10000, 0x10004, &api, nullptr),
            static_cast<LONG>(LINEERR_INCOMPATIBLEAPIVERSION));

  // Only the fixed part fits: the call succeeds and tells the size needed.
  LINEDEVCAPS small = {};
  small.dwTotalSize = sizeof small;
  ASSERT_EQ(lineGetDevCaps(app, 1, api, 0, &small), 0);
  EXPECT_EQ(small.dwLineNameSize, 0u);
  EXPECT_EQ(small.dwNeededSize, sizeof(LINEDEVCAPS) + sizeof(L"Cellular Line"));
  std::vector<BYTE> buffer(small.dwNeededSize);
  auto* caps = reinterpret_cast<LINEDEVCAPS*>(buffer.data());
  caps->dwTotalSize = static_cast<DWORD>(buffer.size());
  ASSERT_EQ(lineGetDevCaps(app, 1, api, 0, caps), 0);
  ASSERT_EQ(caps->dwLineNameSize, sizeof(L"Cellular Line"));
  EXPECT_STREQ(reinterpret_cast<const wchar_t*>(buffer.data() + caps->dwLineNameOffset), L"Cellular Line");
  EXPECT_EQ(lineShutdown(app), 0);
}

TEST_F(TapiLines, GeneralInformationAndOperatorOfAnOpenedLine) {
  Write(kTwoLines);
  DWORD count = 0;
  HLINEAPP app = Initialize(&count);
  HLINE line = nullptr;
  EXPECT_EQ(lineOpen(app, 1, &line, TAPI_CURRENT_VERSION, 0, 0, LINECALLPRIVILEGE_OWNER, 0x20, nullptr),
            static_cast<LONG>(LINEERR_INVALMEDIAMODE));
  ASSERT_EQ(lineOpen(app, 1, &line, TAPI_CURRENT_VERSION, 0, 0, LINECALLPRIVILEGE_OWNER, 0x14, nullptr), 0);
  DWORD ext = 0;
  EXPECT_EQ(lineNegotiateExtVersion(app, 1, TAPI_CURRENT_VERSION, CELLULAR_EXTENSION_VERSION,
                                    CELLULAR_EXTENSION_VERSION, &ext), 0);
  EXPECT_EQ(ext, static_cast<DWORD>(CELLULAR_EXTENSION_VERSION));

  LINEGENERALINFO head = {};
  head.dwTotalSize = sizeof head;
  ASSERT_EQ(sizeof head, 52u);
  ASSERT_EQ(lineGetGeneralInfo(line, &head), 0);
  EXPECT_GT(head.dwNeededSize, 52u);
  EXPECT_EQ(head.dwSerialNumberSize, 0u);
  std::vector<BYTE> buffer(head.dwNeededSize);
  auto* info = reinterpret_cast<LINEGENERALINFO*>(buffer.data());
  info->dwTotalSize = head.dwNeededSize;
  ASSERT_EQ(lineGetGeneralInfo(line, info), 0);
  auto text = [&](DWORD size, DWORD offset) {
    return size ? std::wstring(reinterpret_cast<const wchar_t*>(buffer.data() + offset)) : std::wstring(L"(none)");
  };
  EXPECT_EQ(text(info->dwManufacturerSize, info->dwManufacturerOffset), L"HTC");
  EXPECT_EQ(text(info->dwModelSize, info->dwModelOffset), L"Touch Diamond");
  EXPECT_EQ(text(info->dwRevisionSize, info->dwRevisionOffset), L"1.93");
  EXPECT_EQ(text(info->dwSerialNumberSize, info->dwSerialNumberOffset), L"354136020511234");
  EXPECT_EQ(text(info->dwSubscriberNumberSize, info->dwSubscriberNumberOffset), L"460001234567890");
  EXPECT_EQ(info->dwUsedSize, info->dwNeededSize);

  LINEOPERATOR op = {};
  ASSERT_EQ(lineGetCurrentOperator(line, &op), 0);
  EXPECT_STREQ(op.lpszNumName, L"46000");
  EXPECT_EQ(lineClose(line), 0);
  EXPECT_EQ(lineShutdown(app), 0);
}

TEST_F(TapiLines, NoFileMeansNoLines) {
  DeleteFileW(L"\\Windows\\Handset.ini");
  DWORD count = 7;
  HLINEAPP app = Initialize(&count);
  EXPECT_EQ(count, 0u);
  LINEDEVCAPS caps = {};
  caps.dwTotalSize = sizeof caps;
  EXPECT_EQ(lineGetDevCaps(app, 0, TAPI_CURRENT_VERSION, 0, &caps), static_cast<LONG>(LINEERR_BADDEVICEID));
  lineShutdown(app);
}

TEST_F(TapiLines, WithoutSimNoSubscriberAndNoOperator) {
  Write("[Line]\nName=Cellular Line\nManufacturer=HTC\nSerialNumber=1\n");
  DWORD count = 0;
  HLINEAPP app = Initialize(&count);
  HLINE line = nullptr;
  ASSERT_EQ(lineOpen(app, 0, &line, TAPI_CURRENT_VERSION, 0, 0, LINECALLPRIVILEGE_OWNER, 0x14, nullptr), 0);
  std::vector<BYTE> buffer(512);
  auto* info = reinterpret_cast<LINEGENERALINFO*>(buffer.data());
  info->dwTotalSize = 512;
  ASSERT_EQ(lineGetGeneralInfo(line, info), 0);
  EXPECT_EQ(info->dwSubscriberNumberSize, 0u);
  EXPECT_EQ(info->dwModelSize, 0u);
  LINEOPERATOR op = {};
  EXPECT_EQ(lineGetCurrentOperator(line, &op), static_cast<LONG>(LINEERR_OPERATIONFAILED));
  lineClose(line);
  lineShutdown(app);
}

}  // namespace
