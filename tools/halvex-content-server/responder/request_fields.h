// The content server's reading of a posted request: unscrambled, decoded,
// and its lines picked out by key. Values are cut to the widths the
// handset sends them with.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "COMM/DLL/Wirelet/protocol/request_builder.h"
#include "shared/service_settings/service_settings.h"

namespace content {

struct ServiceRequest {
  bool protocol_ok = false;  // "Protocol-Version: AV/2.4.00" present
  bool has_command = false;
  int32_t command = 0;
  std::u16string client_id, imei, imsi, machine;
  std::u16string local_definition_version, upper_definition_version, module_version;
  std::u16string ad_version, partner_version, subscribe_info_version;
  bool last_file = false;
  std::u16string file_name;
  std::u16string name, mail, telephone, message;  // 14; name is the reason of 18
  std::vector<service::InstalledTool> installed_tools;  // 26, 27
};

// The request text of a posted body (scrambled UTF-8).
std::u16string DecodeRequestBody(std::string_view posted, const halvex::ServiceSettings& settings);

ServiceRequest ReadRequest(std::u16string_view text);

}  // namespace content
