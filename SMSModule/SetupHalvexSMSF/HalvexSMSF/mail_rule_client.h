// The SMS inbox rule: hands every incoming text message to HalvexPPC and
// deletes it when HalvexPPC answers that it is infected.
#pragma once

#include "platform/inbox/mail_rule.h"

class CMailRuleClient : public IMailRuleClient {
 public:
  CMailRuleClient();
  CMailRuleClient(const CMailRuleClient&) = delete;
  CMailRuleClient& operator=(const CMailRuleClient&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE Initialize(IMsgStore* store, MRCACCESS* desired) override;
  HRESULT STDMETHODCALLTYPE ProcessMessage(IMsgStore* store, ULONG cb_message, LPENTRYID message, ULONG cb_folder,
                                           LPENTRYID folder, ULONG* event_type, MRCHANDLED* handled) override;

 private:
  ~CMailRuleClient();
  LONG count_;
};

// HalvexPPC's main window, found by class and title.
extern const wchar_t kHalvexWindowClass[];
extern const wchar_t kHalvexWindowTitle[];
constexpr LRESULT kAnswerDelete = 2;
