// The fixed texts of the service's text transactions: request and response
// keys, commands, the protocol version and the separator line. Both the
// handset (Wirelet) and the content server use these.
#pragma once

#include <cstddef>
#include <cstdint>

namespace service {

constexpr char16_t kProtocolVersion[] = u"AV/2.4.00";
constexpr char16_t kLineEnd[] = u"\r\n";
// Ends the multi-line values "Prompt-Message: " and "Broadcast-Message: " and
// the feedback block of command 14.
constexpr char16_t kSeparatorLine[] = u"Halvex-Is-The-Best\r\n";

// Commands ("Command: " of requests and responses).
enum Command : int32_t {
  kCommandDeclined = 1,      // response only: the server declined (with "Error-Code: ")
  kCommandVersionCheck = 11,
  kCommandFileList = 12,
  kCommandFileDownload = 13,
  kCommandFeedback = 14,
  kCommandNothingMore = 15,  // response only: nothing follows
  kCommandVersionQuery = 16,
  kCommandUninstallReason = 18,
  kCommandResume = 20,       // response only: carry on with "Resume-Transaction: "
  kCommandToolOffer = 25,
  kCommandInstalledTools = 26,
  kCommandToolList = 27,
};

// Keys, each with its colon and blank.
namespace key {
constexpr char16_t kProtocolVersion[] = u"Protocol-Version: ";
constexpr char16_t kCommand[] = u"Command: ";
constexpr char16_t kMandatory[] = u"Mandatory-Request: ";
constexpr char16_t kMachine[] = u"Machine: ";
constexpr char16_t kLanguage[] = u"Language: ";
constexpr char16_t kCountryCode[] = u"Country-Code: ";
constexpr char16_t kImei[] = u"IMEI: ";
constexpr char16_t kImsi[] = u"IMSI: ";
constexpr char16_t kUid[] = u"UID: ";
constexpr char16_t kSmsCenter[] = u"SMS-Center: ";
constexpr char16_t kCellId[] = u"Cell-ID: ";
constexpr char16_t kApn[] = u"APN: ";
constexpr char16_t kServiceId[] = u"Service-Id: ";
constexpr char16_t kOsPlatform[] = u"OS-Platform: ";
constexpr char16_t kClientVersion[] = u"Client-Version: ";
constexpr char16_t kPartnerNumber[] = u"Partner-Number: ";
constexpr char16_t kUserMessage[] = u"User-Message: ";
constexpr char16_t kName[] = u"Name: ";
constexpr char16_t kMail[] = u"Mail: ";
constexpr char16_t kTel[] = u"Tel: ";
constexpr char16_t kMessage[] = u"Message: ";
constexpr char16_t kLocalDefinitionVersion[] = u"Locale-VirusDb-Version: ";
constexpr char16_t kUpperDefinitionVersion[] = u"Upper-VirusDb-Version: ";
constexpr char16_t kModuleVersion[] = u"Module-Version: ";
constexpr char16_t kAdVersion[] = u"AD-Version: ";
constexpr char16_t kPartnerVersion[] = u"Partner-Version: ";
constexpr char16_t kSubscribeInfoVersion[] = u"Subscribe-Info-Version: ";
constexpr char16_t kLastFile[] = u"Last-File: ";
constexpr char16_t kFileName[] = u"File-Name: ";
constexpr char16_t kUninstallReason[] = u"Uninstall-Reason: ";
constexpr char16_t kInstalledTools[] = u"Installed-SpecialKiller: ";
// Response only.
constexpr char16_t kErrorCode[] = u"Error-Code: ";
constexpr char16_t kLatestDefinitionVersion[] = u"Latest-VirusDb-Version: ";
constexpr char16_t kPromptMessage[] = u"Prompt-Message: ";
constexpr char16_t kBroadcastMessage[] = u"Broadcast-Message: ";
constexpr char16_t kTotalLength[] = u"Total-Length: ";
constexpr char16_t kResumeTransaction[] = u"Resume-Transaction: ";
constexpr char16_t kOperationType[] = u"Operation-Type: ";
constexpr char16_t kSpecialKiller[] = u"SpecialKiller: ";
}  // namespace key

// Fixed request values.
constexpr char16_t kLanguageValue[] = u"1";
constexpr char16_t kOsPlatformValue[] = u"102";
constexpr int32_t kClientVersion = 307;  // what Communication passes

// Field widths in UTF-16 units, terminator included.
constexpr size_t kRequestUnits = 2048;      // the whole request text
constexpr size_t kMachineUnits = 128;
constexpr size_t kImeiUnits = 32;
constexpr size_t kImsiUnits = 32;
constexpr size_t kSmsCenterUnits = 256;
constexpr size_t kConnectionKindUnits = 32;
constexpr size_t kFeedbackNameUnits = 32;
constexpr size_t kFeedbackTelUnits = 20;
constexpr size_t kFeedbackMailUnits = 64;
constexpr size_t kFeedbackMessageUnits = 1024;
constexpr size_t kMessageUnits = 1024;      // a prompt or one broadcast message
constexpr size_t kFileNameUnits = 256;      // a definition file's name as the server gives it
constexpr size_t kLocalFileNameUnits = 128; // its part after the last "\"
constexpr size_t kToolFileNameUnits = 260;
constexpr size_t kToolTextUnits = 64;       // the unused second text of a tool
constexpr size_t kToolAddressUnits = 512;
constexpr size_t kOperationTypeUnits = 64;
constexpr size_t kInstalledToolNameUnits = 32;
constexpr size_t kInstalledToolVersionUnits = 18;

}  // namespace service
