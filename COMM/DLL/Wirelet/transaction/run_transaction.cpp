// RunTransaction: one command, its exchange and what follows the response.
// Follow-ups that need another command run it nested and return its result.
#include <memory>

#include "COMM/DLL/Wirelet/protocol/exchange.h"
#include "COMM/DLL/Wirelet/protocol/result_codes.h"
#include "COMM/DLL/Wirelet/protocol/service_protocol.h"
#include "COMM/DLL/Wirelet/transaction/transaction.h"
#include "shared/info_files/info_files.h"
#include "shared/text/utf.h"

namespace wirelet {

namespace {

// The follow-up of each response command.
struct FollowUpEntry {
  int32_t command;
  int (CTransaction::*handler)();
};

}  // namespace

// Runs on the worker thread, and again inside itself when a follow-up calls RunCommand. Each level
// checks the device, exchanges, parses and follows up, so command_, response_ and result_ belong
// to the innermost run until it returns.
int CTransaction::RunTransaction() {
  if (command_ == 0) {
    result_ = service::kResultTransactionFailed;
    ReportError();
    return result_;
  }
  if (!silent()) Status(L"Connecting to the server...");
  if (CheckDevice() != service::kResultSuccess) {
    // Reported before result_ is overwritten: CheckDevice left the specific code there, which
    // selects the message, while the caller gets the general failure.
    ReportError();
    result_ = service::kResultTransactionFailed;
    return result_;
  }
  // A stored component flag asks for the component update before the
  // first version check; once it has installed, the definitions wait.
  const bool components_wanted = command_ == service::kCommandVersionCheck && first_component_check_ &&
                                 values_.update_info.component_flag == u"1";
  // Cleared on the first pass whether or not an update is wanted, so a later version check in this
  // object does not start the component update again.
  first_component_check_ = false;
  if (components_wanted) {
    const int components = UpdateComponents();
    // A silent run goes on to the version check even after a successful component update. A
    // component failure other than a cancel also lets the version check go on.
    if (components == service::kResultSuccess && !silent()) {
      if (InstallComponents() == service::kResultInstallerStarted) return service::kResultSuccess;
      result_ = service::kResultTransactionFailed;
      ReportError();
    }
    if (components == service::kResultCancelled) return components;
  }

  std::u16string text;
  // The exchange finishes before ResultOfStep looks at running(), so a cancel during the exchange
  // wins over whatever the exchange returned.
  int result = ResultOfStep(ExchangeCurrentCommand(&text));
  if (result != service::kResultSuccess) return result;
  if (!silent()) Status(L"");
  // Fills values_ with what the server sent to be kept and response_ with what the follow-up
  // needs, so it has to come before FollowUp.
  const bool parsed = service::ParseResponse(text, &values_, &response_);
  result = ResultOfStep(parsed ? service::kResultSuccess : service::kResultTransactionFailed);
  if (result != service::kResultSuccess) return result;
  // When the user declines the definitions, VersionDecision returns kResultDefinitionsDeclined,
  // ReportError turns it into success after the tool offer, and this line returns that success.
  return ResultOfStep(FollowUp());
}

// After a step: a cancel ends the run with 2002; another failure becomes
// the result with its message.
int CTransaction::ResultOfStep(int result) {
  if (!running()) result = service::kResultCancelled;
  if (result == service::kResultSuccess) return result;
  result_ = result;
  ReportError();
  // Returns result_, not the argument, because ReportError may have replaced it.
  return result_;
}

// Starts a complete nested run. A successful parse replaces response_, so a follow-up must use or
// copy what it needs from response_ before calling this.
int CTransaction::RunCommand(int32_t command) {
  command_ = command;
  return RunTransaction();
}

// Fills the fields common to the requests; DownloadDefinitionFile adds the file name and the
// last-file mark itself. The result points into values_ and installed_tools_, so it must not
// outlive this object or be used after they change.
service::RequestInput CTransaction::BaseRequest(int32_t command) const {
  service::RequestInput input;
  input.command = command;
  input.mandatory = params_.mandatory != 0;
  input.machine = texts_.machine;
  input.imei = texts_.imei;
  input.imsi = texts_.imsi;
  input.sms_center = texts_.sms_center;
  input.connection_kind = texts_.connection_kind;
  input.client_version = params_.client_version;
  input.partner_number = texts_.partner_number;
  input.public_info = &values_.public_info;
  input.update_info = &values_.update_info;
  input.name = texts_.name;
  input.mail = texts_.mail;
  input.telephone = texts_.telephone;
  input.message = texts_.message;
  input.installed_tools = &installed_tools_;
  return input;
}

// The request's texts as the parameters and the device give them.
void CTransaction::CollectRequestTexts() {
  texts_.machine = AsU16(identity_.machine);
  texts_.imei = AsU16(identity_.imei);
  texts_.imsi = AsU16(identity_.imsi);
  texts_.sms_center = AsU16(sms_center_);
  // The parameter fields are measured with their capacity as the limit, unlike the identity texts
  // above, which are taken as terminated strings.
  texts_.connection_kind.assign(params_.connection_kind,
                                halvex::U16Length(params_.connection_kind, kConnectionKindUnits));
  texts_.name.assign(params_.name, halvex::U16Length(params_.name, kNameUnits));
  texts_.mail.assign(params_.mail, halvex::U16Length(params_.mail, kMailUnits));
  texts_.telephone.assign(params_.telephone, halvex::U16Length(params_.telephone, kTelephoneUnits));
  texts_.message.assign(params_.message, halvex::U16Length(params_.message, kMessageUnits));
  texts_.partner_number = service::ReadPartnerNumber(ProgramFolder());
}

// Reads the device and the stored files anew for each run, nested ones included. The outcome is
// also left in result_, where ReportError looks for it.
int CTransaction::CheckDevice() {
  int result = service::kResultSuccess;
  if (!ReadDeviceIdentity(&identity_)) {
    result = service::kResultNoDeviceInfo;
  } else if (identity_.imsi[0] == 0) {
    result = service::kResultNoSim;
  }
  if (result == service::kResultSuccess) {
    GetSmsCenter(sms_center_);
    CollectRequestTexts();
    const uint8_t key = settings_.scramble_key;
    halvex::ReadInfoFile(ProgramFolder(), &values_.public_info, key);
    // Read for a version check only. VersionDecision sets the target version in memory and then
    // runs the file list command; reading the file again there could replace that value before
    // SaveUpdateInfo stores it.
    if (command_ == service::kCommandVersionCheck) halvex::ReadInfoFile(ProgramFolder(), &values_.update_info, key);
  }
  // A cancel takes precedence over a missing device or SIM, so no message about those is shown for
  // it.
  if (!running()) result = service::kResultCancelled;
  result_ = result;
  return result;
}

// Builds the current command's request and exchanges it; text: the
// decoded response.
int CTransaction::ExchangeCurrentCommand(std::u16string* text) {
  service::RequestInput input = BaseRequest(command_);
  std::string request;
  service::BuildRequest(input, &request);
  // The request goes on unscrambled; ExchangeRequest passes the scramble choice on in its options.
  return ExchangeRequest(request, text);
}

// One exchange with the service: at the component address, unscrambled and
// with the body marker left in the text, in component mode; at the primary
// address otherwise.
int CTransaction::ExchangeRequest(const std::string& request, std::u16string* text) {
  const char16_t* field = component_mode_ ? params_.component_address : params_.primary_address;
  const std::wstring address(AsWide(field), halvex::U16Length(field, kAddressUnits));
  const std::wstring proxy(AsWide(params_.proxy), halvex::U16Length(params_.proxy, kParamsProxyUnits));
  GUID destination;
  static_assert(sizeof destination == sizeof params_.destination, "GUID");
  // Copies the bytes into a real GUID; the assertion above keeps the two sizes equal, so the copy
  // neither overruns nor leaves a part unset.
  memcpy(&destination, &params_.destination, sizeof destination);
  service::ExchangeOptions options;
  options.scramble = !component_mode_;
  options.component_mode = component_mode_;
  int result;
  {
    auto transport = std::make_unique<CHttpServiceTransport>(notify_window(), address.c_str(), destination,
                                                             proxy.c_str(), params_.timeout_ms);
    // Registered so that Cancel, called from another thread, can stop the exchange under way.
    SetCurrentTransport(transport.get());
    result = service::Exchange(*transport, request, settings_, options, text);
    // Must come before the block ends and destroys the transport, or Cancel could call through a
    // dangling pointer.
    SetCurrentTransport(nullptr);
  }
  return result;
}

// Chooses by the command in the response, not the one sent, so the server decides what happens
// next. A command without a row ends the run with kResultNoFollowUp, which has no message of its
// own.
int CTransaction::FollowUp() {
  static const FollowUpEntry kFollowUps[] = {
      {service::kCommandDeclined, &CTransaction::Declined},
      {service::kCommandVersionCheck, &CTransaction::VersionDecision},
      {service::kCommandFileList, &CTransaction::DownloadDefinitions},
      {service::kCommandFileDownload, &CTransaction::NothingMore},
      {service::kCommandNothingMore, &CTransaction::NothingMore},
      {service::kCommandFeedback, &CTransaction::FeedbackSent},
      {service::kCommandVersionQuery, &CTransaction::SaveClientId},
      {service::kCommandUninstallReason, &CTransaction::ReasonSent},
      {service::kCommandResume, &CTransaction::Resume},
      {service::kCommandToolOffer, &CTransaction::ReportInstalledTools},
      {service::kCommandInstalledTools, &CTransaction::ToolQuestion},
      {service::kCommandToolList, &CTransaction::DownloadTools},
  };
  for (const FollowUpEntry& entry : kFollowUps) {
    if (entry.command == response_.command) return (this->*entry.handler)();
  }
  return service::kResultNoFollowUp;
}

// ---- follow-ups -------------------------------------------------------------

int CTransaction::Declined() {
  // Shown first, because the nested run below replaces response_ and its broadcasts.
  ShowBroadcasts();
  // The failure returned at the end would otherwise bring up the general message. It also quiets
  // failures of the nested tool offer.
  reported_ = true;
  if (response_.has_error_code && response_.error_code == 1 && running()) {
    RunCommand(service::kCommandToolOffer);
  }
  SavePublicInfo();
  return running() ? service::kResultTransactionFailed : service::kResultCancelled;
}

// Without a prompt or a window the answer stays yes, and with them only an explicit no declines.
int CTransaction::VersionDecision() {
  int32_t answer = kAnswerYes;
  if (!response_.prompt.empty() && notify_window()) answer = Ask(response_.prompt, kAnswerYes);
  if (answer == kAnswerNo) return service::kResultDefinitionsDeclined;
  // Held in memory only until DownloadDefinitions has fetched the last file and saves it; a failed
  // download leaves the stored version as it was.
  values_.update_info.target_definition_version = values_.latest_definition_version;
  return RunCommand(service::kCommandFileList);
}

int CTransaction::NothingMore() { return service::kResultSuccess; }

int CTransaction::FeedbackSent() {
  // Saved before the broadcasts, so a failed write returns without showing them; ReasonSent does
  // it the other way round.
  if (!SavePublicInfo()) return service::kResultInfoNotWritten;
  ShowBroadcasts();
  return service::kResultSuccess;
}

int CTransaction::SaveClientId() {
  return SavePublicInfo() ? service::kResultSuccess : service::kResultInfoNotWritten;
}

int CTransaction::ReasonSent() {
  ShowBroadcasts();
  return SaveClientId();
}

int CTransaction::Resume() {
  // Dropped so that the texts of this response are not shown by a later step.
  response_.broadcasts.clear();
  response_.prompt.clear();
  // The command is passed by value, so it survives the nested run overwriting response_.
  return RunCommand(response_.resume_command);
}

bool CTransaction::SavePublicInfo() {
  return halvex::WriteInfoFile(ProgramFolder(), values_.public_info, settings_.scramble_key);
}

bool CTransaction::SaveUpdateInfo() {
  return halvex::WriteInfoFile(ProgramFolder(), values_.update_info, settings_.scramble_key);
}

// Each text is sent synchronously, one after another. The list is emptied even after a cancel, so
// a second call for the same response shows nothing.
void CTransaction::ShowBroadcasts() {
  if (running()) {
    for (const std::u16string& text : response_.broadcasts) {
      if (!text.empty()) NotifyText(kNotifyMessageBox, AsWide(text.c_str()));
    }
  }
  response_.broadcasts.clear();
}

}  // namespace wirelet
