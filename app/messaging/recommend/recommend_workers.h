// The recommendation view's two threads. Each gets its data at the start,
// owns it, and reports to the view with SendMessage only; a view that is
// gone by then (or opened again since) does not hear an earlier opening's
// thread, whose data are freed all the same.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/messaging/recommend/contact_entry.h"

// Sent by the loader: wParam the opening it belongs to, lParam the loaded
// rows (std::vector<ContactEntry>*, the loader's; the view moves them out).
constexpr UINT WM_RECOMMEND_CONTACTS_LOADED = WM_APP + 0x51;
// Sent by the sender once its result box is closed: wParam the opening.
constexpr UINT WM_RECOMMEND_SENDING_DONE = WM_APP + 0x52;

// Starts the loader: LoadContacts, then the rows go to the view. False
// when the thread cannot start.
bool StartContactLoader(HWND view, uint32_t opening);

struct OneRecommendation {
  std::wstring number;
  std::wstring text;
};

struct RecommendationJob {
  HWND view = nullptr;
  uint32_t opening = 0;
  const wchar_t* result_caption = L"";  // a resource text, valid while the library is loaded
  std::vector<OneRecommendation> messages;
};

// Starts the sender: each message through SendSms (no status report, no
// service centre), under the wait cursor, then a box with no owner: "Done!"
// when one went out, else "Fail to send message!". False when the thread
// cannot start (the job is then freed).
bool StartRecommendationSender(RecommendationJob* job);

// Sends every message of the job and says whether at least one went out.
bool SendRecommendations(const RecommendationJob& job);
