// Requests of the text transactions: the lines every request carries, then
// the lines of its command, encoded as UTF-8 (not yet scrambled: Exchange
// does that), and the HTTP header block that goes with them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shared/info_files/info_files.h"

namespace service {

// One removal tool the handset has installed (a subkey of the program's
// registry key and its "version" value).
struct InstalledTool {
  std::u16string name;     // cut to kInstalledToolNameUnits
  std::u16string version;  // cut to kInstalledToolVersionUnits
};

// Everything a request carries. Texts are views the caller keeps alive
// while BuildRequest runs; each is cut to its field's width.
struct RequestInput {
  int32_t command = 0;
  bool mandatory = false;
  // The handset (device identity) and the client.
  std::u16string_view machine;          // manufacturer, blank, model
  std::u16string_view imei;
  std::u16string_view imsi;
  std::u16string_view sms_center;       // empty when unknown
  std::u16string_view connection_kind;  // "CMWAP", "CMNET" or empty
  int32_t client_version = 307;
  uint64_t partner_number = 0;          // ReadPartnerNumber
  // Stored values: the client id and the versions (11, 12, 16). The request
  // of 12 also names the target definition version.
  const halvex::PublicInfo* public_info = nullptr;  // null: the defaults
  const halvex::UpdateInfo* update_info = nullptr;  // null: the defaults
  // 14: the feedback; 18: name holds the uninstall reason.
  std::u16string_view name;
  std::u16string_view mail;
  std::u16string_view telephone;
  std::u16string_view message;
  // 13: one definition file of the list.
  bool last_file = false;
  std::u16string_view file_name;        // exactly as response 12 gave it
  // 26 and 27.
  const std::vector<InstalledTool>* installed_tools = nullptr;
};

// The request text of input.command (kRequestUnits at most, terminator
// counted). False when it does not fit: nothing else in the request can
// outgrow it, so only installed tools are left out then, never a part of a
// line.
bool BuildRequestText(const RequestInput& input, std::u16string* text);

// BuildRequestText encoded as UTF-8 (no terminator): the request body; its
// size is the "Content-Length: " of the exchange.
bool BuildRequest(const RequestInput& input, std::string* utf8);

// The HTTP request header block of a body of content_length bytes (0 for a
// GET): "Connection: close", the user agent, accepted type and language,
// the content length and type, each line ended by "\r\n", then an empty
// line.
std::u16string BuildHeaders(uint64_t content_length);

// The partner number: the leading decimal digits of the first 16 bytes of
// "HalvexConfig\HalvexPartner.ini" (plain ASCII, not scrambled); 0 when
// there are none or the file cannot be read.
uint64_t PartnerNumberFromBytes(std::string_view bytes);
uint64_t ReadPartnerNumber(std::u16string_view program_folder);

}  // namespace service
