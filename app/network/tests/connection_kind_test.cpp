/*
 * Runs ConnectionKindForProxy over a table of proxy texts, then once more with a field too small
 * for the full result.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/network/connection_kind.h"

TEST(ConnectionKind, OperatorWapProxyNoProxyAndAnyOther) {
  struct Case {
    const char16_t* proxy;
    std::u16string kind;
  } cases[] = {
      {u"10.0.0.172:80", u"CMWAP"},
      {u"10.0.0.172:8080", u""},
      {u"10.0.0.172", u""},
      {u" 10.0.0.172:80", u""},  // exact text only
      {u"", u"CMNET"},
      {nullptr, u"CMNET"},
      {u"proxy.example:3128", u""},
  };
  for (const Case& c : cases) {
    char16_t kind[32];
    // The marker shows up in the comparison if the call leaves the field unwritten, which matters
    // for the rows that expect an empty kind.
    kind[0] = u'?';
    ConnectionKindForProxy(c.proxy, kind, 32);
    EXPECT_EQ(std::u16string(kind), c.kind) << (c.proxy ? std::string(c.proxy, c.proxy + std::char_traits<char16_t>::length(c.proxy)) : "null");
  }
  char16_t small[3];
  ConnectionKindForProxy(u"10.0.0.172:80", small, 3);
  EXPECT_EQ(std::u16string(small), u"CM") << "cut to the field";
}
