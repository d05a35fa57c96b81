/*
 * Answers posted text transactions from the catalog. Respond decodes the request, sends file
 * downloads down their own path, settles the client id and looks up the command's handler in
 * kHandlers; the handler's CResponseText, or a declined one, then goes through Finish, which
 * applies the configured fault and makes the HTTP reply. Calls may overlap, so the two one-time
 * switches are atomics and feedback records are appended under a mutex. Values that came from the
 * request pass through EchoValue or RecordValue before they reach a response line, a record or the
 * log summary.
 */
#include "tools/halvex-content-server/responder/responder.h"

#include <ctime>
#include <fstream>
#include <optional>
#include <sstream>

#include "COMM/DLL/Wirelet/protocol/service_protocol.h"
#include "shared/messages/text_cut.h"
#include "shared/text/utf.h"
#include "tools/halvex-content-server/responder/request_fields.h"
#include "tools/halvex-content-server/responder/response_text.h"

namespace content {
namespace {

namespace key = service::key;

// "Error-Code: " values of the declined responses (command 1).
constexpr int32_t kErrorUpToDate = 1;    // nothing new; the handset goes on to the tool check
constexpr int32_t kErrorBadRequest = 2;  // unknown command or protocol
constexpr int32_t kErrorNotStored = 3;   // feedback could not be kept

constexpr char16_t kUpToDate[] = u"Your virus definitions are up to date.";
constexpr char16_t kUnavailable[] = u"The service is not available now. Please try later.";

std::u16string U16(std::string_view utf8) { return halvex::Utf8ToUtf16(utf8); }
std::string U8(std::u16string_view text) { return halvex::Utf16ToUtf8(text); }

std::string DefaultNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r fills a struct of this call's own; localtime would share one buffer between
  // threads answering at the same time. The formatted text, such as "2008-01-31 14:05:09", is 19
  // characters and fits the buffer.
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

bool HasControlCharacters(std::u16string_view text) {
  for (char16_t unit : text) {
    if (unit < 0x20 || unit == 0x7F) return true;
  }
  return false;
}

// A request value sent back in a response: control characters (a zero
// would end the handset's text) become "?".
std::u16string EchoValue(std::u16string_view value) {
  std::u16string echo(value);
  for (char16_t& unit : echo) {
    if (unit < 0x20 || unit == 0x7F) unit = u'?';
  }
  return echo;
}

// Text of a feedback record or the request log, with the same care.
std::string RecordValue(std::u16string_view value) { return U8(EchoValue(value)); }

// Every line of the message is indented, so that no typed text starts a
// record.
std::string IndentedMessage(std::u16string_view message) {
  std::string out;
  std::u16string_view rest = message;
  for (;;) {
    const size_t end = rest.find(u"\r\n");
    // On the last line end is npos and substr takes all that is left. "a", CR, LF, "b" gives two
    // indented lines, an empty message gives one line of two blanks, and a lone line feed becomes
    // "?" without starting a new line.
    out += "  " + RecordValue(rest.substr(0, end)) + "\n";
    if (end == std::u16string_view::npos) break;
    rest.remove_prefix(end + 2);
  }
  return out;
}

// The handset's client id, or for one that has none yet (or one no
// response could carry) a stable new one: FNV-1a of its IMEI and IMSI, in
// decimal.
std::u16string AssignClientId(const ServiceRequest& request) {
  // An id of "0" counts as having none.
  const bool usable = !request.client_id.empty() && request.client_id != u"0" && !HasControlCharacters(request.client_id);
  if (usable) return request.client_id;
  uint64_t hash = 14695981039346656037ull;
  // The slash keeps the two values apart: "12" with "3" hashes "12/3", while "1" with "23" hashes
  // "1/23". The multiplication is meant to wrap, which is well defined for unsigned integers.
  for (char16_t unit : request.imei + u"/" + request.imsi) {
    hash ^= unit;
    hash *= 1099511628211ull;
  }
  // Adding 1 after the remainder makes the smallest id 1, so the result is never the "0" that the
  // test above rejects when the handset sends it back.
  return U16(std::to_string(hash % 10000000000000000ull + 1));
}

// error_code must not be negative, as the cast to an unsigned type would turn it into a huge
// number. The constants above and the digits ParseProtocolFault accepts keep to that.
CResponseText Declined(std::u16string_view uid, int32_t error_code, std::u16string_view message) {
  CResponseText text(service::kCommandDeclined, uid);
  text.Line(key::kErrorCode, static_cast<uint64_t>(error_code));
  text.MultiLine(key::kBroadcastMessage, message);
  return text;
}

// Writes the head shared by feedback and uninstall records; the caller adds its own fields and the
// blank line that ends the record. uid is passed separately because it may be an assigned one that
// differs from request.client_id.
std::string FeedbackRecord(const std::string& title, const ServiceRequest& request, std::u16string_view uid) {
  std::ostringstream record;
  record << title << "\n"
         << "UID: " << RecordValue(uid) << "\n"
         << "IMEI: " << RecordValue(request.imei) << "\n"
         << "IMSI: " << RecordValue(request.imsi) << "\n"
         << "Machine: " << RecordValue(request.machine) << "\n";
  return record.str();
}

// The tools the handset lacks, or has in an older version.
std::vector<CatalogTool> ToolsToOffer(const CCatalog& catalog, const ServiceRequest& request) {
  std::vector<CatalogTool> offer;
  for (const CatalogTool& tool : catalog.Tools()) {
    bool current = false;
    for (const service::InstalledTool& installed : request.installed_tools) {
      // One matching entry that is at least as new is enough, so if a handset lists a tool twice
      // an older duplicate does not cause an offer.
      if (U8(installed.name) == tool.name && CompareVersions(U8(installed.version), tool.version) >= 0) current = true;
    }
    if (!current) offer.push_back(tool);
  }
  return offer;
}

}  // namespace

bool ParseProtocolFault(std::string_view name, ResponderOptions* options) {
  // Works on a copy, so that options stays untouched whenever false is returned.
  ResponderOptions parsed = *options;
  constexpr std::string_view kOnce = "-once";
  // The size has to be greater, not equal, so a bare "-once" is not stripped to an empty name. A
  // name without the suffix also clears a fault_once set earlier.
  parsed.fault_once = name.size() > kOnce.size() && name.substr(name.size() - kOnce.size()) == kOnce;
  if (parsed.fault_once) name.remove_suffix(kOnce.size());
  constexpr std::string_view kErrorCodeIs = "error-code=";
  static const struct {
    std::string_view name;
    ProtocolFault fault;
  } kFaults[] = {
      {"wrong-protocol-version", ProtocolFault::kWrongProtocolVersion},
      {"missing-marker", ProtocolFault::kMissingMarker},
      {"missing-server-word", ProtocolFault::kMissingServerWord},
      {"missing-lines", ProtocolFault::kMissingLines},
      {"error-code", ProtocolFault::kErrorCode},
  };
  // "error-code=7-once" arrives here as "error-code=7" and sets code 7. Plain "error-code" does
  // not match this prefix and falls through to the table, which keeps the error_code already in
  // options.
  if (name.substr(0, kErrorCodeIs.size()) == kErrorCodeIs) {
    const std::string_view digits = name.substr(kErrorCodeIs.size());
    // At most 9 digits means at most 999999999, which fits an int, so std::stoi below cannot
    // throw.
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string_view::npos) {
      return false;
    }
    parsed.fault = ProtocolFault::kErrorCode;
    parsed.error_code = std::stoi(std::string(digits));
    *options = parsed;
    return true;
  }
  for (const auto& entry : kFaults) {
    if (entry.name == name) {
      parsed.fault = entry.fault;
      *options = parsed;
      return true;
    }
  }
  return false;
}

// now_text_ is a plain pointer read without a lock, so SetClock has to be called before other
// threads run Respond.
CContentResponder::CContentResponder(CCatalog catalog, halvex::ServiceSettings settings, ResponderOptions options)
    : catalog_(std::move(catalog)), settings_(std::move(settings)), options_(std::move(options)), now_text_(DefaultNow) {}

// One handler per request command; each answers with a text response.
struct CContentResponder::Handler {
  int32_t command;
  CResponseText (CContentResponder::*answer)(const ServiceRequest&, std::u16string_view uid);
};

CResponseText CContentResponder::VersionCheck(const ServiceRequest& request, std::u16string_view uid) {
  // exchange returns the old value, so exactly one version check gets the resume answer even when
  // several arrive together. With resume_command 0 the flag is not touched.
  if (options_.resume_command != 0 && !resume_used_.exchange(true)) {
    CResponseText text(service::kCommandResume, uid);
    text.Line(key::kResumeTransaction, static_cast<uint64_t>(options_.resume_command));
    text.Line(key::kOperationType, u"resume");
    text.MultiLine(key::kPromptMessage, u"");
    return text;
  }
  const std::string latest = catalog_.LatestDefinitionVersion();
  // An empty catalog is answered like an up-to-date handset, as is a handset whose version equals
  // or exceeds the latest.
  if (latest.empty() || CompareVersions(latest, U8(request.local_definition_version)) <= 0) {
    return Declined(uid, kErrorUpToDate, kUpToDate);
  }
  CResponseText text(service::kCommandVersionCheck, uid);
  text.Line(key::kLatestDefinitionVersion, U16(latest));
  text.MultiLine(key::kPromptMessage,
                 u"New virus definitions (" + U16(latest) + u") are available.\r\nDownload them now?");
  return text;
}

CResponseText CContentResponder::FileList(const ServiceRequest& request, std::u16string_view uid) {
  const std::vector<CatalogScript> scripts =
      catalog_.ScriptsBetween(U8(request.local_definition_version), U8(request.upper_definition_version));
  if (scripts.empty()) return Declined(uid, kErrorUpToDate, kUpToDate);
  const std::string module = catalog_.ModuleVersion();
  CResponseText text(service::kCommandFileList, uid);
  // The version of the last script is reported as the one the handset reaches, so this relies on
  // ScriptsBetween returning the newest script last.
  text.Line(key::kLocalDefinitionVersion, U16(scripts.back().version));
  // Without a module version in the catalog the handset gets its own one back, as it does for the
  // three versions below.
  text.Line(key::kModuleVersion, module.empty() ? EchoValue(request.module_version) : U16(module));
  text.Line(key::kAdVersion, EchoValue(request.ad_version));
  text.Line(key::kPartnerVersion, EchoValue(request.partner_version));
  text.Line(key::kSubscribeInfoVersion, EchoValue(request.subscribe_info_version));
  uint64_t total = 0;
  for (const CatalogScript& script : scripts) {
    // One line per script, under the same key by which a file download request names its file. The
    // sizes are summed along the way: scripts of 100 and 250 bytes give a total length of 350.
    text.Line(key::kFileName, CCatalog::ScriptFileName(script));
    total += script.size;
  }
  text.Line(key::kTotalLength, total);
  return text;
}

CResponseText CContentResponder::Feedback(const ServiceRequest& request, std::u16string_view uid) {
  // The whole record is put together before the single AppendRecord call, so records from parallel
  // requests cannot mix. The thanks are sent only once the append has succeeded.
  std::string record = FeedbackRecord("Feedback " + now_text_(), request, uid);
  record += "Name: " + RecordValue(request.name) + "\n";
  record += "Mail: " + RecordValue(request.mail) + "\n";
  record += "Tel: " + RecordValue(request.telephone) + "\n";
  record += "Message:\n" + IndentedMessage(request.message) + "\n";
  if (!AppendRecord(record)) return Declined(uid, kErrorNotStored, kUnavailable);
  CResponseText text(service::kCommandFeedback, uid);
  text.MultiLine(key::kBroadcastMessage, u"Thank you for your feedback.");
  return text;
}

CResponseText CContentResponder::UninstallReason(const ServiceRequest& request, std::u16string_view uid) {
  std::string record = FeedbackRecord("Uninstall " + now_text_(), request, uid);
  // ReadRequest stores the reason in name for this command.
  record += "Reason: " + RecordValue(request.name) + "\n\n";
  if (!AppendRecord(record)) return Declined(uid, kErrorNotStored, kUnavailable);
  return CResponseText(service::kCommandUninstallReason, uid);
}

CResponseText CContentResponder::VersionQuery(const ServiceRequest&, std::u16string_view uid) {
  return CResponseText(service::kCommandVersionQuery, uid);
}

// Counts every tool of the catalog, installed or not: ReadRequest does not read the installed
// tools for this command, so there is nothing to compare with. ToolQuestion and ToolList do the
// narrowing. The key carries a plain count here, but a "#"-joined description in ToolList.
CResponseText CContentResponder::ToolOffer(const ServiceRequest&, std::u16string_view uid) {
  const std::vector<CatalogTool> tools = catalog_.Tools();
  if (tools.empty()) return CResponseText(service::kCommandNothingMore, uid);
  CResponseText text(service::kCommandToolOffer, uid);
  text.Line(key::kSpecialKiller, static_cast<uint64_t>(tools.size()));
  return text;
}

CResponseText CContentResponder::ToolQuestion(const ServiceRequest& request, std::u16string_view uid) {
  const std::vector<CatalogTool> offer = ToolsToOffer(catalog_, request);
  if (offer.empty()) return CResponseText(service::kCommandNothingMore, uid);
  std::u16string names;
  // names is still empty for the first tool only, so the separator goes between names: "A" and "B"
  // give "A, B".
  for (const CatalogTool& tool : offer) names += (names.empty() ? u"" : u", ") + U16(tool.name);
  CResponseText text(service::kCommandInstalledTools, uid);
  text.MultiLine(key::kPromptMessage, u"Virus removal tools are available: " + names + u".\r\nDownload them now?");
  return text;
}

CResponseText CContentResponder::ToolList(const ServiceRequest& request, std::u16string_view uid) {
  // The offer is worked out again from this request's own installed list; nothing is remembered
  // from an earlier ToolQuestion.
  const std::vector<CatalogTool> offer = ToolsToOffer(catalog_, request);
  if (offer.empty()) return CResponseText(service::kCommandNothingMore, uid);
  CResponseText text(service::kCommandToolList, uid);
  for (const CatalogTool& tool : offer) {
    const std::string address =
        options_.download_base + "/tools/" + tool.name + "/" + tool.version + "/" + tool.file;
    // The fields are size, version, file and address. A tool "fix" of 2048 bytes, version "1.3",
    // file "fix.bin" gives "2048#1.3#fix.bin#" followed by download_base and
    // "/tools/fix/1.3/fix.bin".
    text.Line(key::kSpecialKiller,
              U16(std::to_string(tool.size) + "#" + tool.version + "#" + tool.file + "#" + address));
  }
  return text;
}

bool CContentResponder::AppendRecord(const std::string& record) {
  // Feedback and uninstall records both come through here, so one lock keeps their appends apart.
  std::lock_guard<std::mutex> lock(feedback_lock_);
  return catalog_.AppendFeedback(record);
}

// The order does not matter, but each command may appear only once: the loop in Respond does not
// stop at a match, so with a duplicate both handlers would run and the later answer would win.
// File download is left out because it returns raw bytes, not a CResponseText.
const CContentResponder::Handler CContentResponder::kHandlers[] = {
    {service::kCommandVersionCheck, &CContentResponder::VersionCheck},
    {service::kCommandFileList, &CContentResponder::FileList},
    {service::kCommandFeedback, &CContentResponder::Feedback},
    {service::kCommandVersionQuery, &CContentResponder::VersionQuery},
    {service::kCommandUninstallReason, &CContentResponder::UninstallReason},
    {service::kCommandToolOffer, &CContentResponder::ToolOffer},
    {service::kCommandInstalledTools, &CContentResponder::ToolQuestion},
    {service::kCommandToolList, &CContentResponder::ToolList},
};

// Does not go through Finish, so the configured protocol faults do not touch downloads, and the
// server word header has to be added here.
ServerReply CContentResponder::FileDownload(const ServiceRequest& request) {
  ServerReply reply;
  reply.headers.push_back({"Server", settings_.server_word});
  reply.summary = "13 " + RecordValue(request.file_name) + " -> ";
  // The posted name is only used for the lookup; the path that gets opened is the one in the
  // catalog's entry.
  const std::optional<CatalogScript> script = catalog_.FindScript(request.file_name);
  std::string bytes;
  bool read = false;
  if (script) {
    std::ifstream in(script->path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    // A file that cannot be opened leaves the stream failed and ends in the same 404 as an unknown
    // name. An empty file still counts as read and is answered with 200 and "0 bytes".
    read = static_cast<bool>(in);
    bytes = content.str();
  }
  if (!read) {
    reply.status = 404;
    reply.summary += "404";
    return reply;
  }
  reply.content_type = "application/octet-stream";
  reply.body = std::move(bytes);
  // bytes has been moved from by now, so the size is taken from the reply.
  reply.summary += std::to_string(reply.body.size()) + " bytes";
  return reply;
}

ServerReply CContentResponder::Respond(std::string_view posted_body) {
  const ServiceRequest request = ReadRequest(DecodeRequestBody(posted_body, settings_));
  // Comes before the client id is settled, since a download reply carries none. With a wrong
  // protocol version the request goes on to the declined answer instead.
  if (request.protocol_ok && request.command == service::kCommandFileDownload) return FileDownload(request);
  const std::u16string uid = AssignClientId(request);
  std::optional<CResponseText> text;
  if (request.protocol_ok) {
    for (const Handler& handler : kHandlers) {
      if (handler.command == request.command) text = (this->*handler.answer)(request, uid);
    }
  }
  // Reached with text still empty both when the protocol did not match and when no handler has the
  // command.
  if (!text) text = Declined(uid, kErrorBadRequest, u"The request is not understood.");
  return Finish(request, uid, std::move(*text));
}

ServerReply CContentResponder::Finish(const ServiceRequest& request, std::u16string_view uid, CResponseText text) {
  const ProtocolFault fault =
      options_.fault != ProtocolFault::kNone && !(options_.fault_once && fault_used_.exchange(true))
          ? options_.fault
          : ProtocolFault::kNone;
  switch (fault) {
    case ProtocolFault::kWrongProtocolVersion:
      text.SetProtocolVersion(u"AV/2.4.01");
      break;
    case ProtocolFault::kMissingLines:
      text.KeepHeaderOnly();
      break;
    case ProtocolFault::kErrorCode:
      // Replaces an answer whose handler has already run, so a feedback record, for example, is
      // stored even though the handset is told of an error.
      text = Declined(uid, options_.error_code, kUnavailable);
      break;
    // The marker and server word faults change no text, so they are handled below where the header
    // and body are made.
    default:
      break;
  }
  ServerReply reply;
  if (fault != ProtocolFault::kMissingServerWord) reply.headers.push_back({"Server", settings_.server_word});
  reply.body = text.Body(settings_, fault != ProtocolFault::kMissingMarker);
  // text.command() is the command finally sent, after a fault may have replaced it: a version
  // check hit by the error code fault is logged as "11 -> 1 (fault)". A request without a command
  // line shows "?".
  reply.summary = (request.has_command ? std::to_string(request.command) : std::string("?")) + " -> " +
                  std::to_string(text.command());
  if (fault != ProtocolFault::kNone) reply.summary += " (fault)";
  return reply;
}

}  // namespace content
