/*
 * Builds the request body, its HTTP headers and the partner number that goes into it.
 * BuildRequestText writes the common lines first, then those its command needs, into one
 * RequestText, and BuildRequest encodes the result as UTF-8. Variable texts are cut to their field
 * widths on the way in, and the whole is measured against kRequestUnits at the end. The partner
 * number is read separately by ReadPartnerNumber, and the caller puts it into the input.
 */
#include "COMM/DLL/Wirelet/protocol/request_builder.h"

#include <string>

#include "COMM/DLL/Wirelet/protocol/service_protocol.h"
#include "shared/messages/text_cut.h"
#include "shared/service_settings/portable_file.h"
#include "shared/text/utf.h"

namespace service {
namespace {

using halvex::CutToWidth;

#ifdef _WIN32
constexpr char16_t kPartnerFile[] = u"HalvexConfig\\HalvexPartner.ini";
#else
constexpr char16_t kPartnerFile[] = u"HalvexConfig/HalvexPartner.ini";
#endif
// Sixteen digits are at most 9999999999999999, which fits a uint64_t without overflow.
constexpr size_t kPartnerBytes = 16;
constexpr size_t kVersionUnits = halvex::kVersionUnits;

std::u16string Decimal(uint64_t value) {
  const std::string digits = std::to_string(value);
  // Digits and the minus sign are ASCII, so widening char by char gives the right UTF-16.
  return std::u16string(digits.begin(), digits.end());
}

std::u16string Decimal(int32_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// The request text under construction.
class RequestText {
 public:
  void Line(std::u16string_view key, std::u16string_view value) {
    text_.append(key);
    text_.append(value);
    text_.append(kLineEnd);
  }
  void Cut(std::u16string_view key, std::u16string_view value, size_t width) {
    Line(key, CutToWidth(value, width));
  }
  void Raw(std::u16string_view text) { text_.append(text); }
  size_t size() const { return text_.size(); }
  // Strictly less, which leaves one unit of kRequestUnits for a terminator.
  bool Fits() const { return text_.size() < kRequestUnits; }
  // Moves the text out, so it must be the last call on the object.
  std::u16string Take() { return std::move(text_); }

 private:
  std::u16string text_;
};

void CommonLines(const RequestInput& in, const halvex::PublicInfo& public_info, RequestText* out) {
  out->Line(key::kProtocolVersion, kProtocolVersion);
  out->Line(key::kCommand, Decimal(in.command));
  out->Line(key::kMandatory, in.mandatory ? u"1" : u"0");
  out->Cut(key::kMachine, in.machine, kMachineUnits);
  out->Line(key::kLanguage, kLanguageValue);
  // Fields without a value still send their key with an empty text, here and for the cell and
  // service ids.
  out->Line(key::kCountryCode, u"");
  out->Cut(key::kImei, in.imei, kImeiUnits);
  out->Cut(key::kImsi, in.imsi, kImsiUnits);
  out->Cut(key::kUid, public_info.client_id, halvex::kClientIdUnits);
  out->Cut(key::kSmsCenter, in.sms_center, kSmsCenterUnits);
  out->Line(key::kCellId, u"");
  out->Cut(key::kApn, in.connection_kind, kConnectionKindUnits);
  out->Line(key::kServiceId, u"");
  out->Line(key::kOsPlatform, kOsPlatformValue);
  out->Line(key::kClientVersion, Decimal(in.client_version));
  out->Line(key::kPartnerNumber, Decimal(in.partner_number));
}

void FeedbackLines(const RequestInput& in, RequestText* out) {
  // Appended as it stands: Raw adds neither a value nor a line end, unlike Line and Cut.
  out->Raw(key::kUserMessage);
  out->Cut(key::kName, in.name, kFeedbackNameUnits);
  out->Cut(key::kMail, in.mail, kFeedbackMailUnits);
  out->Cut(key::kTel, in.telephone, kFeedbackTelUnits);
  out->Cut(key::kMessage, in.message, kFeedbackMessageUnits);
  out->Raw(kSeparatorLine);
}

void VersionLines(const RequestInput& in, const halvex::UpdateInfo& info, RequestText* out) {
  out->Cut(key::kLocalDefinitionVersion, info.local_definition_version, kVersionUnits);
  if (in.command == kCommandFileList) {
    out->Cut(key::kUpperDefinitionVersion, info.target_definition_version, kVersionUnits);
  }
  out->Cut(key::kModuleVersion, info.local_module_version, kVersionUnits);
  out->Cut(key::kAdVersion, info.ad_version, kVersionUnits);
  out->Cut(key::kPartnerVersion, info.partner_version, kVersionUnits);
  out->Cut(key::kSubscribeInfoVersion, info.subscribe_info_version, kVersionUnits);
}

// The first tool after the key, every further one on a line of its own.
// A tool whose line would not fit is left out with all that follow.
void InstalledToolLines(const std::vector<InstalledTool>& tools, RequestText* out) {
  bool first = true;
  for (const InstalledTool& tool : tools) {
    // Only the first line carries the key. Tools A 1.0 and B 2.0 give the key followed by "A#1.0",
    // then "B#2.0" alone on the next line.
    std::u16string line = first ? std::u16string(key::kInstalledTools) : std::u16string();
    line += CutToWidth(tool.name, kInstalledToolNameUnits);
    line += u'#';
    line += CutToWidth(tool.version, kInstalledToolVersionUnits);
    line += kLineEnd;
    // The same limit as Fits, tested before the line is added, so a long list is shortened between
    // tools and doesn't make the request fail.
    if (out->size() + line.size() >= kRequestUnits) return;
    out->Raw(line);
    first = false;
  }
}

}  // namespace

bool BuildRequestText(const RequestInput& in, std::u16string* text) {
  // These must live as long as the function, because the references below bind to them when the
  // input has null pointers.
  const halvex::PublicInfo default_public;
  const halvex::UpdateInfo default_update;
  const halvex::PublicInfo& public_info = in.public_info ? *in.public_info : default_public;
  const halvex::UpdateInfo& update_info = in.update_info ? *in.update_info : default_update;
  RequestText out;
  CommonLines(in, public_info, &out);
  switch (in.command) {
    case kCommandFeedback:
      FeedbackLines(in, &out);
      break;
    case kCommandVersionCheck:
    case kCommandFileList:
    case kCommandVersionQuery:
      VersionLines(in, update_info, &out);
      break;
    case kCommandFileDownload:
      out.Line(key::kLastFile, in.last_file ? u"1" : u"0");
      out.Cut(key::kFileName, in.file_name, kFileNameUnits);
      break;
    case kCommandUninstallReason:
      // The uninstall reason travels in the input's name field and has the width of a feedback
      // name.
      out.Cut(key::kUninstallReason, in.name, kFeedbackNameUnits);
      break;
    case kCommandInstalledTools:
    case kCommandToolList:
      // A null list, like an empty one, adds no line at all, not even the key.
      if (in.installed_tools) InstalledToolLines(*in.installed_tools, &out);
      break;
    // Any other command sends the common lines alone.
    default:
      break;
  }
  // On failure `text` is left untouched.
  if (!out.Fits()) return false;
  *text = out.Take();
  return true;
}

bool BuildRequest(const RequestInput& input, std::string* utf8) {
  std::u16string text;
  if (!BuildRequestText(input, &text)) return false;
  *utf8 = halvex::Utf16ToUtf8(text);
  return true;
}

std::u16string BuildHeaders(uint64_t content_length) {
  std::u16string headers =
      u"Connection: close\r\n"
      u"User-agent: Halvex Update Client/2.2\r\n"
      u"Accept: text/plain\r\n"
      u"Accept-language: en\r\n"
      u"Content-Length: ";
  headers += Decimal(content_length);
  // The first line end closes the length line; the last two close the type line and add the empty
  // line that ends the headers.
  headers += u"\r\nContent-Type: text/plain\r\n\r\n";
  return headers;
}

uint64_t PartnerNumberFromBytes(std::string_view bytes) {
  uint64_t number = 0;
  for (size_t i = 0; i < bytes.size() && i < kPartnerBytes; ++i) {
    // Stops at the first byte that isn't a digit and keeps the number so far: "307\r\n" runs 3,
    // 30, 307, while "x12" gives 0.
    if (bytes[i] < '0' || bytes[i] > '9') break;
    number = number * 10 + static_cast<uint64_t>(bytes[i] - '0');
  }
  return number;
}

uint64_t ReadPartnerNumber(std::u16string_view program_folder) {
  // The two parts are joined without a separator, so program_folder must end with one.
  const std::u16string path = std::u16string(program_folder) + kPartnerFile;
  FILE* file = halvex::OpenFileU16(path.c_str(), "rb");
  if (!file) return 0;
  char bytes[kPartnerBytes];
  // A file shorter than 16 bytes is fine: only the bytes counted are parsed, and no terminator is
  // needed.
  const size_t count = fread(bytes, 1, sizeof bytes, file);
  // Asked before fclose, after which the stream can no longer be used.
  const bool failed = ferror(file) != 0;
  fclose(file);
  return failed ? 0 : PartnerNumberFromBytes(std::string_view(bytes, count));
}

}  // namespace service
