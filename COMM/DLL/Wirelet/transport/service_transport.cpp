/*
 * Posts a request body through the HTTP client and returns the reply as strings the caller owns.
 * The address, network, proxy and time-out are set at construction and shared by every Post, which
 * runs Execute and ReadResponse in turn.
 */
#include "COMM/DLL/Wirelet/transport/service_transport.h"

#include "COMM/DLL/Wirelet/protocol/result_codes.h"
#include "shared/text/utf.h"

namespace wirelet {

CHttpServiceTransport::CHttpServiceTransport(HWND notify_window, const wchar_t* url, const GUID& destination,
                                             const wchar_t* proxy, DWORD timeout_ms)
    : client_(notify_window),
      url_(url ? url : L""),
      proxy_(proxy ? proxy : L""),
      destination_(destination),
      timeout_ms_(timeout_ms) {}

int CHttpServiceTransport::Post(std::u16string_view headers, std::string_view body, service::TransportReply* reply) {
  *reply = service::TransportReply();
  // A view need not end in a zero, so the headers are copied to get a terminated block.
  const std::u16string header_block(headers);
  HttpRequestDesc request;
  request.url = url_.c_str();
  request.destination = destination_;
  request.method = kMethodPost;
  request.sink = kSinkMemory;
  request.headers = AsWide(header_block.c_str());
  request.headers_length = static_cast<DWORD>(header_block.size());
  request.body = body.data();
  request.body_length = static_cast<DWORD>(body.size());
  request.proxy = proxy_.c_str();
  int result = client_.Execute(request, timeout_ms_);
  // Execute has already shut down, and no response exists yet to free.
  if (result != service::kResultSuccess) return result;
  HttpResponse response;
  result = client_.ReadResponse(request, &response);
  if (result == service::kResultSuccess) {
    reply->headers.assign(AsU16(response.headers), response.headers_length);
    // The explicit length keeps zero bytes inside the body.
    reply->body.assign(response.body ? response.body : "", response.content_length);
  }
  FreeHttpResponse(&response);
  return result;
}

}  // namespace wirelet
