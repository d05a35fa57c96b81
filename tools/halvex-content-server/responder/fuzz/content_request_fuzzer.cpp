// Feeds arbitrary bytes to the content server's responder as posted request
// bodies (plain, since the scrambling key is 0 here), over a catalog folder
// that does not exist, so nothing is written. Every reply must be a whole
// text response or a refusal.
#include <cstdint>
#include <string_view>

#include "COMM/DLL/Wirelet/protocol/exchange.h"
#include "COMM/DLL/Wirelet/protocol/response_parser.h"
#include "tools/halvex-content-server/responder/responder.h"

namespace {

content::CContentResponder& Responder() {
  static content::CContentResponder responder = [] {
    halvex::ServiceSettings settings;
    settings.scramble_key = 0;
    return content::CContentResponder(content::CCatalog("/nonexistent-halvex-fuzz-catalog"), settings,
                                      content::ResponderOptions());
  }();
  return responder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const content::ServerReply reply = Responder().Respond(body);
  if (reply.status == 404) return 0;
  halvex::ServiceSettings settings;
  settings.scramble_key = 0;
  service::ServiceValues values;
  service::ServiceResponse response;
  const std::u16string text = service::DecodeResponseBody(reply.body, settings, service::ExchangeOptions());
  if (reply.status != 200 || !service::ParseResponse(text, &values, &response)) __builtin_trap();
  for (char c : reply.summary) {
    if (static_cast<unsigned char>(c) < 0x20) __builtin_trap();
  }
  return 0;
}
