// ReportError: the one message a transaction shows for its failure.
#include "COMM/DLL/Wirelet/protocol/result_codes.h"
#include "COMM/DLL/Wirelet/protocol/service_protocol.h"
#include "COMM/DLL/Wirelet/transaction/transaction.h"

namespace wirelet {

namespace {

// Pairs a result code with the text shown for it. A code without a row, such as a cancel, has no
// message.
struct ResultMessage {
  int result;
  const wchar_t* text;
};

const ResultMessage kResultMessages[] = {
    {service::kResultNoConnection, L"Cannot connect to the server!\r\nPlease check the network of your phone!"},
    {service::kResultTimeOut, L"Time out!"},
    {service::kResultInterrupted, L"Connection to the server is interrupted!\r\nPlease try later!"},
    {service::kResultFileNotCreated, L"Fail to create download files!"},
    {service::kResultNoStorage, L"Sorry, there is no enough memory!"},
    {service::kResultNoDeviceInfo,
     L"Sorry,getting information of your phone failed,you can not finish this operation!"},
    {service::kResultNoSim, L"Sorry, you have not insert your SIM card or your radio is not turned on!"},
    {service::kResultTransactionFailed, L"Fail to disposal transaction!"},
};

// Scans the table from the top. Null means the code has no message, which HasResultMessage and
// ReportError both rely on.
const wchar_t* MessageOf(int result) {
  for (const ResultMessage& entry : kResultMessages) {
    if (entry.result == result) return entry.text;
  }
  return nullptr;
}

}  // namespace

bool HasResultMessage(int result) { return MessageOf(result) != nullptr; }

// Works on result_ and may change it, so a caller sets result_ first and reads it back afterwards.
void CTransaction::ReportError() {
  if (result_ == service::kResultDefinitionsDeclined) {
    // Declining the definitions is a success; the tool check still runs.
    result_ = service::kResultSuccess;
    if (running()) {
      RunCommand(service::kCommandToolOffer);
      // The nested run leaves its own outcome in result_, so success is set again.
      result_ = service::kResultSuccess;
    }
    return;
  }
  if (reported_) return;
  // Set before the lookup, so the first failure uses up the one report even if it has no text.
  // Outer runs that pass the same failure on then stay quiet.
  reported_ = true;
  const wchar_t* text = MessageOf(result_);
  if (!text || !notify_window()) return;
  if (silent() && result_ != service::kResultNoDeviceInfo) return;
  NotifyText(kNotifyMessageBox, text);
}

}  // namespace wirelet
