// Responses of the text transactions: the header check (protocol version,
// command, client id), the server's "Error-Code: ", and the fields of each
// command. Every value is copied out of the response text and cut to its
// field's width; nothing of it is ever used as a format.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shared/info_files/info_files.h"

namespace service {

// One definition file of response 12.
struct DefinitionFile {
  std::u16string name;        // as the server gave it (kFileNameUnits)
  std::u16string local_name;  // its part after the last "\" (kLocalFileNameUnits)
};

// One tool of response 27: "size#text#file name#address".
struct ToolOffer {
  uint32_t size = 0;
  std::u16string text;       // kept, not used (kToolTextUnits)
  std::u16string file_name;  // kToolFileNameUnits; not checked here
  std::u16string address;    // kToolAddressUnits
};

// The values requests read and responses write.
struct ServiceValues {
  halvex::PublicInfo public_info;   // client id: the "UID: " of every response
  halvex::UpdateInfo update_info;   // response 12 sets the target and the AD,
                                    // partner and subscription versions
  std::u16string latest_definition_version;  // response 11
  std::u16string server_module_version;      // response 12
};

// What one response says beyond the stored values.
struct ServiceResponse {
  int32_t command = 0;             // "Command: "
  bool has_error_code = false;
  int32_t error_code = 0;          // "Error-Code: ": the transaction's result
  std::u16string prompt;           // "Prompt-Message: " (11, 20, 26)
  std::vector<std::u16string> broadcasts;  // every "Broadcast-Message: ", in order
  int32_t resume_command = 0;      // 20
  std::u16string operation_type;   // 20
  std::vector<DefinitionFile> files;  // 12
  std::vector<ToolOffer> tools;       // 27
  uint64_t total_length = 0;       // 12: "Total-Length: "; 27: the sum of the sizes
};

// Parses a decoded response text. Fails on an empty text, a failed header
// check (when there is no "Error-Code: ") or a missing required field of
// the command. response is reset first; values changes only where the
// response carries a value.
//
// The multi-line values (prompt, broadcasts) run to the separator line
// "Halvex-Is-The-Best\r\n"; the line end just before it belongs to the
// separator line and is not part of the value.
bool ParseResponse(std::u16string_view text, ServiceValues* values, ServiceResponse* response);

// The value of a multi-line field found at or after start: key, text,
// separator line. found is set to the value without the line end before
// the separator, end to the index of the separator's last character.
bool FindMultiLineValue(std::u16string_view text, std::u16string_view key, size_t start,
                        std::u16string_view* found, size_t* end);

}  // namespace service
