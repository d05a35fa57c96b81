/*
 * Checks the connection manager functions from a caller's side: the tests write connections,
 * proxies and destinations to the registry through the fixture, call the public functions and
 * compare the answers. Entries added in the middle of a test are expected to show in the very next
 * call. The status tests lay structs over a byte buffer and follow pNext from its start. The
 * registry keys are shared by the whole machine, so running these tests in several processes at
 * once would mix their data.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/connmgr/connmgr.h"
#include "platform/connmgr/tests/connmgr_fixture.h"

using connmgr_testing::ConnectionSpec;
using connmgr_testing::ConnMgrRegistry;
using connmgr_testing::TestGuid;

namespace {

// GoogleTest builds a new object for each test, so registry_ sets the keys aside before SetUp and
// puts them back after the body. A failed ASSERT in SetUp keeps the body from running on keys that
// were not cleared.
class ConnMgr : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(registry_.ok()); }

  // The detailed status, asked for as a caller does: size first.
  std::vector<unsigned char> QueryStatus() {
    // At least one connection must exist, because an empty list answers the size question with
    // S_OK. The checks are EXPECT since ASSERT works only in functions that return void.
    DWORD size = 0;
    EXPECT_EQ(ConnMgrQueryDetailedStatus(nullptr, &size), CONNMGR_E_INSUFFICIENT_BUFFER);
    std::vector<unsigned char> buffer(size);
    EXPECT_EQ(ConnMgrQueryDetailedStatus(reinterpret_cast<CONNMGR_CONNECTION_DETAILED_STATUS*>(buffer.data()), &size),
              S_OK);
    // The records point into this vector's own memory. Returning it keeps that memory in place,
    // but a copy of the vector would still point into the first one.
    return buffer;
  }

  ConnMgrRegistry registry_;
};

// Type and subtype keep the ConnectionSpec defaults, cellular and GPRS. With an empty name,
// AddConnection writes no "Description" value.
ConnectionSpec Gprs(const wchar_t* name, const GUID& destination) {
  ConnectionSpec spec;
  spec.description = name;
  spec.destination = destination;
  return spec;
}

}  // namespace

TEST_F(ConnMgr, DetailedStatusIsALinkedListOfConnectionsThenProxies) {
  registry_.AddConnection(Gprs(L"GPRS WAP", IID_DestNetWAP));
  ConnectionSpec csd = Gprs(L"Dial-up", IID_DestNetInternet);
  csd.subtype = CM_CONNSUBTYPE_CELLULAR_CSD;
  csd.has_source = true;
  csd.source = TestGuid(3);
  registry_.AddConnection(csd);
  // AddProxy writes no description, so the key name "WAP proxy" is what szDescription should hold
  // below.
  registry_.AddProxy(L"WAP proxy", L"10.0.0.172:80", IID_DestNetWAP, IID_DestNetInternet);

  std::vector<unsigned char> buffer = QueryStatus();
  auto* first = reinterpret_cast<CONNMGR_CONNECTION_DETAILED_STATUS*>(buffer.data());
  ASSERT_NE(first->pNext, nullptr);
  ASSERT_NE(first->pNext->pNext, nullptr);
  EXPECT_EQ(first->pNext->pNext->pNext, nullptr);

  EXPECT_STREQ(first->szDescription, L"GPRS WAP");
  EXPECT_EQ(first->dwType, static_cast<DWORD>(CM_CONNTYPE_CELLULAR));
  EXPECT_EQ(first->dwSubtype, static_cast<DWORD>(CM_CONNSUBTYPE_CELLULAR_GPRS));
  EXPECT_TRUE(IsEqualGUID(first->guidDestNet, IID_DestNetWAP));
  // The mask 0x4F keeps five bits, and 0x47 is the same without 0x08, so this also proves that the
  // source bit is clear.
  EXPECT_EQ(first->dwParams & 0x4F, 0x47u) << "type, subtype, destination, description; no source";

  const auto* second = first->pNext;
  EXPECT_STREQ(second->szDescription, L"Dial-up");
  EXPECT_EQ(second->dwSubtype, static_cast<DWORD>(CM_CONNSUBTYPE_CELLULAR_CSD));
  EXPECT_TRUE(IsEqualGUID(second->guidSourceNet, TestGuid(3)));
  EXPECT_TRUE(second->dwParams & CONNMGRDETAILEDSTATUS_PARAM_SOURCENET);

  const auto* proxy = second->pNext;
  EXPECT_STREQ(proxy->szDescription, L"WAP proxy");
  EXPECT_EQ(proxy->dwType, static_cast<DWORD>(CM_CONNTYPE_PROXY));
  EXPECT_EQ(proxy->dwSubtype, static_cast<DWORD>(CM_CONNSUBTYPE_PROXY_HTTP));
  EXPECT_TRUE(IsEqualGUID(proxy->guidSourceNet, IID_DestNetWAP));
  EXPECT_TRUE(IsEqualGUID(proxy->guidDestNet, IID_DestNetInternet));
  EXPECT_EQ(proxy->dwParams & 0x141, 0x141u);

  // A null description fails here as well, since it does not lie inside the buffer.
  for (const auto* r = first; r; r = r->pNext) {
    const auto* text = reinterpret_cast<const unsigned char*>(r->szDescription);
    EXPECT_TRUE(text >= buffer.data() && text < buffer.data() + buffer.size()) << "texts lie inside the buffer";
  }
}

TEST_F(ConnMgr, SmallBufferGetsTheNeededSizeAndIsNotWritten) {
  registry_.AddConnection(Gprs(L"GPRS Internet", IID_DestNetInternet));
  DWORD needed = 0;
  ASSERT_EQ(ConnMgrQueryDetailedStatus(nullptr, &needed), CONNMGR_E_INSUFFICIENT_BUFFER);
  // The array's sizeof counts the terminator: 13 characters and one more make 14 units, 28 bytes,
  // just what the description takes in the buffer.
  EXPECT_EQ(needed, sizeof(CONNMGR_CONNECTION_DETAILED_STATUS) + sizeof(L"GPRS Internet"));

  // The 0xCD fill shows any stray write, and the 16 spare bytes catch one behind the needed size.
  std::vector<unsigned char> buffer(needed + 16, 0xCD);
  // One byte short is the closest case that must still be refused.
  DWORD size = needed - 1;
  EXPECT_EQ(ConnMgrQueryDetailedStatus(reinterpret_cast<CONNMGR_CONNECTION_DETAILED_STATUS*>(buffer.data()), &size),
            CONNMGR_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(size, needed);
  for (unsigned char b : buffer) ASSERT_EQ(b, 0xCD);

  // The buffer is now larger than needed, so the spare bytes at the end must keep their fill.
  size = needed + 16;
  EXPECT_EQ(ConnMgrQueryDetailedStatus(reinterpret_cast<CONNMGR_CONNECTION_DETAILED_STATUS*>(buffer.data()), &size),
            S_OK);
  for (size_t i = needed; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xCD) << "nothing written past the records";

  EXPECT_EQ(ConnMgrQueryDetailedStatus(nullptr, nullptr), E_POINTER);
}

TEST_F(ConnMgr, NoConnectionsAnswersSuccessWithNothing) {
  // Starts at a value other than zero, so that the check proves the call wrote the size.
  DWORD size = 99;
  EXPECT_EQ(ConnMgrQueryDetailedStatus(nullptr, &size), S_OK);
  EXPECT_EQ(size, 0u);
}

TEST_F(ConnMgr, ParamsValueAndBrokenGuidsDecideWhichFieldsCount) {
  ConnectionSpec limited = Gprs(L"No flags", IID_DestNetInternet);
  limited.has_params = true;
  // The stored "Params" value should come back unchanged: this connection has a description and a
  // type, yet only the destination bit is expected.
  limited.params = CONNMGRDETAILEDSTATUS_PARAM_DESTNET;
  registry_.AddConnection(limited);
  // The empty name covers the other way a field drops out: no description in the registry, so a
  // null pointer and a clear bit.
  registry_.AddConnection(Gprs(L"", IID_DestNetInternet));
  std::vector<unsigned char> buffer = QueryStatus();
  const auto* first = reinterpret_cast<CONNMGR_CONNECTION_DETAILED_STATUS*>(buffer.data());
  EXPECT_EQ(first->dwParams, static_cast<DWORD>(CONNMGRDETAILEDSTATUS_PARAM_DESTNET));
  ASSERT_NE(first->pNext, nullptr);
  EXPECT_EQ(first->pNext->szDescription, nullptr);
  EXPECT_EQ(first->pNext->dwParams & CONNMGRDETAILEDSTATUS_PARAM_DESCRIPTION, 0u);

  // A destination whose GUID text does not parse is not a destination.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, CONNMGR_DESTINATIONS_KEY L"\\Broken", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The last group has 11 digits where a GUID has 12.
  const wchar_t bad[] = L"{436EF144-B4FB-4863-A041-8F905A62C57}";
  RegSetValueExW(key, L"DestId", 0, REG_SZ, reinterpret_cast<const BYTE*>(bad), sizeof bad);
  RegCloseKey(key);
  CONNMGR_DESTINATION_INFO info;
  // The broken key is the only destination, so the list is empty and index 0 is already past its
  // end.
  EXPECT_EQ(ConnMgrEnumDestinations(0, &info), E_FAIL);
}

TEST_F(ConnMgr, DestinationsAreListedByIndexUntilTheLast) {
  registry_.AddDestination(L"The Internet", IID_DestNetInternet);
  registry_.AddDestination(L"WAP Network", IID_DestNetWAP);
  CONNMGR_DESTINATION_INFO info;
  std::vector<GUID> seen;
  // E_FAIL ends the loop at index 2, the first one past the two destinations. The order checked
  // below is key order, in which "The Internet" comes before "WAP Network".
  for (int i = 0; ConnMgrEnumDestinations(i, &info) == S_OK; ++i) seen.push_back(info.guid);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_TRUE(IsEqualGUID(seen[0], IID_DestNetInternet));
  EXPECT_TRUE(IsEqualGUID(seen[1], IID_DestNetWAP));
  ASSERT_EQ(ConnMgrEnumDestinations(1, &info), S_OK);
  // AddDestination stores only the GUID, so the description expected here is the key's name.
  EXPECT_STREQ(info.szDescription, L"WAP Network");
  EXPECT_EQ(ConnMgrEnumDestinations(-1, &info), E_FAIL);
}

TEST_F(ConnMgr, EstablishesOnlyToANetworkAConnectionLeadsTo) {
  registry_.AddDestination(L"The Internet", IID_DestNetInternet);
  registry_.AddDestination(L"WAP Network", IID_DestNetWAP);
  registry_.AddConnection(Gprs(L"GPRS Internet", IID_DestNetInternet));
  // This proxy is the only entry whose destination is the WAP network; the last part of the test
  // depends on that.
  registry_.AddProxy(L"Internet via WAP", L"10.0.0.172:80", IID_DestNetInternet, IID_DestNetWAP);

  CONNMGR_CONNECTIONINFO info = {};
  info.cbSize = sizeof info;
  info.dwParams = CONNMGR_PARAM_GUIDDESTNET;
  info.guidDestNet = IID_DestNetInternet;
  HANDLE connection = nullptr;
  DWORD status = 0;
  ASSERT_EQ(ConnMgrEstablishConnectionSync(&info, &connection, 1000, &status), S_OK);
  EXPECT_EQ(status, static_cast<DWORD>(CONNMGR_STATUS_CONNECTED));
  EXPECT_EQ(ConnMgrConnectionStatus(connection, &status), S_OK);
  EXPECT_EQ(ConnMgrReleaseConnection(connection, 0), S_OK);
  EXPECT_EQ(ConnMgrReleaseConnection(connection, 0), E_INVALIDARG) << "a handle is released once";
  EXPECT_EQ(ConnMgrConnectionStatus(connection, &status), E_INVALIDARG);

  info.guidDestNet = IID_DestNetWAP;  // only a proxy leads there
  // connection still holds the released handle before this call, so the null check below shows
  // that a failed call clears it.
  EXPECT_EQ(ConnMgrEstablishConnectionSync(&info, &connection, 1000, &status), E_FAIL);
  EXPECT_EQ(status, static_cast<DWORD>(CONNMGR_STATUS_NOPATHTODESTINATION));
  EXPECT_EQ(connection, nullptr);
}

TEST_F(ConnMgr, MapsUrlsToTheInternetOrTheWorkNetwork) {
  GUID guid;
  DWORD index = 99;
  EXPECT_EQ(ConnMgrMapURL(L"http://127.0.0.1:8297/ZAZA_USServlet", &guid, &index), E_FAIL) << "no destinations";
  registry_.AddDestination(L"The Internet", IID_DestNetInternet);
  // Each URL is tried before and after a work network exists. Only the host "intranet", which has
  // no dot, should change its answer; user name, port, path and query must not count as part of
  // the host.
  struct Case {
    const wchar_t* url;
    const GUID* without_work;
    const GUID* with_work;
  } cases[] = {
      {L"http://127.0.0.1:8297/ZAZA_USServlet", &IID_DestNetInternet, &IID_DestNetInternet},
      {L"http://user@intranet:80/x", &IID_DestNetInternet, &IID_DestNetCorp},
      {L"server.example/path?q=a.b", &IID_DestNetInternet, &IID_DestNetInternet},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(ConnMgrMapURL(c.url, &guid, &index), S_OK) << c.url;
    EXPECT_TRUE(IsEqualGUID(guid, *c.without_work)) << c.url;
  }
  // Until this line "intranet" had to fall back to the Internet, as there was no work network to
  // choose.
  registry_.AddDestination(L"Work", IID_DestNetCorp);
  for (const Case& c : cases) {
    ASSERT_EQ(ConnMgrMapURL(c.url, &guid, &index), S_OK) << c.url;
    EXPECT_TRUE(IsEqualGUID(guid, *c.with_work)) << c.url;
  }
  // The index is checked by passing it to ConnMgrEnumDestinations, which must return the same GUID
  // that the URL was mapped to.
  ASSERT_EQ(ConnMgrMapURL(L"http://intranet/", &guid, &index), S_OK);
  CONNMGR_DESTINATION_INFO info;
  ASSERT_EQ(ConnMgrEnumDestinations(static_cast<int>(index), &info), S_OK);
  EXPECT_TRUE(IsEqualGUID(info.guid, IID_DestNetCorp)) << "the index names the same destination";
  // The third slash follows the scheme directly, so the host is empty: that is a bad argument, not
  // a missing destination.
  EXPECT_EQ(ConnMgrMapURL(L"http:///nohost", &guid, &index), E_INVALIDARG);
}
