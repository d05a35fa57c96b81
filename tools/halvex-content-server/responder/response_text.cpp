/*
 * Builds a response as one growing UTF-16 string. The constructor writes three header lines and
 * records where they end, Line and MultiLine append behind them, and Body turns the finished text
 * into scrambled UTF-8. header_size_ has to follow each change of the header's length, because
 * KeepHeaderOnly cuts the text there.
 */
#include "tools/halvex-content-server/responder/response_text.h"

#include "COMM/DLL/Wirelet/protocol/service_protocol.h"
#include "shared/messages/scramble.h"
#include "shared/text/utf.h"

namespace content {
namespace {

std::u16string Decimal(uint64_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace

CResponseText::CResponseText(int32_t command, std::u16string_view client_id)
    : command_(command) {
  Line(service::key::kProtocolVersion, service::kProtocolVersion);
  const std::string number = std::to_string(command);
  // Not passed through Decimal, whose unsigned parameter would turn a negative command into a huge
  // number.
  Line(service::key::kCommand, std::u16string(number.begin(), number.end()));
  Line(service::key::kUid, client_id);
  header_size_ = text_.size();
}

CResponseText& CResponseText::Line(std::u16string_view key, std::u16string_view value) {
  text_.append(key).append(value).append(service::kLineEnd);
  return *this;
}

void CResponseText::SetProtocolVersion(std::u16string_view version) {
  // The constructor writes this line first, so its value runs from the key's end to the first line
  // end in the text.
  const size_t start = std::u16string_view(service::key::kProtocolVersion).size();
  const size_t end = text_.find(service::kLineEnd);
  text_.replace(start, end - start, version);
  // Putting a 4-character version in place of a 9-character one moves the header's end back by 5.
  header_size_ = header_size_ + version.size() - (end - start);
}

CResponseText& CResponseText::Line(std::u16string_view key, uint64_t value) { return Line(key, Decimal(value)); }

CResponseText& CResponseText::MultiLine(std::u16string_view key, std::u16string_view value) {
  text_.append(key).append(value).append(service::kLineEnd).append(service::kSeparatorLine);
  return *this;
}

std::string CResponseText::Body(const halvex::ServiceSettings& settings, bool with_marker) const {
  std::string scrambled = halvex::Utf16ToUtf8(text_);
  // Scrambling works on the UTF-8 bytes, and the marker is put in front afterwards, so it stays
  // readable.
  halvex::ScrambleBytes(&scrambled, settings.scramble_key);
  return with_marker ? settings.body_marker + scrambled : scrambled;
}

}  // namespace content
