/*
 * Turns the decoded text of a server response into stored values and a per-response result.
 * ParseResponse looks for an error code first; without one the header must pass, and the command
 * number read there picks the field parser. Single-line values end at the CR LF, multi-line ones
 * at the separator line, and both are views into the text until they are converted to numbers or
 * copied out cut to a field width. Loops over repeated keys carry a position forward to one past
 * the last match, so each round finds the next occurrence.
 */
#include "COMM/DLL/Wirelet/protocol/response_parser.h"

#include "COMM/DLL/Wirelet/protocol/service_protocol.h"
#include "shared/messages/find_field.h"
#include "shared/messages/text_cut.h"

namespace service {
namespace {

using halvex::CutToWidth;
using halvex::FindField;
using halvex::FoundField;

// A one-line value found from position 0, or nothing.
bool Line(std::u16string_view text, std::u16string_view key, std::u16string_view* value) {
  FoundField found;
  if (!FindField(text, key, kLineEnd, 0, &found)) return false;
  *value = found.value;
  return true;
}

bool LineInto(std::u16string_view text, std::u16string_view key, size_t width, std::u16string* out) {
  std::u16string_view value;
  if (!Line(text, key, &value)) return false;
  *out = CutToWidth(value, width);
  return true;
}

// Protocol version, command and client id.
bool CheckHeader(std::u16string_view text, ServiceValues* values, ServiceResponse* response) {
  std::u16string_view value;
  // The comparison is exact, so a trailing blank after the version fails it. The client id is
  // stored last, which leaves the old id alone when the version or the command is missing; a later
  // failure in the command's fields does not bring the old id back.
  if (!Line(text, key::kProtocolVersion, &value) || value != kProtocolVersion) return false;
  if (!Line(text, key::kCommand, &value)) return false;
  response->command = halvex::ParseDecimal32(value);
  return LineInto(text, key::kUid, halvex::kClientIdUnits, &values->public_info.client_id);
}

void CollectBroadcasts(std::u16string_view text, ServiceResponse* response) {
  size_t position = 0;
  std::u16string_view value;
  size_t end = 0;
  while (FindMultiLineValue(text, key::kBroadcastMessage, position, &value, &end)) {
    response->broadcasts.push_back(CutToWidth(value, kMessageUnits));
    // end is the index of the separator's last character, so the next search starts right behind
    // it.
    position = end + 1;
  }
}

bool Prompt(std::u16string_view text, ServiceResponse* response) {
  std::u16string_view value;
  size_t end = 0;
  if (!FindMultiLineValue(text, key::kPromptMessage, 0, &value, &end)) return false;
  response->prompt = CutToWidth(value, kMessageUnits);
  return true;
}

bool ParseVersionCheck(std::u16string_view text, ServiceValues* values, ServiceResponse* response) {
  std::u16string_view latest;
  // Both fields are looked up before the version is stored, so a missing prompt leaves the old
  // version in place.
  if (!Line(text, key::kLatestDefinitionVersion, &latest) || !Prompt(text, response)) return false;
  values->latest_definition_version = CutToWidth(latest, halvex::kVersionUnits);
  return true;
}

std::u16string LocalName(std::u16string_view name) {
  const size_t slash = name.rfind(u'\\');
  // "2008020202\b.scrt" gives "b.scrt"; a name without a backslash is used whole.
  return CutToWidth(slash == std::u16string_view::npos ? name : name.substr(slash + 1), kLocalFileNameUnits);
}

bool ParseFileList(std::u16string_view text, ServiceValues* values, ServiceResponse* response) {
  halvex::UpdateInfo& update = values->update_info;
  // Pairs each version key with its destination. The server's "Locale-VirusDb-Version: " fills the
  // target version, not the local one. The two loops and found count on exactly five entries.
  const struct {
    const char16_t* key;
    std::u16string* out;
  } versions[] = {
      {key::kLocalDefinitionVersion, &update.target_definition_version},
      {key::kModuleVersion, &values->server_module_version},
      {key::kAdVersion, &update.ad_version},
      {key::kPartnerVersion, &update.partner_version},
      {key::kSubscribeInfoVersion, &update.subscribe_info_version},
  };
  // Everything is found before anything is stored: a failed parse changes
  // no stored value.
  std::u16string_view found[5];
  for (size_t i = 0; i < 5; ++i) {
    if (!Line(text, versions[i].key, &found[i])) return false;
  }
  FoundField field;
  // Finds the last version line again, this time for its end position: file names are taken only
  // from behind it. The result needs no check, because the loop above has already found this key
  // from position 0.
  FindField(text, key::kSubscribeInfoVersion, kLineEnd, 0, &field);
  size_t position = field.end_position + 1;
  std::vector<DefinitionFile> files;
  while (FindField(text, key::kFileName, kLineEnd, position, &field)) {
    // The local name is taken from the full field, not from the shortened name, so a very long
    // folder part cannot cut it away.
    files.push_back({CutToWidth(field.value, kFileNameUnits), LocalName(field.value)});
    position = field.end_position + 1;
  }
  // position is now behind the last file name, or behind the subscription line if there was none,
  // so a total that comes earlier is not accepted.
  if (!FindField(text, key::kTotalLength, kLineEnd, position, &field)) return false;
  response->total_length = halvex::ParseUnsignedDecimal(field.value);
  response->files = std::move(files);
  for (size_t i = 0; i < 5; ++i) *versions[i].out = CutToWidth(found[i], halvex::kVersionUnits);
  return true;
}

bool ParseResume(std::u16string_view text, ServiceResponse* response) {
  std::u16string_view value;
  if (!Line(text, key::kResumeTransaction, &value)) return false;
  response->resume_command = halvex::ParseDecimal32(value);
  return LineInto(text, key::kOperationType, kOperationTypeUnits, &response->operation_type) && Prompt(text, response);
}

// "size#text#file name#address"; false when a part is missing.
bool ParseToolOffer(std::u16string_view value, ToolOffer* tool) {
  // In "1000#3#KillA.exe#..." the separators are at 4, 6 and 16, which gives the text "3" and the
  // file name "KillA.exe". A further "#" stays in the address, as the last part runs to the end.
  const size_t first = value.find(u'#');
  if (first == std::u16string_view::npos) return false;
  const size_t second = value.find(u'#', first + 1);
  if (second == std::u16string_view::npos) return false;
  const size_t third = value.find(u'#', second + 1);
  if (third == std::u16string_view::npos) return false;
  const uint64_t size = halvex::ParseUnsignedDecimal(value.substr(0, first));
  // Held at the 32-bit maximum, since a plain cast would wrap 99999999999 to 1215752191.
  tool->size = size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
  tool->text = CutToWidth(value.substr(first + 1, second - first - 1), kToolTextUnits);
  tool->file_name = CutToWidth(value.substr(second + 1, third - second - 1), kToolFileNameUnits);
  tool->address = CutToWidth(value.substr(third + 1), kToolAddressUnits);
  return true;
}

bool ParseToolList(std::u16string_view text, ServiceResponse* response) {
  size_t position = 0;
  FoundField field;
  while (FindField(text, key::kSpecialKiller, kLineEnd, position, &field)) {
    ToolOffer tool;
    // One malformed offer fails the whole list, though the tools before it stay in response.
    if (!ParseToolOffer(field.value, &tool)) return false;
    // The sum starts from the zero set by ParseResponse and has 64 bits, so several 32-bit sizes
    // can exceed 4 GB without wrapping.
    response->total_length += tool.size;
    response->tools.push_back(std::move(tool));
    position = field.end_position + 1;
  }
  return !response->tools.empty();
}

bool ParseCommandFields(std::u16string_view text, ServiceValues* values, ServiceResponse* response) {
  switch (response->command) {
    case kCommandFeedback:
      break;
    case kCommandVersionCheck:
      if (!ParseVersionCheck(text, values, response)) return false;
      break;
    case kCommandFileList:
      if (!ParseFileList(text, values, response)) return false;
      break;
    case kCommandResume:
      if (!ParseResume(text, response)) return false;
      break;
    // Only the presence of the line counts here: its value is dropped, and the direct return skips
    // the broadcasts.
    case kCommandToolOffer: {
      std::u16string_view value;
      return Line(text, key::kSpecialKiller, &value);
    }
    case kCommandInstalledTools:
      // The result is ignored because the prompt is optional; without one it stays empty from the
      // reset.
      Prompt(text, response);
      break;
    case kCommandToolList:
      if (!ParseToolList(text, response)) return false;
      break;
    // Numbers without a case succeed too, with just the header values read and no broadcasts.
    default:
      return true;
  }
  CollectBroadcasts(text, response);
  return true;
}

}  // namespace

bool FindMultiLineValue(std::u16string_view text, std::u16string_view key, size_t start,
                        std::u16string_view* found, size_t* end) {
  FoundField field;
  if (!FindField(text, key, kSeparatorLine, start, &field)) return false;
  std::u16string_view value = field.value;
  const std::u16string_view line_end = kLineEnd;
  // One line end is removed at most, so "First\r\nline two\r\n" keeps its inner break. The size
  // test keeps the subtraction from wrapping on a short value.
  if (value.size() >= line_end.size() && value.substr(value.size() - line_end.size()) == line_end) {
    value.remove_suffix(line_end.size());
  }
  *found = value;
  *end = field.end_position;
  return true;
}

bool ParseResponse(std::u16string_view text, ServiceValues* values, ServiceResponse* response) {
  *response = ServiceResponse();
  if (text.empty()) return false;
  std::u16string_view error_code;
  // Tested before the header, so an error report counts even when the header is incomplete.
  if (Line(text, key::kErrorCode, &error_code)) {
    response->has_error_code = true;
    response->error_code = halvex::ParseDecimal32(error_code);
    // The result is ignored: whatever the header yields before its first failing line is kept, and
    // command stays 0 if it was not reached.
    CheckHeader(text, values, response);
    CollectBroadcasts(text, response);
    return true;
  }
  if (!CheckHeader(text, values, response)) return false;
  return ParseCommandFields(text, values, response);
}

}  // namespace service
