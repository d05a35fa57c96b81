// One text exchange with the content server over any transport: scramble
// the request, post it, check the server's word and the body marker (with a
// single resend when either is missing), strip the marker, unscramble and
// decode the response.
#pragma once

#include <string>
#include <string_view>

#include "shared/service_settings/service_settings.h"

namespace service {

// What a transport gives back for one request.
struct TransportReply {
  std::u16string headers;  // the raw response header text, line ends included
  std::string body;        // the response body as it came
};

// One HTTP POST to the exchange's address. The Win32 side wraps
// CHttpClient (Execute, then ReadResponse into memory) with the address,
// network, proxy and time-out of the transaction; tests and the load
// benchmark use a loopback or in-memory transport.
class CServiceTransport {
 public:
  virtual ~CServiceTransport() = default;
  // Sends headers (BuildHeaders of the body's length) and body. Returns
  // 2000 with reply filled, or the failure's result code.
  virtual int Post(std::u16string_view headers, std::string_view body, TransportReply* reply) = 0;
};

struct ExchangeOptions {
  bool scramble = true;         // off for the component exchange
  bool component_mode = false;  // the body marker is checked but not stripped
};

// request: the UTF-8 request (BuildRequest). Returns 2000 and the decoded
// response text, or the transport's failure code (response_text cleared).
// A response without the server word in its headers, or without the body
// marker anywhere in its body, is fetched once more; the second response is
// used whatever it holds.
int Exchange(CServiceTransport& transport, std::string_view request, const halvex::ServiceSettings& settings,
             const ExchangeOptions& options, std::u16string* response_text);

// The response text of a body that passed the checks: the marker's 16
// bytes skipped (not in component mode; a shorter body gives an empty
// text), unscrambled when asked, decoded from UTF-8 (up to a zero byte).
std::u16string DecodeResponseBody(std::string_view body, const halvex::ServiceSettings& settings,
                                  const ExchangeOptions& options);

}  // namespace service
