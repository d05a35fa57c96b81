/*
 * Turns WinINet's asynchronous notices for one exchange into the client's done and error events.
 * StatusCallback finds the link through the callback context, then updates handles, handle count
 * and events under the lock that the client's accessors also take. The object deletes itself on
 * the last Release, so every reference added for a created handle has to be given back at its
 * closing notice.
 */
#include "COMM/DLL/Wirelet/transport/callback_link.h"

namespace wirelet {

// The two events are borrowed: the link never closes them, so their owner must detach the link
// before closing them.
CallbackLink::CallbackLink(HANDLE done, HANDLE error) : done_(done), error_(error) {
  InitializeCriticalSection(&lock_);
  ZeroMemory(chunk, sizeof chunk);
}

CallbackLink::~CallbackLink() { DeleteCriticalSection(&lock_); }

void CallbackLink::AddRef() { InterlockedIncrement(&refs_); }

// InterlockedDecrement returns the new count, so a single caller sees 0 and deletes. No caller may
// touch the link after giving up its own reference.
void CallbackLink::Release() {
  if (InterlockedDecrement(&refs_) == 0) delete this;
}

// RequestComplete signals while holding this lock, so a signal is either finished before the flag
// changes or not made at all.
void CallbackLink::Detach() {
  EnterCriticalSection(&lock_);
  attached_ = false;
  LeaveCriticalSection(&lock_);
}

HINTERNET CallbackLink::connect() const {
  EnterCriticalSection(&lock_);
  HINTERNET handle = connect_;
  LeaveCriticalSection(&lock_);
  return handle;
}

HINTERNET CallbackLink::request() const {
  EnterCriticalSection(&lock_);
  HINTERNET handle = request_;
  LeaveCriticalSection(&lock_);
  return handle;
}

void CallbackLink::set_connect(HINTERNET handle) {
  EnterCriticalSection(&lock_);
  connect_ = handle;
  LeaveCriticalSection(&lock_);
}

void CallbackLink::set_request(HINTERNET handle) {
  EnterCriticalSection(&lock_);
  request_ = handle;
  LeaveCriticalSection(&lock_);
}

void CallbackLink::TakeHandles(HINTERNET* connect, HINTERNET* request) {
  EnterCriticalSection(&lock_);
  *connect = connect_;
  *request = request_;
  connect_ = request_ = nullptr;
  LeaveCriticalSection(&lock_);
}

// The first handle reported is the connection's, the next the request's.
void CallbackLink::HandleCreated(HINTERNET handle) {
  EnterCriticalSection(&lock_);
  // Counted even when detached, because the closing notice still has to find and release this
  // handle's reference.
  ++open_handles_;
  if (attached_) {
    if (!connect_) {
      connect_ = handle;
    } else if (!request_) {
      request_ = handle;
    }
  }
  LeaveCriticalSection(&lock_);
}

void CallbackLink::HandleClosing() {
  EnterCriticalSection(&lock_);
  const bool counted = open_handles_ > 0;
  if (counted) --open_handles_;
  LeaveCriticalSection(&lock_);
  // Released outside the lock, since the last reference deletes the link together with its
  // critical section.
  if (counted) Release();
}

void CallbackLink::RequestComplete(DWORD error) {
  EnterCriticalSection(&lock_);
  if (attached_) SetEvent(error == 0 ? done_ : error_);
  LeaveCriticalSection(&lock_);
}

void CALLBACK CallbackLink::StatusCallback(HINTERNET, DWORD_PTR context, DWORD status, void* info,
                                           DWORD info_length) {
  auto* link = reinterpret_cast<CallbackLink*>(context);
  if (!link) return;
  switch (status) {
    case INTERNET_STATUS_HANDLE_CREATED:
      // The new handle is the first pointer-sized field of the information
      // (an INTERNET_ASYNC_RESULT's dwResult).
      if (info && info_length >= sizeof(DWORD_PTR)) {
        // The reference is taken before the handle is counted, so a counted handle always has one
        // to give back.
        link->AddRef();
        link->HandleCreated(reinterpret_cast<HINTERNET>(*static_cast<DWORD_PTR*>(info)));
      }
      break;
    case INTERNET_STATUS_REQUEST_COMPLETE:
      if (info && info_length >= sizeof(INTERNET_ASYNC_RESULT)) {
        link->RequestComplete(static_cast<INTERNET_ASYNC_RESULT*>(info)->dwError);
      }
      break;
    case INTERNET_STATUS_HANDLE_CLOSING:
      link->HandleClosing();
      break;
    default:
      break;
  }
}

}  // namespace wirelet
