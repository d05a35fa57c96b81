// Feeds arbitrary bytes to the response path as a response body: the
// marker strip, unscrambling and decoding of the exchange, the field search
// and ParseResponse. Every value must come out within its field.
#include <cstdint>
#include <string>
#include <string_view>

#include "COMM/DLL/Wirelet/protocol/exchange.h"
#include "COMM/DLL/Wirelet/protocol/response_parser.h"
#include "COMM/DLL/Wirelet/protocol/service_protocol.h"
#include "shared/messages/find_field.h"

namespace {

// The widths count a terminator, so a value must stay below its width: a width of 6 allows five
// units.
void CheckWidth(const std::u16string& value, size_t width) {
  if (value.size() >= width) __builtin_trap();
}

void Parse(const std::u16string& text) {
  service::ServiceValues values;
  service::ServiceResponse response;
  // A refused response ends here; the widths are checked only for what ParseResponse accepts.
  if (!service::ParseResponse(text, &values, &response)) return;
  CheckWidth(values.public_info.client_id, halvex::kClientIdUnits);
  CheckWidth(values.latest_definition_version, halvex::kVersionUnits);
  CheckWidth(values.update_info.target_definition_version, halvex::kVersionUnits);
  CheckWidth(response.prompt, service::kMessageUnits);
  for (const auto& text : response.broadcasts) CheckWidth(text, service::kMessageUnits);
  for (const auto& file : response.files) {
    CheckWidth(file.name, service::kFileNameUnits);
    CheckWidth(file.local_name, service::kLocalFileNameUnits);
  }
  for (const auto& tool : response.tools) {
    CheckWidth(tool.file_name, service::kToolFileNameUnits);
    CheckWidth(tool.address, service::kToolAddressUnits);
  }
}

void Search(const std::u16string& text) {
  size_t position = 0;
  halvex::FoundField found;
  while (halvex::FindField(text, u": ", u"\r\n", position, &found)) {
    // The next search starts at end_position + 1, which must lie within the text and beyond the
    // current position, or the loop might not end. From position 10, an end of 9 traps, while an
    // end of 10 moves on to 11.
    if (found.end_position >= text.size() || found.end_position + 1 <= position) __builtin_trap();
    // The value is a view, so both its ends must lie inside the text searched.
    if (found.value.data() < text.data() || found.value.data() + found.value.size() > text.data() + text.size()) {
      __builtin_trap();
    }
    position = found.end_position + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  halvex::ServiceSettings settings;
  service::ExchangeOptions plain;
  plain.scramble = false;
  // With scrambling off as well, the input reaches the decoder unchanged, up to its first zero
  // byte. The fuzzer can then form field lines directly.
  plain.component_mode = true;  // the bytes as they are
  const std::u16string text = service::DecodeResponseBody(body, settings, plain);
  Parse(text);
  Search(text);
  // The default options take the other path: the marker's length is cut off and the rest
  // unscrambled before parsing.
  Parse(service::DecodeResponseBody(body, settings, service::ExchangeOptions()));
  return 0;
}
