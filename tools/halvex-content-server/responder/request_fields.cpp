/*
 * Turns a posted body into a ServiceRequest: DecodeRequestBody undoes the scrambling and the
 * UTF-8, then ReadRequest picks the values out by key. The fields shared by the commands are read
 * by LineValue for every request, whatever its protocol line says, and the command then selects
 * which of the extra readers runs. A key that is not found leaves its field empty instead of
 * failing the whole request, so callers have to check protocol_ok and has_command themselves.
 */
#include "tools/halvex-content-server/responder/request_fields.h"

#include "COMM/DLL/Wirelet/protocol/response_parser.h"
#include "COMM/DLL/Wirelet/protocol/service_protocol.h"
#include "shared/messages/find_field.h"
#include "shared/messages/scramble.h"
#include "shared/messages/text_cut.h"
#include "shared/text/utf.h"

namespace content {
namespace {

using halvex::CutToWidth;
using halvex::FindField;
using halvex::FoundField;
namespace key = service::key;

constexpr size_t kVersionUnits = halvex::kVersionUnits;

// A one-line value from start on; empty when the key is missing. position,
// when given, moves past the line.
std::u16string LineValue(std::u16string_view text, std::u16string_view field, size_t width, size_t start = 0,
                         size_t* position = nullptr) {
  // A key that is not found leaves position as it was, so the caller's next search starts from the
  // same place. start is passed by value, which lets callers hand in the same variable for both.
  FoundField found;
  if (!FindField(text, field, service::kLineEnd, start, &found)) return std::u16string();
  if (position) *position = found.end_position + 1;
  return CutToWidth(found.value, width);
}

void ReadFeedback(std::u16string_view text, ServiceRequest* request) {
  // Each field is looked for after the one before it, so that the texts
  // the user typed cannot stand in for a later key.
  FoundField found;
  // This search runs from the user message key to the name key. Without both of them none of the
  // four feedback fields is filled in.
  if (!FindField(text, key::kUserMessage, key::kName, 0, &found)) return;
  size_t position = found.end_position + 1;
  // The name key already served as the end of the search above, so the name is read from just
  // behind it and not looked up by key.
  request->name = LineValue(text, u"", service::kFeedbackNameUnits, position, &position);
  request->mail = LineValue(text, key::kMail, service::kFeedbackMailUnits, position, &position);
  request->telephone = LineValue(text, key::kTel, service::kFeedbackTelUnits, position, &position);
  std::u16string_view message;
  size_t end = 0;
  // The message may span lines, so it needs the multi-line search; LineValue would stop at the
  // first line end.
  if (service::FindMultiLineValue(text, key::kMessage, position, &message, &end)) {
    request->message = CutToWidth(message, service::kFeedbackMessageUnits);
  }
}

// "name#version" lines after the key up to the end of the text.
void ReadInstalledTools(std::u16string_view text, ServiceRequest* request) {
  const size_t at = text.find(key::kInstalledTools);
  if (at == std::u16string_view::npos) return;
  std::u16string_view rest = text.substr(at + std::u16string_view(key::kInstalledTools).size());
  while (!rest.empty()) {
    const size_t end = rest.find(service::kLineEnd);
    // A last line without a line end is not taken as a tool.
    if (end == std::u16string_view::npos) break;
    const std::u16string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 2);
    const size_t hash = line.find(u'#');
    // The list ends at the first line that has no "#" or that looks like a "Key: value" line.
    // "cleaner#1.2" gives the name "cleaner" and the version "1.2"; a second "#" would stay in the
    // version, since only the first one splits.
    if (hash == std::u16string_view::npos || line.find(u": ") != std::u16string_view::npos) break;
    request->installed_tools.push_back({CutToWidth(line.substr(0, hash), service::kInstalledToolNameUnits),
                                        CutToWidth(line.substr(hash + 1), service::kInstalledToolVersionUnits)});
  }
}

}  // namespace

std::u16string DecodeRequestBody(std::string_view posted, const halvex::ServiceSettings& settings) {
  // ScrambleBytes changes the bytes in place, so it works on a copy of the posted view.
  std::string bytes(posted);
  halvex::ScrambleBytes(&bytes, settings.scramble_key);
  return halvex::Utf8ToUtf16(bytes);
}

ServiceRequest ReadRequest(std::u16string_view text) {
  ServiceRequest request;
  FoundField found;
  request.protocol_ok = FindField(text, key::kProtocolVersion, service::kLineEnd, 0, &found) &&
                        found.value == service::kProtocolVersion;
  // has_command tells a request without a command line from one that names command 0, as command
  // is 0 in both cases.
  if (FindField(text, key::kCommand, service::kLineEnd, 0, &found)) {
    request.has_command = true;
    request.command = halvex::ParseDecimal32(found.value);
  }
  request.client_id = LineValue(text, key::kUid, halvex::kClientIdUnits);
  request.imei = LineValue(text, key::kImei, service::kImeiUnits);
  request.imsi = LineValue(text, key::kImsi, service::kImsiUnits);
  request.machine = LineValue(text, key::kMachine, service::kMachineUnits);
  request.local_definition_version = LineValue(text, key::kLocalDefinitionVersion, kVersionUnits);
  request.upper_definition_version = LineValue(text, key::kUpperDefinitionVersion, kVersionUnits);
  request.module_version = LineValue(text, key::kModuleVersion, kVersionUnits);
  request.ad_version = LineValue(text, key::kAdVersion, kVersionUnits);
  request.partner_version = LineValue(text, key::kPartnerVersion, kVersionUnits);
  request.subscribe_info_version = LineValue(text, key::kSubscribeInfoVersion, kVersionUnits);
  // The width leaves room for more than one character, so a value such as "10" is not cut down to
  // "1" and taken for true.
  request.last_file = LineValue(text, key::kLastFile, 4) == u"1";
  request.file_name = LineValue(text, key::kFileName, service::kFileNameUnits);
  switch (request.command) {
    case service::kCommandFeedback:
      ReadFeedback(text, &request);
      break;
    case service::kCommandUninstallReason:
      // The uninstall reason shares the name field with feedback; UninstallReason in the responder
      // reads it from there.
      request.name = LineValue(text, key::kUninstallReason, service::kFeedbackNameUnits);
      break;
    case service::kCommandInstalledTools:
    case service::kCommandToolList:
      ReadInstalledTools(text, &request);
      break;
    default:
      break;
  }
  return request;
}

}  // namespace content
