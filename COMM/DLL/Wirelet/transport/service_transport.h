// The text exchanges' transport on the handset: each Post is one POST of
// CHttpClient (Execute, then ReadResponse into memory) to the exchange's
// address through the transaction's network, proxy and time-out.
#pragma once

#include <windows.h>

#include <string>

#include "COMM/DLL/Wirelet/protocol/exchange.h"
#include "COMM/DLL/Wirelet/transport/http_client.h"

namespace wirelet {

class CHttpServiceTransport : public service::CServiceTransport {
 public:
  // url, proxy: copied. notify_window: not owned.
  CHttpServiceTransport(HWND notify_window, const wchar_t* url, const GUID& destination, const wchar_t* proxy,
                        DWORD timeout_ms);
  int Post(std::u16string_view headers, std::string_view body, service::TransportReply* reply) override;
  // Ends the running Post with 2002; any thread.
  void Cancel() { client_.Cancel(); }

 private:
  CHttpClient client_;
  std::wstring url_;
  std::wstring proxy_;
  GUID destination_;
  DWORD timeout_ms_;
};

}  // namespace wirelet
