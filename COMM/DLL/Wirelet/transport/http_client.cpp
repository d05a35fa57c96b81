/*
 * Runs an HTTP exchange over asynchronous WinINet as a chain of blocking steps. Execute attaches a
 * network, opens the session, connects, opens the request, sends it and checks the status;
 * ReadResponse then copies headers and body and shuts everything down. The connect, open, send and
 * read steps reset the done event, start a WinINet call and, when it is pending, wait for the
 * link's events. A step that fails inside Execute has already released the exchange, so
 * ReadResponse needs a successful Execute before it.
 */
#include "COMM/DLL/Wirelet/transport/http_client.h"

#include <cstring>
#include <new>

#include "COMM/DLL/Wirelet/device/device_services.h"
#include "COMM/DLL/Wirelet/protocol/result_codes.h"
#include "COMM/DLL/Wirelet/transport/callback_link.h"
#include "COMM/DLL/Wirelet/transport/url_parts.h"
#include "platform/connmgr/connmgr.h"
#include "shared/text/utf.h"

namespace wirelet {

namespace {

constexpr DWORD kRequestFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE;  // 0x84000000
constexpr DWORD kRawHeaderBytes = 1024;
// Handed to the connection manager on release, so that an exchange soon afterwards can find the
// connection still up.
constexpr LONG kConnectionCacheSeconds = 60;
const wchar_t kCradledKey[] = L"System\\State\\Hardware";
// While cradled, the network is the one the connection manager picks for a
// public web address (the desktop's pass-through); nothing is sent to it.
const wchar_t kPublicWebAddress[] = L"http://www.example.com/";

// A missing key, a missing value or a value of another type reads as 0, which the caller takes as
// not cradled.
DWORD CradledState() {
  HKEY key = nullptr;
  DWORD value = 0;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kCradledKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    DWORD type = 0, size = sizeof value;
    if (RegQueryValueExW(key, L"Cradled", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD) {
      value = 0;
    }
    RegCloseKey(key);
  }
  return value;
}

// A time-out of 499 ms is refused and 500 accepted. The file sink also needs a non-empty path, and
// any sink value other than the two known ones is refused.
bool IsValid(const HttpRequestDesc& request, DWORD timeout_ms) {
  if (!request.url || !request.url[0] || timeout_ms < kMinimumTimeoutMs) return false;
  if (request.method != kMethodPost && request.method != kMethodGet) return false;
  if (request.sink == kSinkMemory) return true;
  return request.sink == kSinkFile && request.file_path && request.file_path[0];
}

// Copies at most kProxyUnits (64) characters, so the terminator lands at index 64 at the latest,
// the last element of proxy_. A null proxy gives an empty text, which OpenInternet takes as a
// direct connection.
void CopyProxy(const wchar_t* proxy, wchar_t* out) {
  size_t n = 0;
  while (proxy && proxy[n] && n < kProxyUnits) {
    out[n] = proxy[n];
    ++n;
  }
  out[n] = 0;
}

}  // namespace

void FreeHttpResponse(HttpResponse* response) {
  delete[] response->headers;
  delete[] response->body;
  *response = HttpResponse();
}

// The events are manual-reset because one cancel must wake both the callback thread and a waiting
// step. A failed creation is not reported here: Execute checks all three handles and returns
// kResultBadRequest.
CHttpClient::CHttpClient(HWND notify_window) : notify_window_(notify_window) {
  done_.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  error_.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  cancel_.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
}

CHttpClient::~CHttpClient() {
  Shutdown();
  notify_window_ = nullptr;
}

void CHttpClient::Cancel() {
  if (cancel_) SetEvent(cancel_.get());
}

// When several events are set, the lowest index wins, so a completed operation counts as done even
// if a cancel arrived too. A failed wait gives 0, which callers treat as a failure because it is
// not kResultSuccess.
int CHttpClient::WaitForCompletion() {
  const HANDLE events[3] = {done_.get(), error_.get(), cancel_.get()};
  switch (WaitForMultipleObjects(3, events, FALSE, timeout_ms_)) {
    case WAIT_OBJECT_0:
      return service::kResultSuccess;
    case WAIT_OBJECT_0 + 1:
      return service::kResultNoConnection;
    case WAIT_OBJECT_0 + 2:
      return service::kResultCancelled;
    case WAIT_TIMEOUT:
      return service::kResultTimeOut;
    default:
      return 0;
  }
}

int CHttpClient::Fail(int result) {
  Shutdown();
  return result;
}

int CHttpClient::Execute(const HttpRequestDesc& request, DWORD timeout_ms) {
  timeout_ms_ = timeout_ms;
  if (!IsValid(request, timeout_ms) || !done_ || !error_ || !cancel_) return service::kResultBadRequest;
  if (internet_ || link_) Shutdown();  // a client left mid-exchange starts clean
  CopyProxy(request.proxy, proxy_);
  // Both buffers are members so that Shutdown can free them on any failure; on success Connect
  // frees the host and OpenRequest the path.
  host_ = new wchar_t[kHostUnits];
  path_ = new wchar_t[kPathUnits];
  uint16_t port = 0;
  if (!SplitUrl(AsU16(request.url), AsU16(host_), &port, AsU16(path_))) return Fail(service::kResultNoConnection);
  port_ = port;
  AttachNetwork(request.destination);
  if (!OpenInternet()) return Fail(service::kResultNoConnection);
  int result = Connect();
  if (result == service::kResultSuccess) result = OpenRequest(request);
  if (result == service::kResultSuccess) result = SendRequest(request);
  // No Fail here: the step that returned this result has already shut the exchange down.
  if (result != service::kResultSuccess) return result;
  DWORD status = 0, size = sizeof status;
  // The number flag makes WinINet convert the status text to a DWORD. Only 200 passes; a 404, for
  // example, ends as kResultNoConnection.
  if (!HttpQueryInfoW(link_->request(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr) ||
      status != HTTP_STATUS_OK) {
    return Fail(service::kResultNoConnection);
  }
  return service::kResultSuccess;
}

// The destination network: while the handset sits in its cradle, the one
// the connection manager picks for the service address (it goes out
// through the desktop's connection); otherwise the one chosen in the
// settings. The outcome is not checked: a missing network shows up as a
// failed connection.
void CHttpClient::AttachNetwork(const GUID& destination) {
  internet_.Reset();
  connection_ = nullptr;
  GUID network = destination;
  if (CradledState() != 0) {
    GUID mapped = {};
    DWORD index = 0;
    // If the mapping fails, the network stays the destination passed in.
    if (ConnMgrMapURL(kPublicWebAddress, &mapped, &index) == S_OK) network = mapped;
  }
  CONNMGR_CONNECTIONINFO info = {};
  info.cbSize = sizeof info;
  info.dwParams = CONNMGR_PARAM_GUIDDESTNET;
  info.dwFlags = CONNMGR_FLAG_PROXY_HTTP;
  info.dwPriority = CONNMGR_PRIORITY_USERINTERACTIVE;
  info.guidDestNet = network;
  DWORD status = 0;
  ConnMgrEstablishConnectionSync(&info, &connection_, timeout_ms_, &status);
}

bool CHttpClient::OpenInternet() {
  // An empty proxy text means a direct connection: a named proxy of no
  // name would have nowhere to go.
  if (proxy_[0]) {
    internet_.Reset(InternetOpenW(L"http", INTERNET_OPEN_TYPE_PROXY, proxy_, nullptr, INTERNET_FLAG_ASYNC));
  } else {
    internet_.Reset(InternetOpenW(L"http", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, INTERNET_FLAG_ASYNC));
  }
  if (!internet_) return false;
  // The link must exist before InternetConnectW, which takes it as the callback context.
  link_ = new CallbackLink(done_.get(), error_.get());
  callback_thread_.Reset(CreateThread(nullptr, 0, CallbackThread, this, 0, nullptr));
  if (!callback_thread_) return false;
  // The new thread sets done once the callback is installed. Connecting earlier could lose the
  // notices that deliver handles and completions.
  WaitForSingleObject(done_.get(), INFINITE);
  return true;
}

// Installs the status callback, reports that it did, and stays until the
// exchange is cancelled or shut down.
DWORD WINAPI CHttpClient::CallbackThread(void* self) {
  auto* client = static_cast<CHttpClient*>(self);
  InternetSetStatusCallbackW(client->internet_.get(), &CallbackLink::StatusCallback);
  SetEvent(client->done_.get());
  // Keeps the thread alive until Shutdown, or an earlier Cancel, sets the event; Shutdown then
  // joins it.
  WaitForSingleObject(client->cancel_.get(), INFINITE);
  return 0;
}

int CHttpClient::Connect() {
  // The event is manual-reset and still set from the previous step. Without this reset, a pending
  // call would seem complete at once.
  ResetEvent(done_.get());
  HINTERNET connect = InternetConnectW(internet_.get(), host_, port_, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0,
                                       reinterpret_cast<DWORD_PTR>(link_));
  if (connect) {
    // The call finished at once and returned the handle. In the pending case below, the handle
    // arrives through the link's HandleCreated instead, so later steps read it from the link
    // either way.
    link_->set_connect(connect);
  } else if (GetLastError() != ERROR_IO_PENDING) {
    return Fail(service::kResultRefused);
  } else {
    const int result = WaitForCompletion();
    if (result != service::kResultSuccess) return Fail(result);
  }
  // Freed early on success; on the failing paths Shutdown has done it.
  delete[] host_;
  host_ = nullptr;
  return service::kResultSuccess;
}

int CHttpClient::OpenRequest(const HttpRequestDesc& request) {
  ResetEvent(done_.get());
  // WinINet reads this list up to the null entry, so the terminator has to stay last.
  const wchar_t* accept[] = {L"*/*", nullptr};
  HINTERNET handle = HttpOpenRequestW(link_->connect(), request.method == kMethodPost ? L"POST" : L"GET", path_,
                                      L"HTTP/1.1", nullptr, accept, kRequestFlags, reinterpret_cast<DWORD_PTR>(link_));
  if (handle) {
    link_->set_request(handle);
  } else if (GetLastError() != ERROR_IO_PENDING) {
    return Fail(service::kResultRefused);
  } else {
    const int result = WaitForCompletion();
    if (result != service::kResultSuccess) return Fail(result);
  }
  delete[] path_;
  path_ = nullptr;
  return service::kResultSuccess;
}

int CHttpClient::SendRequest(const HttpRequestDesc& request) {
  ResetEvent(done_.get());
  // WinINet reads the body while the send is pending: the link keeps it.
  const char* body = static_cast<const char*>(request.body);
  // A null body gives an empty range, and the send then passes a null pointer with length 0, as a
  // GET needs.
  link_->body.assign(body, body ? body + request.body_length : body);
  const BOOL sent = HttpSendRequestW(link_->request(), request.headers, request.headers ? request.headers_length : 0,
                                     link_->body.empty() ? nullptr : link_->body.data(),
                                     static_cast<DWORD>(link_->body.size()));
  // A send that completes at once needs no wait; only ERROR_IO_PENDING leads to one.
  if (sent) return service::kResultSuccess;
  if (GetLastError() != ERROR_IO_PENDING) return Fail(service::kResultNoConnection);
  const int result = WaitForCompletion();
  return result == service::kResultSuccess ? service::kResultSuccess : Fail(result);
}

void CHttpClient::CopyResponseHeaders(HttpResponse* response) {
  // The size is in bytes: 1024 bytes hold 512 wide characters. If that is too small, WinINet puts
  // the needed byte count in the same variable, which sizes the second buffer.
  DWORD bytes = kRawHeaderBytes;
  wchar_t* text = new wchar_t[bytes / sizeof(wchar_t)];
  BOOL ok = HttpQueryInfoW(link_->request(), HTTP_QUERY_RAW_HEADERS_CRLF, text, &bytes, nullptr);
  if (!ok && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    // Longer headers than the usual buffer: read them whole rather than
    // lose the server's word at their end.
    delete[] text;
    text = new wchar_t[bytes / sizeof(wchar_t) + 1];
    ok = HttpQueryInfoW(link_->request(), HTTP_QUERY_RAW_HEADERS_CRLF, text, &bytes, nullptr);
  }
  // On success the byte count leaves out the terminator: 300 bytes make 150 characters in a
  // 151-element array. If the query fails, the headers become an empty string, not null.
  const DWORD length = ok ? bytes / sizeof(wchar_t) : 0;
  response->headers = new wchar_t[length + 1];
  memcpy(response->headers, text, length * sizeof(wchar_t));
  response->headers[length] = 0;
  response->headers_length = length;
  delete[] text;
}

// The response may already own headers, and a body, when a later step fails, so the caller must
// call FreeHttpResponse whatever the result.
int CHttpClient::ReadResponse(const HttpRequestDesc& request, HttpResponse* response) {
  *response = HttpResponse();
  if (!link_ || !link_->request()) return Fail(service::kResultNoConnection);
  CopyResponseHeaders(response);
  DWORD length = 0, size = sizeof length;
  if (!HttpQueryInfoW(link_->request(), HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &length, &size,
                      nullptr)) {
    // Without a usable Content-Length the length counts as 0, and ReadBody then reads nothing.
    length = 0;
  }
  response->content_length = length;
  ScopedHandle file;
  if (request.sink == kSinkFile) {
    if (!request.file_path || !request.file_path[0]) return Fail(service::kResultBadRequest);
    file.Reset(CreateFileW(request.file_path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return Fail(service::kResultFileNotCreated);
    if (length > GetFreeStorage()) return Fail(service::kResultNoStorage);
  } else {
    // The body buffer takes one byte more than the body.
    if (static_cast<unsigned long long>(length) + 1 > GetFreeMemory()) return Fail(service::kResultNoMemory);
    // The check above adds in 64 bits, so a length of 0xFFFFFFFF becomes 0x100000000 and does not
    // wrap to 0. The nothrow form turns a failed allocation into a result code.
    response->body = new (std::nothrow) char[static_cast<size_t>(length) + 1];
    if (!response->body) return Fail(service::kResultNoMemory);
    memset(response->body, 0, static_cast<size_t>(length) + 1);
  }
  const int result = ReadBody(request, file ? file.get() : INVALID_HANDLE_VALUE, response);
  file.Reset();
  // ReadBody returns its errors without shutting down, so this one call covers success and failure
  // alike. The file is closed first, so the caller can open it on return.
  Shutdown();
  return result;
}

// Loops until the announced length has arrived. With 10000 bytes and full chunks, the reads bring
// 4096, 4096 and 1808.
int CHttpClient::ReadBody(const HttpRequestDesc& request, HANDLE file, HttpResponse* response) {
  received_ = 0;
  const DWORD length = response->content_length;
  while (received_ < length) {
    DWORD got = 0;
    const int result = ReadChunk(&got);
    if (result != service::kResultSuccess) return result;
    if (got == 0) return service::kResultInterrupted;  // closed before the announced length
    if (file != INVALID_HANDLE_VALUE) {
      DWORD written = 0;
      if (!WriteFile(file, link_->chunk, got, &written, nullptr) || written != got) return service::kResultInterrupted;
    } else {
      // The memory copy never passes the announced length. With length 5000 and 4096 received, a
      // chunk of 1000 has room for 904, and the count below is set to exactly 5000, which ends the
      // loop.
      const DWORD room = length - received_;
      memcpy(response->body + received_, link_->chunk, got < room ? got : room);
    }
    received_ = got < length - received_ ? received_ + got : length;
    if (request.sink == kSinkFile && notify_window_) {
      // SendMessageW returns after the window has handled the message, so the window's thread must
      // keep processing messages during a download. The value is the running total, not the size
      // of this chunk.
      SendMessageW(notify_window_, WM_SERVICE_NOTIFY, kNotifyProgress, static_cast<LPARAM>(received_));
    }
  }
  return service::kResultSuccess;
}

int CHttpClient::ReadChunk(DWORD* got) {
  ZeroMemory(link_->chunk, sizeof link_->chunk);
  link_->chunk_bytes = 0;
  ResetEvent(done_.get());
  if (InternetReadFile(link_->request(), link_->chunk, kChunkBytes, &link_->chunk_bytes)) {
    // A read that completes at once skips WaitForCompletion, so cancel is polled here; otherwise a
    // download whose data is always ready would not notice it.
    if (WaitForSingleObject(cancel_.get(), 0) == WAIT_OBJECT_0) return service::kResultCancelled;
  } else if (GetLastError() == ERROR_IO_PENDING) {
    const int result = WaitForCompletion();
    if (result != service::kResultSuccess) return result;
  } else {
    return service::kResultInterrupted;
  }
  *got = link_->chunk_bytes > kChunkBytes ? kChunkBytes : link_->chunk_bytes;
  return service::kResultSuccess;
}

// Works from any stage of an exchange, since each part is checked before it is released and
// cleared afterwards; a second call finds nothing left to do.
void CHttpClient::Shutdown() {
  if (link_) {
    HINTERNET connect = nullptr, request = nullptr;
    link_->TakeHandles(&connect, &request);
    // Detached before the handles close, so that completions caused by the closing cannot signal
    // the events.
    link_->Detach();
    // Locals go in reverse order: the request is closed before its
    // connection, both before the session below.
    ScopedInternetHandle connection(connect);
    ScopedInternetHandle open_request(request);
  }
  if (callback_thread_) {
    // Cancel doubles as the stop signal for the callback thread. The thread uses internet_, so it
    // is joined before the session closes.
    SetEvent(cancel_.get());
    WaitForSingleObject(callback_thread_.get(), INFINITE);
    callback_thread_.Reset();
  }
  if (internet_) {
    InternetSetStatusCallbackW(internet_.get(), nullptr);
    internet_.Reset();
  }
  if (connection_) {
    ConnMgrReleaseConnection(connection_, kConnectionCacheSeconds);
    connection_ = nullptr;
  }
  if (link_) {
    // Drops the client's reference only; the link lives on until its handles have reported
    // closing.
    link_->Release();
    link_ = nullptr;
  }
  // Cancel was set above to stop the thread. Left set, it would end the next exchange's first wait
  // with kResultCancelled.
  for (const ScopedHandle* event : {&done_, &error_, &cancel_}) {
    if (*event) ResetEvent(event->get());
  }
  delete[] host_;
  host_ = nullptr;
  delete[] path_;
  path_ = nullptr;
}

}  // namespace wirelet
