// The fixed texts of the component exchange: the XML request the handset
// posts to the component servlet and the keys its response is searched by.
// Both the handset (Wirelet) and the content server use these.
#pragma once

#include <cstddef>
#include <cstdint>

namespace component {

constexpr int32_t kComponentCommand = 6;
constexpr char16_t kProtocolValue[] = u"1.0.1";

// Request values.
constexpr char16_t kLanguageValue[] = u"1";
constexpr char16_t kCountryValue[] = u"86";
constexpr char16_t kServiceValue[] = u"3";
constexpr char16_t kOsValue[] = u"102";
constexpr char16_t kClientVersionValue[] = u"307";
constexpr char16_t kModuleIdValue[] = u"3";

// Response keys, searched in order (start key, end key).
namespace key {
constexpr char16_t kProtocolStart[] = u"<Protocol>";
constexpr char16_t kProtocolEnd[] = u"</Protocol>";
constexpr char16_t kCommandStart[] = u"<Command>";
constexpr char16_t kCommandEnd[] = u"</Command>";
constexpr char16_t kVersion[] = u"version=\"";
constexpr char16_t kNecessary[] = u"necessary=\"";
constexpr char16_t kFile[] = u"<File";
constexpr char16_t kAction[] = u"action=\"";
constexpr char16_t kName[] = u"name=\"";
constexpr char16_t kLength[] = u"length=\"";
constexpr char16_t kSource[] = u"src=\"";
constexpr char16_t kDestination[] = u"dst=\"";
constexpr char16_t kMessage[] = u"<Message type=\"";
constexpr char16_t kMessageEnd[] = u"</Message>";
// What ends a value: the element's end, a tag's end, the next attribute.
constexpr char16_t kElementEnd[] = u"/>";
constexpr char16_t kQuoteElementEnd[] = u"\"/>";
constexpr char16_t kQuoteTagEnd[] = u"\">";
constexpr char16_t kQuoteBlank[] = u"\" ";
}  // namespace key

// Actions of a component.
constexpr char16_t kActionNothing[] = u"3";  // nothing to download for this entry
constexpr char16_t kActionInstall[] = u"2";  // a cabinet to install

// The message type that tells the user to wait, and the text put first
// among those of a component answer.
constexpr char16_t kWaitMessageType[] = u"3";
constexpr char16_t kWaitMessage[] = u"Updating components needs some time, please wait patiently...";

// Field widths in UTF-16 units, terminator included.
constexpr size_t kActionUnits = 64;
constexpr size_t kNameUnits = 64;
constexpr size_t kSourceUnits = 256;
constexpr size_t kDestinationUnits = 64;
constexpr size_t kLatestUnits = 16;
constexpr size_t kNecessaryUnits = 4;
constexpr size_t kMessageUnits = 1024;
constexpr size_t kMcncUnits = 6;  // five characters

}  // namespace component
