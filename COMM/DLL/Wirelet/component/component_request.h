// The XML request of the component update: one element per line, indented
// by one tab per level, every line ended by "\r\n" but the closing root
// tag's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace component {

// What the request carries of the handset. Each text is cut to its field's
// width (machine 128, IMEI and IMSI 32, MCC and MNC 5 characters, client id
// 32) and written XML-escaped.
struct ComponentRequestInput {
  std::u16string_view machine;    // manufacturer, blank, model
  std::u16string_view imei;
  std::u16string_view imsi;
  std::u16string_view mcc_mnc;    // the IMSI's first five characters
  std::u16string_view client_id;  // "UID: " of "Public.ini"
  uint64_t partner_number = 0;    // from "HalvexPartner.ini"
};

std::u16string BuildComponentRequest(const ComponentRequestInput& input);

// text with the five characters XML gives a meaning ("&", "<", ">", '"',
// "'") written as entities, and the control characters XML 1.0 cannot
// carry (all below 0x20 but tab, line feed and carriage return) left out.
std::u16string XmlEscape(std::u16string_view text);

}  // namespace component
