// The content server's answers to the text transactions: the posted body
// (marker-less scrambled request bytes) in, the HTTP reply out. The server
// program owns the sockets, the transport faults and the request log; this
// is the protocol and the catalog.
//
// What each command is answered with:
//   11  a newer release: 11 with "Latest-VirusDb-Version: " and a prompt;
//       up to date: 1 with "Error-Code: 1" (the handset then checks tools)
//   12  12 with the scripts between the two versions, or 1/"Error-Code: 1"
//       when there are none
//   13  the script file's bytes as they are (status 404 for a name that is
//       not in the catalog)
//   14  feedback appended to feedback.txt; 14 with a thank-you broadcast
//   16  16
//   18  the reason appended to feedback.txt; 18
//   25  25 with "SpecialKiller: " when the catalog has tools, else 15
//   26  26 with a prompt naming the tools the handset lacks or has in an
//       older version, else 15
//   27  27 with one "SpecialKiller: " line per such tool, else 15
//   other commands or a request without the protocol version: 1 with
//   "Error-Code: 2"
// Every text response starts with the body marker, then the scrambled
// UTF-8 text, and carries the server word in a "Server: " header.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shared/service_settings/service_settings.h"
#include "tools/halvex-content-server/responder/catalog.h"
#include "tools/halvex-content-server/responder/request_fields.h"
#include "tools/halvex-content-server/responder/response_text.h"

namespace content {

// Protocol faults the server can be asked to inject into every text
// response (the transport faults are the server program's).
enum class ProtocolFault {
  kNone,
  kWrongProtocolVersion,  // "Protocol-Version: AV/2.4.01"
  kMissingMarker,         // the body without the marker
  kMissingServerWord,     // no "Server: " header
  kMissingLines,          // only the header lines: the command's fields left out
  kErrorCode,             // 1 with "Error-Code: " error_code and a broadcast
};

struct ResponderOptions {
  ProtocolFault fault = ProtocolFault::kNone;
  bool fault_once = false;  // the fault hits the first text response only
  int32_t error_code = 9;   // for kErrorCode
  // Not 0: the first version check is answered with 20 naming this command.
  int32_t resume_command = 0;
  // The address the handset downloads tools from: scheme, host and port
  // ("http://127.0.0.1:8297").
  std::string download_base = "http://127.0.0.1:8297";
};

// Reads a --fault name: "wrong-protocol-version", "missing-marker",
// "missing-server-word", "missing-lines", "error-code" or "error-code=N",
// each optionally followed by "-once" ("missing-marker-once"). False for
// other names (the program's own transport faults, for instance).
bool ParseProtocolFault(std::string_view name, ResponderOptions* options);

struct ServerReply {
  int status = 200;
  std::string content_type = "text/plain";
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string summary;  // for the request log: "11 -> 11", "13 2008013101\a.scrt -> 404"
};

// One per server; Respond may run on many threads at once.
class CContentResponder {
 public:
  CContentResponder(CCatalog catalog, halvex::ServiceSettings settings, ResponderOptions options);

  ServerReply Respond(std::string_view posted_body);

  // For feedback records; replaceable in tests ("2008-01-31 14:05:09").
  void SetClock(std::string (*now_text)()) { now_text_ = now_text; }

 private:
  struct Handler;
  static const Handler kHandlers[];

  CResponseText VersionCheck(const ServiceRequest& request, std::u16string_view uid);
  CResponseText FileList(const ServiceRequest& request, std::u16string_view uid);
  CResponseText Feedback(const ServiceRequest& request, std::u16string_view uid);
  CResponseText VersionQuery(const ServiceRequest& request, std::u16string_view uid);
  CResponseText UninstallReason(const ServiceRequest& request, std::u16string_view uid);
  CResponseText ToolOffer(const ServiceRequest& request, std::u16string_view uid);
  CResponseText ToolQuestion(const ServiceRequest& request, std::u16string_view uid);
  CResponseText ToolList(const ServiceRequest& request, std::u16string_view uid);
  ServerReply FileDownload(const ServiceRequest& request);
  // The fault (if any), the server word and the marker.
  ServerReply Finish(const ServiceRequest& request, std::u16string_view uid, CResponseText text);
  bool AppendRecord(const std::string& record);

  CCatalog catalog_;
  halvex::ServiceSettings settings_;
  ResponderOptions options_;
  std::atomic<bool> fault_used_{false};
  std::atomic<bool> resume_used_{false};
  std::mutex feedback_lock_;
  std::string (*now_text_)();
};

}  // namespace content
