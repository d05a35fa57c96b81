// CHttpClient without a server: what it refuses before any network
// activity, and a loopback port nobody listens on.
#include <winsock2.h>
#include <gtest/gtest.h>

#include "COMM/DLL/Wirelet/protocol/result_codes.h"
#include "COMM/DLL/Wirelet/transport/http_client.h"

namespace wirelet {
namespace {

// A loopback port that was free a moment ago and has no listener.
int ClosedLoopbackPort() {
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int port = -1;
  // Port 0 in the zeroed address makes bind pick a free port, and getsockname reads back which
  // one. Closing the socket without a listen leaves the port unanswered. A failed bind returns -1,
  // which the caller must reject before building an address.
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    int size = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
    port = ntohs(address.sin_port);
  }
  closesocket(s);
  return port;
}

// The valid baseline, a POST of one byte answered into memory. Tests change single fields of it,
// so a different result can be pinned to that field.
HttpRequestDesc Post(const wchar_t* url) {
  HttpRequestDesc request;
  request.url = url;
  request.method = kMethodPost;
  request.sink = kSinkMemory;
  request.body = "x";
  request.body_length = 1;
  return request;
}

TEST(CHttpClientExecute, RefusesAnInvalidDescriptionWith2005) {
  struct Case {
    const char* what;
    HttpRequestDesc request;
    DWORD timeout;
  };
  // Each description differs from the good one in one point. The good one itself appears only with
  // time-outs of 0 and 499 ms.
  HttpRequestDesc no_url = Post(nullptr);
  HttpRequestDesc empty_url = Post(L"");
  HttpRequestDesc good = Post(L"http://127.0.0.1:9/x");
  HttpRequestDesc method0 = good, method3 = good, sink2 = good, file_no_path = good, file_empty_path = good;
  method0.method = 0;
  method3.method = 3;
  sink2.sink = 2;
  file_no_path.sink = kSinkFile;
  file_empty_path.sink = kSinkFile;
  file_empty_path.file_path = L"";
  const Case cases[] = {
      {"no URL", no_url, 30000},           {"empty URL", empty_url, 30000}, {"time-out 499 ms", good, 499},
      {"time-out 0", good, 0},             {"method 0", method0, 30000},    {"method 3", method3, 30000},
      {"sink 2", sink2, 30000},            {"file sink without a path", file_no_path, 30000},
      {"file sink with an empty path", file_empty_path, 30000},
  };
  CHttpClient client(nullptr);
  for (const Case& c : cases) {
    EXPECT_EQ(client.Execute(c.request, c.timeout), service::kResultBadRequest) << c.what;
    // The time-out is recorded even when the call is refused: 0 and 499 read back as given.
    EXPECT_EQ(client.timeout_ms(), c.timeout) << c.what;
  }
}

TEST(CHttpClientExecute, AddressesItCannotSplitGive2001) {
  CHttpClient client(nullptr);
  // One address has another scheme, two have no path after the host or port, and one has no
  // scheme. The time-out of 2000 ms keeps the 2005 refusal out of the way.
  for (const wchar_t* url : {L"ftp://127.0.0.1/x", L"http://127.0.0.1", L"http://127.0.0.1:8297", L"127.0.0.1/x"}) {
    EXPECT_EQ(client.Execute(Post(url), 2000), service::kResultNoConnection) << url;
  }
}

TEST(CHttpClientExecute, AConnectionWinINetRefusesAtOnceGives2) {
  // An empty host name: InternetConnect refuses it without going pending.
  CHttpClient client(nullptr);
  // Both addresses have a path, and the second also a port, so only the missing host can cause the
  // failure. The code is 2 here, not the 2001 of an address that cannot be split.
  EXPECT_EQ(client.Execute(Post(L"http:///ZAZA_CS_AV/ZAZA2_3_80_12Servlet"), 2000), service::kResultRefused);
  EXPECT_EQ(client.Execute(Post(L"http://:8297/x"), 2000), service::kResultRefused);
}

TEST(CHttpClientExecute, NobodyListeningGives2001AndTheClientStaysUsable) {
  const int port = ClosedLoopbackPort();
  ASSERT_GT(port, 0);
  wchar_t url[64];
  // wsprintfW is not told the buffer size. 17 units up to the port, at most 5 digits, 32 for the
  // path and the terminator make 55 of the 64.
  wsprintfW(url, L"http://127.0.0.1:%d/ZAZA_CS_AV/ZAZA2_3_80_12Servlet", port);
  CHttpClient client(nullptr);
  EXPECT_EQ(client.Execute(Post(url), 10000), service::kResultNoConnection);
  // The same client runs again as a GET without a body, which shows that the failed POST left
  // nothing behind that blocks a second call.
  HttpRequestDesc get = Post(url);
  get.method = kMethodGet;
  get.body = nullptr;
  get.body_length = 0;
  EXPECT_EQ(client.Execute(get, 10000), service::kResultNoConnection);
  HttpResponse response;
  EXPECT_EQ(client.ReadResponse(get, &response), service::kResultNoConnection);  // nothing was executed
  FreeHttpResponse(&response);
}

}  // namespace
}  // namespace wirelet
