/*
 * Runs SplitUrl over addresses it must split and addresses it must refuse, then over one too long
 * for its buffers. The outputs are filled with marker values first, so a refusal can be shown to
 * leave host and port as they were. An over-long host or path is cut and still counts as success.
 */
#include <gtest/gtest.h>

#include <string>

#include "COMM/DLL/Wirelet/transport/url_parts.h"

namespace wirelet {
namespace {

TEST(SplitUrl, HostPortAndPathOfEveryShape) {
  struct Case {
    const char16_t* url;
    bool ok;
    const char16_t* host;
    uint16_t port;
    const char16_t* path;
  } cases[] = {
      {u"http://127.0.0.1:8297/ZAZA_CS_AV/ZAZA2_3_80_12Servlet", true, u"127.0.0.1", 8297,
       u"/ZAZA_CS_AV/ZAZA2_3_80_12Servlet"},
      {u"http://content.example/ZAZA_USServlet", true, u"content.example", 80, u"/ZAZA_USServlet"},
      {u"http://host?query=1", true, u"host", 80, u"?query=1"},
      {u"http://host:81?q", true, u"host", 81, u"?q"},
      {u"see http://host/x", true, u"host", 80, u"/x"},
      {u"http://host", false, u"", 0, u""},
      {u"http://host:8297", false, u"", 0, u""},
      {u"https://host/x", false, u"", 0, u""},
      {u"host/x", false, u"", 0, u""},
      {u"", false, u"", 0, u""},
      {u"http://host:/x", false, u"", 0, u""},
      {u"http://host:80a/x", false, u"", 0, u""},
      {u"http://host:65536/x", false, u"", 0, u""},
      {u"http://host:0000000000000080/x", false, u"", 0, u""},  // 16 digits
  };
  for (const Case& c : cases) {
    char16_t host[kHostUnits] = u"sentinel";
    char16_t path[kPathUnits] = u"sentinel";
    uint16_t port = 7;
    // The pointer difference is the index of the case in the table, which names the failing row.
    ASSERT_EQ(SplitUrl(c.url, host, &port, path), c.ok) << "case " << (&c - cases);
    if (!c.ok) {
      EXPECT_EQ(std::u16string(host), u"sentinel");
      EXPECT_EQ(port, 7);
      continue;
    }
    EXPECT_EQ(std::u16string(host), c.host);
    EXPECT_EQ(port, c.port);
    EXPECT_EQ(std::u16string(path), c.path);
  }
}

TEST(SplitUrl, CutsHostAndPathToTheirBuffers) {
  const std::u16string long_host(100, u'h');
  const std::u16string long_path = u"/" + std::u16string(700, u'p');
  const std::u16string url = u"http://" + long_host + u":8297" + long_path;
  char16_t host[kHostUnits];
  char16_t path[kPathUnits];
  uint16_t port = 0;
  ASSERT_TRUE(SplitUrl(url.c_str(), host, &port, path));
  // One unit of each buffer goes to the terminator: 100 units of host become 63 and 701 of path
  // become 511. The port is still read correctly behind the cut host.
  EXPECT_EQ(std::u16string(host), long_host.substr(0, 63));
  EXPECT_EQ(std::u16string(path), long_path.substr(0, 511));
  EXPECT_EQ(port, 8297);
}

}  // namespace
}  // namespace wirelet
