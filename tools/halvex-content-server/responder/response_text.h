// The content server's text responses: header lines, fields, multi-line
// values, and the body they are sent as (marker, then the scrambled UTF-8).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shared/service_settings/service_settings.h"

namespace content {

class CResponseText {
 public:
  // Starts with "Protocol-Version: ", "Command: " and "UID: ".
  CResponseText(int32_t command, std::u16string_view client_id);

  int32_t command() const { return command_; }
  CResponseText& Line(std::u16string_view key, std::u16string_view value);
  CResponseText& Line(std::u16string_view key, uint64_t value);
  // key, value, "\r\n", then the separator line.
  CResponseText& MultiLine(std::u16string_view key, std::u16string_view value);
  // Replaces the "Protocol-Version: " value.
  void SetProtocolVersion(std::u16string_view version);
  // Drops everything after the header lines.
  void KeepHeaderOnly() { text_.resize(header_size_); }

  const std::u16string& text() const { return text_; }
  // The body marker (unless left out), then the text scrambled.
  std::string Body(const halvex::ServiceSettings& settings, bool with_marker = true) const;

 private:
  int32_t command_;
  std::u16string text_;
  size_t header_size_;
};

}  // namespace content
