// CHttpClient: one HTTP request and its response over WinINet in
// asynchronous mode, after attaching the handset to a data network through
// the connection manager. Every wait for the network waits on three
// manual-reset events (done, error, cancel, in that order) with the
// time-out, so Cancel ends any exchange at once.
//
// Use: Execute, then ReadResponse (which always shuts the exchange down);
// the client can then run another exchange. Cancel may be called from any
// thread while Execute or ReadResponse runs on another.
#pragma once

#include <windows.h>
#include <wininet.h>

#include "shared/win32/scoped_handle.h"
#include "shared/win32/scoped_internet.h"

namespace wirelet {

constexpr int kMethodPost = 1;
constexpr int kMethodGet = 2;
constexpr int kSinkMemory = 0;
constexpr int kSinkFile = 1;

// The library's message to its caller's window; code 6 carries the bytes of
// the current download so far.
constexpr UINT WM_SERVICE_NOTIFY = 0x496;
constexpr WPARAM kNotifyProgress = 6;

constexpr DWORD kDefaultTimeoutMs = 30000;
constexpr DWORD kMinimumTimeoutMs = 500;
constexpr size_t kProxyUnits = 64;

struct HttpRequestDesc {
  const wchar_t* url = nullptr;     // "http://..."
  GUID destination = {};            // destination network for the connection manager
  int method = 0;                   // kMethodPost or kMethodGet
  int sink = kSinkMemory;           // kSinkMemory or kSinkFile
  const wchar_t* file_path = nullptr;  // target of the file sink
  const wchar_t* headers = nullptr;    // header block and its length in characters
  DWORD headers_length = 0;
  const void* body = nullptr;       // bytes to send (none for GET)
  DWORD body_length = 0;
  const wchar_t* proxy = nullptr;   // "host:port", or empty for none
};

// Filled by ReadResponse; FreeHttpResponse releases it.
struct HttpResponse {
  wchar_t* headers = nullptr;  // raw header text with its line ends
  DWORD headers_length = 0;    // in characters
  char* body = nullptr;        // memory sink: content length + 1 bytes, zero-ended
  DWORD content_length = 0;
};
void FreeHttpResponse(HttpResponse* response);

class CallbackLink;

class CHttpClient {
 public:
  // notify_window (may be null, not owned) gets WM_SERVICE_NOTIFY code 6
  // while a file downloads.
  explicit CHttpClient(HWND notify_window);
  ~CHttpClient();
  CHttpClient(const CHttpClient&) = delete;
  CHttpClient& operator=(const CHttpClient&) = delete;

  // Sends the request; 2000 with the response waiting to be read, or 2, 2001,
  // 2002, 2003, 2005 with the exchange shut down.
  int Execute(const HttpRequestDesc& request, DWORD timeout_ms);
  // Reads the response of the last Execute into memory or the file; 2000,
  // 2001, 2002, 2003, 2004, 2005, 2006, 2007, 2008. Always shuts down.
  int ReadResponse(const HttpRequestDesc& request, HttpResponse* response);
  // Releases everything of one exchange; the client stays usable.
  void Shutdown();
  // Ends any network wait of this client with 2002.
  void Cancel();

  // 2000 done, 2001 error, 2002 cancel, 2003 time-out, 0 anything else.
  int WaitForCompletion();
  DWORD bytes_received() const { return received_; }
  DWORD timeout_ms() const { return timeout_ms_; }

 private:
  static DWORD WINAPI CallbackThread(void* self);
  bool OpenInternet();
  void AttachNetwork(const GUID& destination);
  int Connect();
  int OpenRequest(const HttpRequestDesc& request);
  int SendRequest(const HttpRequestDesc& request);
  int ReadBody(const HttpRequestDesc& request, HANDLE file, HttpResponse* response);
  int ReadChunk(DWORD* got);
  void CopyResponseHeaders(HttpResponse* response);
  int Fail(int result);

  ScopedInternetHandle internet_;
  HANDLE connection_ = nullptr;  // connection manager
  ScopedHandle callback_thread_;
  ScopedHandle done_;
  ScopedHandle error_;
  ScopedHandle cancel_;
  HWND notify_window_ = nullptr;
  DWORD timeout_ms_ = kDefaultTimeoutMs;
  DWORD received_ = 0;
  wchar_t* host_ = nullptr;
  wchar_t* path_ = nullptr;
  INTERNET_PORT port_ = 0;
  wchar_t proxy_[kProxyUnits + 1] = {};
  // Shared with WinINet's callbacks of the current exchange; holds the
  // connect and request handles.
  CallbackLink* link_ = nullptr;
};

}  // namespace wirelet
