/*
 * Checks the request text as a whole for one handset, then the treatment of awkward values field
 * by field. The first test compares every character, so a change to the order, the tabs or the
 * line ends shows up there. The others search for single lines or call XmlEscape directly.
 */
#include "COMM/DLL/Wirelet/component/component_request.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using component::BuildComponentRequest;
using component::ComponentRequestInput;
using component::XmlEscape;

// The expected text also pins the missing line end after "</Request>".
TEST(ComponentRequest, ExactTextForAKnownHandset) {
  ComponentRequestInput input;
  input.machine = u"HTC Touch Diamond";
  input.imei = u"356789012345678";
  input.imsi = u"460001234567890";
  input.mcc_mnc = u"46000";
  input.client_id = u"815";
  input.partner_number = 947;
  const std::u16string expected =
      u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
      u"<Request>\r\n"
      u"\t<Protocol>1.0.1</Protocol>\r\n"
      u"\t<Command>6</Command>\r\n"
      u"\t<ClientInfo>\r\n"
      u"\t\t<Model type=\"\">HTC Touch Diamond</Model>\r\n"
      u"\t\t<Language>1</Language>\r\n"
      u"\t\t<Country>86</Country>\r\n"
      u"\t\t<IMEI>356789012345678</IMEI>\r\n"
      u"\t\t<IMSI>460001234567890</IMSI>\r\n"
      u"\t\t<MCNC>46000</MCNC>\r\n"
      u"\t</ClientInfo>\r\n"
      u"\t<UserInfo>\r\n"
      u"\t\t<UID>815</UID>\r\n"
      u"\t</UserInfo>\r\n"
      u"\t<ServiceInfo>\r\n"
      u"\t\t<Service>3</Service>\r\n"
      u"\t\t<Partner>947</Partner>\r\n"
      u"\t</ServiceInfo>\r\n"
      u"\t<VersionInfo os=\"102\" version=\"307\" check=\"307\">\r\n"
      u"\t\t<Module id=\"3\" version=\"307\"/>\r\n"
      u"\t</VersionInfo>\r\n"
      u"</Request>";
  EXPECT_EQ(BuildComponentRequest(input), expected);
}

TEST(ComponentRequest, OutsideTextsAreEscapedAndCutToTheirFields) {
  // The IMEI field is 32 units wide, terminator included, so 31 of these 40 digits remain.
  const std::u16string long_imei(40, u'1');
  ComponentRequestInput input;
  input.machine = u"A&B <\"Pro\"> 'x'";
  input.imei = long_imei;
  // The literal is split because a \x escape takes every hex digit that follows: "\x010" would be
  // the one character 0x10.
  input.imsi = u"4600\x01" u"0";
  input.mcc_mnc = u"4600012";
  // If this were not escaped, it would close the UID element and open a second one.
  input.client_id = u"</UID><UID>0";
  const std::u16string text = BuildComponentRequest(input);
  EXPECT_NE(text.find(u"<Model type=\"\">A&amp;B &lt;&quot;Pro&quot;&gt; &apos;x&apos;</Model>\r\n"),
            std::u16string::npos)
      << std::string(text.begin(), text.end());
  EXPECT_NE(text.find(u"<IMEI>" + std::u16string(31, u'1') + u"</IMEI>\r\n"), std::u16string::npos);
  EXPECT_NE(text.find(u"<IMSI>46000</IMSI>\r\n"), std::u16string::npos);
  EXPECT_NE(text.find(u"<MCNC>46000</MCNC>\r\n"), std::u16string::npos);
  EXPECT_NE(text.find(u"<UID>&lt;/UID&gt;&lt;UID&gt;0</UID>\r\n"), std::u16string::npos);
  // partner_number was never set, so its default of 0 is written.
  EXPECT_NE(text.find(u"<Partner>0</Partner>\r\n"), std::u16string::npos);
}

TEST(ComponentRequest, EscapeKeepsTabsAndLineEnds) {
  // The split before "d" is needed again, as d is a hex digit too.
  EXPECT_EQ(XmlEscape(u"a\tb\r\nc\x1f" u"d"), u"a\tb\r\ncd");
  EXPECT_EQ(XmlEscape(u""), u"");
  EXPECT_EQ(XmlEscape(u"\u6b63\u5728"), u"\u6b63\u5728");
}

}  // namespace
