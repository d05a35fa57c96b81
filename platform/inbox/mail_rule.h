// The contract between the inbox service and its rule plug-ins: a rule is
// a COM class registered under HKEY_LOCAL_MACHINE
// "\Software\Microsoft\Inbox\Svc\SMS\Rules" (a DWORD value named after its
// class id) and in HKEY_CLASSES_ROOT "\CLSID\{id}\InprocServer32".
#pragma once

#include "platform/mapi/mapi.h"

enum MRCACCESS { MRC_ACCESS_NONE = 0, MRC_ACCESS_READ = 1, MRC_ACCESS_WRITE = 2 };
enum MRCHANDLED { MRC_NOT_HANDLED = 0, MRC_HANDLED_CONTINUE = 1, MRC_HANDLED_DONTCONTINUE = 2 };

constexpr ULONG fnevObjectDeleted = 0x00000008;

// {96D2552D-B83B-4B48-8E89-DCC26512DBA4}
constexpr IID IID_IMailRuleClient = {0x96D2552D, 0xB83B, 0x4B48, {0x8E, 0x89, 0xDC, 0xC2, 0x65, 0x12, 0xDB, 0xA4}};

struct IMailRuleClient : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Initialize(IMsgStore* store, MRCACCESS* desired) = 0;
  virtual HRESULT STDMETHODCALLTYPE ProcessMessage(IMsgStore* store, ULONG cb_message, LPENTRYID message,
                                                   ULONG cb_folder, LPENTRYID folder, ULONG* event_type,
                                                   MRCHANDLED* handled) = 0;
};
