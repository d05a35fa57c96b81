// What one exchange of CHttpClient shares with WinINet's status callback.
//
// WinINet may call back after a handle has been closed (a pending send or
// read finishing, the handle-closing notice), even after the client has
// moved on to its next exchange or gone. The link is the callback context
// instead of the client: it is reference-counted (the client holds one
// reference, every handle WinINet reported created holds one until its
// closing notice), and the client detaches from it when the exchange ends,
// so a late callback signals nothing. The buffers WinINet writes into or
// reads from while an operation is pending (the read chunk, its byte count,
// the request body) live here for the same reason.
#pragma once

#include <windows.h>
#include <wininet.h>

#include <vector>

namespace wirelet {

constexpr DWORD kChunkBytes = 4096;

class CallbackLink {
 public:
  CallbackLink(HANDLE done, HANDLE error);
  CallbackLink(const CallbackLink&) = delete;
  CallbackLink& operator=(const CallbackLink&) = delete;

  void AddRef();
  void Release();

  // The client's side.
  void Detach();  // no event is signalled after this returns
  HINTERNET connect() const;
  HINTERNET request() const;
  void set_connect(HINTERNET handle);
  void set_request(HINTERNET handle);
  // Takes both handles (null afterwards) for closing.
  void TakeHandles(HINTERNET* connect, HINTERNET* request);

  char chunk[kChunkBytes + 1];
  DWORD chunk_bytes = 0;
  std::vector<char> body;

  // WinINet's side.
  static void CALLBACK StatusCallback(HINTERNET handle, DWORD_PTR context, DWORD status, void* info,
                                      DWORD info_length);

 private:
  ~CallbackLink();
  void HandleCreated(HINTERNET handle);
  void HandleClosing();
  void RequestComplete(DWORD error);

  mutable CRITICAL_SECTION lock_;
  LONG refs_ = 1;
  int open_handles_ = 0;  // created and not yet reported closing
  bool attached_ = true;
  HANDLE done_;
  HANDLE error_;
  HINTERNET connect_ = nullptr;
  HINTERNET request_ = nullptr;
};

}  // namespace wirelet
