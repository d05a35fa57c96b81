// The object's life and its four operations.
#include "COMM/DLL/Wirelet/transaction/transaction.h"

#include <cstring>

#include "COMM/DLL/Wirelet/protocol/result_codes.h"
#include "shared/program_folder/program_folder.h"
#include "shared/text/utf.h"

namespace wirelet {

CTransaction::CTransaction() {
  InitializeCriticalSection(&client_lock_);
  GetProgramFolder(program_folder_);
  settings_ = halvex::ReadProgramServiceSettings();
}

CTransaction::~CTransaction() { DeleteCriticalSection(&client_lock_); }

// Closing the handle neither stops the worker nor waits for it. The destructor does not close it,
// so this call belongs before the object's end.
void CTransaction::Release() {
  if (notify_window()) NotifyText(kNotifyStatus, L"");
  if (thread_) {
    CloseHandle(thread_);
    thread_ = nullptr;
  }
}

// The worker holds a reference to the library: the caller frees the library
// as soon as code 202 arrives, while the worker's last instructions may
// still be running inside it.
int CTransaction::Start() {
  // The flag makes the call take an address inside the library instead of a name. If it fails, the
  // worker still starts, only without the reference.
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&WorkerThread),
                          &module_)) {
    module_ = nullptr;
  }
  DWORD id = 0;
  thread_ = CreateThread(nullptr, 0, WorkerThread, this, 0, &id);
  if (thread_) return service::kResultSuccess;
  // No worker exists to give the reference back, so it is released here.
  if (module_) FreeLibrary(module_);
  module_ = nullptr;
  return service::kResultNoThread;
}

// Has to come before Start, because the worker takes its command and window from this copy.
void CTransaction::SetParams(TransactionParams params) { std::memcpy(&params_, &params, sizeof params_); }

// Adds up two sources: done_before_ for the files already finished and the caller's count for the
// current one.
uint32_t CTransaction::GetProgress(uint32_t current_bytes) {
  return DownloadPercent(static_cast<DownloadMode>(mode_), done_before_, current_bytes, total_length_);
}

void CTransaction::Cancel() {
  // Cleared before the lock is taken. A client registered earlier is cancelled below; one
  // registered later finds running() false and is cancelled in SetCurrentClient. The transport
  // works the same way.
  InterlockedExchange(&running_, 0);
  if (!silent()) Status(L"Exiting...");
  EnterCriticalSection(&client_lock_);
  if (client_) client_->Cancel();
  if (transport_) transport_->Cancel();
  LeaveCriticalSection(&client_lock_);
}

// The object keeps only a borrowed pointer; the owner passes null before destroying the client,
// and the lock makes that wait for a Cancel in progress.
void CTransaction::SetCurrentClient(CHttpClient* client) {
  EnterCriticalSection(&client_lock_);
  client_ = client;
  if (client_ && !running()) client_->Cancel();
  LeaveCriticalSection(&client_lock_);
}

void CTransaction::SetCurrentTransport(CHttpServiceTransport* transport) {
  EnterCriticalSection(&client_lock_);
  transport_ = transport;
  if (transport_ && !running()) transport_->Cancel();
  LeaveCriticalSection(&client_lock_);
}

DWORD WINAPI CTransaction::WorkerThread(void* self) {
  auto* transaction = static_cast<CTransaction*>(self);
  // Kept apart because nested runs change command_, while the final record names the command the
  // caller started.
  transaction->started_command_ = transaction->params_.command;
  transaction->command_ = transaction->params_.command;
  InterlockedExchange(&transaction->running_, 1);
  const int result = transaction->RunTransaction();
  // The record is a member, not a local, because the posted message below is read after this
  // function has moved on.
  transaction->final_.result = result;
  transaction->final_.command = transaction->started_command_;
  transaction->Notify(kNotifyResult, reinterpret_cast<LPARAM>(&transaction->final_));
  // After the post the object may be gone at any moment.
  HMODULE module = transaction->module_;
  if (HWND window = transaction->notify_window()) {
    // Posted, not sent, so the worker does not wait for a window that may be tearing the object
    // down.
    PostMessageW(window, kServiceNotifyMessage, kNotifyThreadEnded, reinterpret_cast<LPARAM>(&transaction->final_));
  }
  // Frees the library and ends the thread in one system call; after a plain FreeLibrary the thread
  // could return into unloaded code.
  if (module) FreeLibraryAndExitThread(module, 0);
  return 0;
}

// ---- the caller's window --------------------------------------------------

HWND CTransaction::notify_window() const {
  // The block carries the handle's 32 bits; handles are sign-extended.
  return reinterpret_cast<HWND>(static_cast<intptr_t>(static_cast<int32_t>(params_.notify_window)));
}

// Waits until the window has handled the message, so callers may pass pointers to their locals.
// Without a window it does nothing and returns 0.
LRESULT CTransaction::Notify(NotifyCode code, LPARAM lparam) const {
  HWND window = notify_window();
  if (!window) return 0;
  return SendMessageW(window, kServiceNotifyMessage, code, lparam);
}

void CTransaction::NotifyText(NotifyCode code, const wchar_t* text) const {
  Notify(code, reinterpret_cast<LPARAM>(text));
}

void CTransaction::Status(const wchar_t* text) const { NotifyText(kNotifyStatus, text); }

// The window writes its answer into the record during the synchronous call. With no window, or no
// answer written, the preset comes back.
int32_t CTransaction::Ask(const std::u16string& prompt, int32_t preset) const {
  QuestionRecord question = {};
  // Leaves at least one unit of the zeroed record untouched as the terminator; a longer prompt is
  // cut.
  const size_t units = prompt.size() < kMessageUnits - 1 ? prompt.size() : kMessageUnits - 1;
  std::memcpy(question.text, prompt.data(), units * sizeof(char16_t));
  question.answer = preset;
  Notify(kNotifyQuestion, reinterpret_cast<LPARAM>(&question));
  return question.answer;
}

// Adds no separator, so the stored program folder has to end with one.
std::wstring CTransaction::FolderPath(const wchar_t* name) const { return std::wstring(program_folder_) + name; }

std::u16string CTransaction::ProgramFolder() const { return std::u16string(AsU16(program_folder_)); }

}  // namespace wirelet
