/*
 * Carries one request to the server and turns the reply into text. Exchange posts a copy of the
 * request, scrambled when asked, checks the reply with HasServerWord and HasBodyMarker, and has
 * DecodeResponseBody reduce the body to UTF-16. A transport failure on either post ends the
 * exchange at once with an empty response text.
 */
#include "COMM/DLL/Wirelet/protocol/exchange.h"

#include "COMM/DLL/Wirelet/protocol/request_builder.h"
#include "COMM/DLL/Wirelet/protocol/result_codes.h"
#include "shared/messages/scramble.h"
#include "shared/text/utf.h"

namespace service {
namespace {

bool HasServerWord(const TransportReply& reply, const halvex::ServiceSettings& settings) {
  const std::u16string word = halvex::Utf8ToUtf16(settings.server_word);
  return reply.headers.find(word) != std::u16string::npos;
}

bool HasBodyMarker(const TransportReply& reply, const halvex::ServiceSettings& settings) {
  return reply.body.find(settings.body_marker) != std::string::npos;
}

}  // namespace

std::u16string DecodeResponseBody(std::string_view body, const halvex::ServiceSettings& settings,
                                  const ExchangeOptions& options) {
  if (!options.component_mode) {
    const size_t marker = settings.body_marker.size();
    // The marker's length is cut from the front, wherever HasBodyMarker found it. This comes
    // before unscrambling, as the marker is looked for in the raw body.
    body = body.size() < marker ? std::string_view() : body.substr(marker);
  }
  std::string bytes(body);
  if (options.scramble) halvex::ScrambleBytes(&bytes, settings.scramble_key);
  // Only after unscrambling does a zero byte mean the end of the text.
  const size_t zero = bytes.find('\0');
  if (zero != std::string::npos) bytes.resize(zero);
  return halvex::Utf8ToUtf16(bytes);
}

int Exchange(CServiceTransport& transport, std::string_view request, const halvex::ServiceSettings& settings,
             const ExchangeOptions& options, std::u16string* response_text) {
  response_text->clear();
  std::string body(request);
  if (options.scramble) halvex::ScrambleBytes(&body, settings.scramble_key);
  const std::u16string headers = BuildHeaders(body.size());

  TransportReply reply;
  int result = transport.Post(headers, body, &reply);
  if (result != kResultSuccess) return result;
  // One resend at most: the second response is used whatever it holds.
  if (!HasServerWord(reply, settings) || !HasBodyMarker(reply, settings)) {
    // A fresh reply, so nothing of the first response mixes with the second.
    reply = TransportReply();
    result = transport.Post(headers, body, &reply);
    if (result != kResultSuccess) return result;
  }
  *response_text = DecodeResponseBody(reply.body, settings, options);
  return kResultSuccess;
}

}  // namespace service
