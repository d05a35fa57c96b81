/*
 * Checks connection enumeration, proxy lookup and destination listing against connection-manager
 * data that each test builds through ConnMgrRegistry. The fixture first registers three
 * destination networks; a test then adds its own connections and proxies and calls the functions.
 * Several tests go through Enumerate, which counts and then fills, using a reader that tallies
 * registry reads in a global map. The others call the public functions directly to control the
 * count or the output buffer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/network/network_connections.h"
#include "platform/connmgr/connmgr.h"
#include "platform/connmgr/tests/connmgr_fixture.h"
#include "shared/text/utf.h"

using connmgr_testing::ConnectionSpec;
using connmgr_testing::ConnMgrRegistry;
using connmgr_testing::TestGuid;

namespace {

// Keyed by text, so entries that resolve to the same proxy description add to one tally even when
// their pointers differ. It outlives a single test, hence the clearing in SetUp.
std::map<std::wstring, int> g_reads;

bool CountingReader(const wchar_t* description, wchar_t* proxy, size_t units) {
  ++g_reads[description];
  return ReadProxySetting(description, proxy, units);
}

ConnectionSpec Cellular(const wchar_t* name, DWORD subtype, const GUID& destination) {
  ConnectionSpec spec;
  spec.description = name;
  spec.subtype = subtype;
  spec.destination = destination;
  return spec;
}

std::wstring Text(const char16_t* text) { return AsWide(text); }

GUID EntryGuid(const ConnectionEntry& e) {
  GUID g;
  std::memcpy(&g, e.destination, sizeof g);
  return g;
}

class Connections : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(registry_.ok());
    g_reads.clear();
    registry_.AddDestination(L"The Internet", IID_DestNetInternet);
    registry_.AddDestination(L"WAP Network", IID_DestNetWAP);
    registry_.AddDestination(L"Office", kOffice);
  }

  std::vector<ConnectionEntry> Enumerate() {
    uint32_t count = 99;
    EXPECT_TRUE(EnumConnectionsWith(nullptr, &count, CountingReader));
    std::vector<ConnectionEntry> list(count);
    EXPECT_TRUE(EnumConnectionsWith(list.data(), &count, CountingReader));
    // The fill may report fewer entries than were counted, so the unused tail is dropped.
    list.resize(count);
    return list;
  }

  const GUID kOffice = TestGuid(7);
  const GUID kUnlisted = TestGuid(8);
  ConnMgrRegistry registry_;
};

}  // namespace

// Ten connections go in and four come out. Subtypes 1 and 3, type 2, an unlisted destination, an
// empty name and params without a wanted bit each drop one entry, and the rest keep the order in
// which they were added.
TEST_F(Connections, PacketDataConnectionsWithProxiesAndKinds) {
  registry_.AddConnection(Cellular(L"GPRS Internet", 2, IID_DestNetInternet));
  registry_.AddConnection(Cellular(L"GPRS WAP", 2, IID_DestNetWAP));
  registry_.AddConnection(Cellular(L"CSD dial-up", 1, IID_DestNetInternet));
  registry_.AddConnection(Cellular(L"1xRTT", 3, IID_DestNetInternet));
  registry_.AddConnection(Cellular(L"UMTS office", 7, kOffice));
  registry_.AddConnection(Cellular(L"EDGE elsewhere", 6, kUnlisted));
  registry_.AddConnection(Cellular(L"HSDPA Internet", 10, IID_DestNetInternet));
  ConnectionSpec wifi = Cellular(L"Wi-Fi", 2, IID_DestNetInternet);
  wifi.type = 2;
  registry_.AddConnection(wifi);
  ConnectionSpec unflagged = Cellular(L"No known fields", 2, IID_DestNetInternet);
  unflagged.has_params = true;
  // The three bits make 0x10C, and 0x10C & 0x43 is 0.
  unflagged.params = 0x04 | 0x08 | 0x100;  // none of 0x43
  registry_.AddConnection(unflagged);
  registry_.AddConnection(Cellular(L"", 2, IID_DestNetInternet));
  registry_.AddProxy(L"WAP proxy", L"10.0.0.172:80", IID_DestNetWAP, IID_DestNetInternet);
  // Differs from the WAP proxy only in the port, so the entry keeps its proxy text but gets an
  // empty kind.
  registry_.AddProxy(L"Office proxy", L"10.0.0.172:8080", kOffice, IID_DestNetInternet);

  const std::vector<ConnectionEntry> list = Enumerate();
  struct Expected {
    std::wstring name, kind, proxy;
    GUID destination;
  } expected[] = {
      {L"GPRS Internet", L"CMNET", L"", IID_DestNetInternet},
      {L"GPRS WAP", L"CMWAP", L"10.0.0.172:80", IID_DestNetWAP},
      {L"UMTS office", L"", L"10.0.0.172:8080", kOffice},
      {L"HSDPA Internet", L"CMNET", L"", IID_DestNetInternet},
  };
  ASSERT_EQ(list.size(), 4u);
  for (size_t i = 0; i < list.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Text(list[i].name), expected[i].name);
    EXPECT_EQ(Text(list[i].kind), expected[i].kind);
    EXPECT_EQ(Text(list[i].proxy), expected[i].proxy);
    EXPECT_TRUE(IsEqualGUID(EntryGuid(list[i]), expected[i].destination));
  }
}

TEST_F(Connections, RegistryIsReadOncePerProxyDescription) {
  registry_.AddConnection(Cellular(L"GPRS WAP 1", 2, IID_DestNetWAP));
  registry_.AddConnection(Cellular(L"GPRS WAP 2", 6, IID_DestNetWAP));
  registry_.AddConnection(Cellular(L"GPRS Internet", 2, IID_DestNetInternet));
  registry_.AddConnection(Cellular(L"UMTS Internet", 7, IID_DestNetInternet));
  registry_.AddProxy(L"WAP proxy", L"10.0.0.172:80", IID_DestNetWAP, IID_DestNetInternet);

  const std::vector<ConnectionEntry> list = Enumerate();
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(Text(list[0].proxy), L"10.0.0.172:80");
  EXPECT_EQ(Text(list[1].proxy), L"10.0.0.172:80");
  EXPECT_EQ(Text(list[1].kind), L"CMWAP");
  // The tally covers both passes of Enumerate and both WAP entries, so a value of 1 demands that
  // the second entry reuse the first one's result and that only one of the passes read it.
  EXPECT_EQ(g_reads[L"WAP proxy"], 1);
  EXPECT_LE(g_reads[L""], 1) << "no proxy connection: at most one read for both Internet entries";
}

TEST_F(Connections, ProxyConnectionWithoutAProxyValueGivesCmnet) {
  registry_.AddConnection(Cellular(L"GPRS WAP", 2, IID_DestNetWAP));
  // ReadProxySetting fails for this key because it has no value, and the entry is then expected to
  // look like one with no proxy connection at all.
  registry_.AddProxy(L"Empty proxy", nullptr, IID_DestNetWAP, IID_DestNetInternet);
  const std::vector<ConnectionEntry> list = Enumerate();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(Text(list[0].proxy), L"");
  EXPECT_EQ(Text(list[0].kind), L"CMNET");
}

TEST_F(Connections, FillingNeverWritesMoreEntriesThanTheArrayHolds) {
  registry_.AddConnection(Cellular(L"GPRS Internet", 2, IID_DestNetInternet));
  uint32_t count = 0;
  ASSERT_TRUE(EnumConnections(nullptr, &count));
  ASSERT_EQ(count, 1u);
  // The set grows between counting and filling.
  registry_.AddConnection(Cellular(L"GPRS WAP", 2, IID_DestNetWAP));
  registry_.AddConnection(Cellular(L"EDGE WAP", 6, IID_DestNetWAP));
  std::vector<ConnectionEntry> list(3);
  // Every byte becomes 0x5A, so an unwritten 16-bit name unit reads as 0x5A5A below.
  std::memset(list.data(), 0x5A, list.size() * sizeof(ConnectionEntry));
  // The array has room for three, but count is still 1 from the counting call, and it is count
  // that limits the fill.
  ASSERT_TRUE(EnumConnections(list.data(), &count));
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(Text(list[0].name), L"GPRS Internet");
  EXPECT_EQ(list[1].name[0], 0x5A5A) << "the entry past the array's count is untouched";

  // ...and shrinks: the count tells how many were filled.
  registry_.ClearConnections();
  registry_.AddConnection(Cellular(L"GPRS WAP", 2, IID_DestNetWAP));
  count = 3;
  ASSERT_TRUE(EnumConnections(list.data(), &count));
  EXPECT_EQ(count, 1u);
}

TEST_F(Connections, NoStatusIsAFailureWithCountZero) {
  uint32_t count = 5;
  // SetUp adds destinations but no connection, and in that state the detailed status is expected
  // to be unreadable.
  EXPECT_FALSE(EnumConnections(nullptr, &count));
  EXPECT_EQ(count, 0u);
  ConnectionEntry entry;
  count = 1;
  EXPECT_FALSE(EnumConnections(&entry, &count));
}

TEST_F(Connections, FindsTheHttpProxyOfASourceNetwork) {
  registry_.AddConnection(Cellular(L"GPRS WAP", 2, IID_DestNetWAP));
  registry_.AddProxy(L"WAP proxy", L"10.0.0.172:80", IID_DestNetWAP, IID_DestNetInternet);
  wchar_t description[CONNMGR_MAX_DESC] = L"stale";
  ASSERT_TRUE(FindProxyConnection(IID_DestNetWAP, description));
  EXPECT_STREQ(description, L"WAP proxy");
  // This lookup must empty the buffer, which by now holds the first one's result.
  ASSERT_TRUE(FindProxyConnection(IID_DestNetInternet, description));
  EXPECT_STREQ(description, L"") << "the proxy leads to the Internet but does not serve it";
}

TEST_F(Connections, ReadProxySettingLeavesTheOutputAloneOnFailure) {
  registry_.AddProxy(L"WAP proxy", L"10.0.0.172:80", IID_DestNetWAP, IID_DestNetInternet);
  registry_.AddProxy(L"No value", nullptr, IID_DestNetWAP, IID_DestNetInternet);
  // 73 characters, well past the 63 that fit with a NUL in the 64-unit buffer.
  const std::wstring long_proxy = std::wstring(70, L'a') + L":80";
  registry_.AddProxy(L"Long", long_proxy.c_str(), kOffice, IID_DestNetInternet);
  wchar_t proxy[64];
  ASSERT_TRUE(ReadProxySetting(L"WAP proxy", proxy, 64));
  EXPECT_STREQ(proxy, L"10.0.0.172:80");
  // The first three names fail at the registry: no value, no key, value too long. The last three
  // are turned away by the name check before a key is opened.
  for (const wchar_t* description : {L"No value", L"Missing", L"Long", L"", L"WAP proxy\\..", L"..\\WAP proxy"}) {
    wcscpy(proxy, L"unchanged");
    EXPECT_FALSE(ReadProxySetting(description, proxy, 64)) << description;
    EXPECT_STREQ(proxy, L"unchanged") << description;
  }
}

TEST_F(Connections, DestinationsInTheConnectionManagersOrder) {
  std::vector<GUID> list;
  uint32_t count = 0;
  ASSERT_TRUE(EnumDestinations(&list, &count));
  ASSERT_EQ(count, 3u);
  ASSERT_EQ(list.size(), 3u);
  CONNMGR_DESTINATION_INFO info;
  // Index i of the manager's own enumeration must give the GUID at list[i], so a sorted or
  // regrouped list would fail.
  for (uint32_t i = 0; i < count; ++i) {
    ASSERT_EQ(ConnMgrEnumDestinations(static_cast<int>(i), &info), S_OK);
    EXPECT_TRUE(IsEqualGUID(list[i], info.guid));
  }
}
