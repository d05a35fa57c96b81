// WM_COPYDATA of the main window: an incoming text message handed over by
// the inbox rule, checked with the program's store, settings and log.
#include "app/shell/incoming_sms.h"

#include <string>

#include "app/log/write_log.h"
#include "app/messaging/incoming_sms_check.h"
#include "app/shell/resource_text.h"
#include "app/shell/settings/settings_store.h"
#include "app/shell/shell_state.h"
#include "platform/aygshell/message_box.h"
#include "shared/text/utf.h"

// Gathers the shared store, its lock, the current settings and callbacks for texts, log and
// question, then leaves the decision to CheckIncomingSms, whose result answers the sender. The
// settings are read for each message, so a change applies from the next one.
LRESULT OnIncomingSms(HWND, WPARAM, LPARAM lparam) {
  const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
  if (!data) return kKeepMessage;
  IncomingSmsCheck check;
  check.store = &SharedVirusDB();
  check.storeLock = &SharedStoreLock();
  check.protectionOn = g_settings.protection == 1;
  check.handlingCode = kHandlingOptions.Code(g_settings.handling);
  check.string = [](unsigned id) { return std::u16string(AsU16(ResString(id))); };
  check.log = [](int code, const std::u16string& text) { WriteLog(code, text.c_str()); };
  // The box has no owner window. An answer other than Yes counts as a refusal to delete.
  check.askDelete = [](const std::u16string& text, const std::u16string& caption) {
    return HandsetMessageBox(nullptr, AsWide(text.c_str()), AsWide(caption.c_str()), MB_YESNO | MB_ICONEXCLAMATION) ==
           IDYES;
  };
  // The sender's data is valid only until this handler returns.
  return CheckIncomingSms(data->dwData, data->lpData, data->cbData, check);
}
