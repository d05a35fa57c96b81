/*
 * Parses INI-style text into sections of key and value pairs, kept in file order, and looks them
 * up without regard to ASCII case. SectionsNamed and Section::Find return pointers into the parsed
 * sections, so the vector must outlive them and stay unchanged.
 */
#include "platform/tapi/handset_file.h"

#include "shared/service_settings/portable_file.h"

namespace handset {

namespace {

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

}  // namespace

// The first of several equal keys wins. Null means the key is absent, while a key with no value
// gives an empty string.
const std::string* Section::Find(std::string_view key) const {
  for (const auto& value : values) {
    if (SameText(value.first, key)) return &value.second;
  }
  return nullptr;
}

std::vector<Section> ParseHandsetFile(std::string_view text) {
  // Starts with an unnamed section for keys that come before any header, so sections.back() is
  // valid throughout.
  std::vector<Section> sections(1);
  // A UTF-8 byte order mark would otherwise hide a header on the first line.
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
      sections.push_back(Section{std::string(Trim(line.substr(1, line.size() - 2))), {}});
      continue;
    }
    const size_t equals = line.find('=');
    // Lines without '=' or without a key are skipped. The first '=' splits, so "a=b=c" has the
    // value "b=c".
    if (equals == std::string_view::npos || equals == 0) continue;
    sections.back().values.emplace_back(std::string(Trim(line.substr(0, equals))),
                                        std::string(Trim(line.substr(equals + 1))));
  }
  return sections;
}

std::vector<const Section*> SectionsNamed(const std::vector<Section>& sections, std::string_view name) {
  std::vector<const Section*> found;
  for (const Section& section : sections) {
    // Repeated headers are not merged; each is returned separately.
    if (SameText(section.name, name)) found.push_back(&section);
  }
  return found;
}

std::vector<Section> ReadHandsetFile() {
  std::string bytes;
  // On failure the result lacks even the unnamed section.
  if (!halvex::ReadWholeFile(kHandsetFilePath, kHandsetFileMaxBytes, &bytes)) return {};
  return ParseHandsetFile(bytes);
}

}  // namespace handset
