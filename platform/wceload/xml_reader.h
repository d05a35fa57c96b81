// A small reader for the XML of package descriptions: elements with their
// attributes, nested; text between elements is skipped. It reads UTF-8
// (with or without a byte-order mark), the XML declaration, comments and
// the five predefined entities and character references. Anything else (a
// DOCTYPE, CDATA, processing instructions inside, unbalanced tags) is an
// error. Input size and nesting depth are capped.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halvex::wceload {

struct XmlElement {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;  // values decoded
  std::vector<XmlElement> children;

  // The attribute's value, or null when it is missing.
  const std::string* Attribute(std::string_view key) const;
};

constexpr size_t kMaxXmlBytes = 1 << 20;
constexpr int kMaxXmlDepth = 32;

// Parses one document; false (with a reason in error) when it is not
// well-formed as this reader understands it.
bool ParseXml(std::string_view text, XmlElement* root, std::string* error);

}  // namespace halvex::wceload
