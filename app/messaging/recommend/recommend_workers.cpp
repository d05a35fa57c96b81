/*
 * Moves contact loading and message sending off the view's thread. Each start function hands a
 * heap object to a new thread, whose unique_ptr frees it at the end; if the thread cannot be
 * created, the start function deletes the object itself. A caller must therefore not touch a job
 * after handing it over, whatever the result. Both threads finish by sending the view a message
 * that carries the opening number in wParam.
 */
#include "app/messaging/recommend/recommend_workers.h"

#include <memory>

#include "app/messaging/recommend/load_contacts.h"
#include "platform/aygshell/message_box.h"
#include "shared/sms_send/sms_send.h"

namespace {

struct LoaderStart {
  HWND view;
  uint32_t opening;
};

DWORD WINAPI LoaderThread(void* param) {
  std::unique_ptr<LoaderStart> start(static_cast<LoaderStart*>(param));
  std::vector<ContactEntry> loaded;
  LoadContacts(&loaded);
  for (ContactEntry& entry : loaded) entry.selected = 0;
  // SendMessageW returns only after the view has handled the message, so the pointer to this stack
  // vector is good for exactly that long; a posted message would leave it dangling.
  SendMessageW(start->view, WM_RECOMMEND_CONTACTS_LOADED, start->opening, reinterpret_cast<LPARAM>(&loaded));
  return 0;
}

DWORD WINAPI SenderThread(void* param) {
  std::unique_ptr<RecommendationJob> job(static_cast<RecommendationJob*>(param));
  HCURSOR before = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  const bool any = SendRecommendations(*job);
  SetCursor(before ? before : LoadCursorW(nullptr, IDC_ARROW));
  if (any)
    HandsetMessageBox(nullptr, L"Done!", job->result_caption, MB_OK);
  else
    HandsetMessageBox(nullptr, L"Fail to send message!", job->result_caption, MB_ICONEXCLAMATION);
  SendMessageW(job->view, WM_RECOMMEND_SENDING_DONE, job->opening, 0);
  return 0;
}

bool StartThread(LPTHREAD_START_ROUTINE routine, void* param) {
  HANDLE thread = CreateThread(nullptr, 0, routine, param, 0, nullptr);
  if (!thread) return false;
  CloseHandle(thread);  // it ends on its own
  return true;
}

}  // namespace

bool StartContactLoader(HWND view, uint32_t opening) {
  auto* start = new LoaderStart{view, opening};
  if (StartThread(LoaderThread, start)) return true;
  delete start;
  return false;
}

bool SendRecommendations(const RecommendationJob& job) {
  bool any = false;
  for (const OneRecommendation& message : job.messages)
    if (SendSms(false, true, nullptr, message.number.c_str(), message.text.c_str())) any = true;
  return any;
}

bool StartRecommendationSender(RecommendationJob* job) {
  if (StartThread(SenderThread, job)) return true;
  delete job;
  return false;
}
