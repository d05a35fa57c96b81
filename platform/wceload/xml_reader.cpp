/*
 * Turns XML text into a tree of XmlElement by recursive descent, in one forward pass without
 * backtracking. ParseXml empties the root and starts a Parser, whose Document step handles what
 * surrounds the root element and whose Element step calls itself for each child. The steps share
 * one position in the text: each expects it at the start of its own construct and leaves it just
 * behind. The first step to fail records a reason with its byte position, and false then travels
 * up through all callers.
 */
#include "platform/wceload/xml_reader.h"

#include <cstdint>

namespace halvex::wceload {

// Compares names exactly, including case. The pointer refers into the attributes vector, so it is
// good only until that vector changes or the element goes away.
const std::string* XmlElement::Attribute(std::string_view key) const {
  for (const auto& attribute : attributes)
    if (attribute.first == key) return &attribute.second;
  return nullptr;
}

namespace {

// Bytes from 0x80 up are accepted unchecked, which lets UTF-8 names through whole. The cast is
// needed because char may be signed. There is no separate rule for the first character, so a name
// may begin with a digit.
bool IsNameChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.' || c == ':' || u >= 0x80;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The caller must pass a valid code point; Entity has already ruled out surrogates and values
// above 0x10FFFF. For example 0x20AC takes the three-byte branch and becomes E2 82 AC.
void AppendUtf8(uint32_t code, std::string* out) {
  if (code < 0x80) {
    *out += static_cast<char>(code);
  } else if (code < 0x800) {
    *out += static_cast<char>(0xC0 | (code >> 6));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    *out += static_cast<char>(0xE0 | (code >> 12));
    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (code >> 18));
    *out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Good for one document, as the position is never rewound. It keeps only a view of the text, which
// must outlive it.
class Parser {
 public:
  Parser(std::string_view text, std::string* error) : text_(text), error_(error) {}

  bool Document(XmlElement* root) {
    if (text_.size() > kMaxXmlBytes) return Fail("the description is too large");
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
    SkipSpace();
    // The declaration is skipped without being read, so an encoding named there has no effect.
    if (Starts("<?xml")) {
      const size_t end = text_.find("?>", pos_);
      if (end == std::string_view::npos) return Fail("unterminated XML declaration");
      pos_ = end + 2;
    }
    if (!SkipMisc()) return false;
    // Element steps over this '<' unchecked. A DOCTYPE also gets past here, but then fails in Name
    // because '!' cannot begin a name.
    if (!Starts("<")) return Fail("no root element");
    if (!Element(root, 1)) return false;
    if (!SkipMisc()) return false;
    if (pos_ != text_.size()) return Fail("text after the root element");
    return true;
  }

 private:
  bool Fail(const char* why) {
    // Keeps the first reason, and also leaves alone any text the caller's string already held. The
    // error pointer may be null.
    if (error_ && error_->empty()) *error_ = std::string(why) + " (at byte " + std::to_string(pos_) + ")";
    return false;
  }
  // Near the end of the text substr yields a shorter piece, which simply compares unequal. It
  // would throw if the position lay beyond the end, so every advance must stay within the text.
  bool Starts(std::string_view prefix) const { return text_.substr(pos_, prefix.size()) == prefix; }
  void SkipSpace() {
    while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
  }

  // Whitespace and comments between elements.
  bool SkipMisc() {
    for (;;) {
      SkipSpace();
      if (!Starts("<!--")) return true;
      if (!Comment()) return false;
    }
  }

  bool Comment() {
    // Searches behind the opening four characters, so that the dashes of "<!-->" cannot close the
    // comment they open.
    const size_t end = text_.find("-->", pos_ + 4);
    if (end == std::string_view::npos) return Fail("unterminated comment");
    pos_ = end + 3;
    return true;
  }

  bool Name(std::string* name) {
    const size_t start = pos_;
    while (pos_ < text_.size() && IsNameChar(text_[pos_])) ++pos_;
    if (pos_ == start) return Fail("a name was expected");
    name->assign(text_.substr(start, pos_ - start));
    return true;
  }

  // Expects the position on '&' and appends the decoded character.
  bool Entity(std::string* out) {
    const size_t end = text_.find(';', pos_);
    // At most nine characters may stand between '&' and ';', enough for the largest reference,
    // #x10FFFF, which has eight. The limit also keeps a stray '&' from pairing with a distant
    // semicolon.
    if (end == std::string_view::npos || end - pos_ > 10) return Fail("unterminated entity");
    const std::string_view body = text_.substr(pos_ + 1, end - pos_ - 1);
    pos_ = end + 1;
    static const std::pair<std::string_view, char> kNamed[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& named : kNamed) {
      if (body == named.first) {
        *out += named.second;
        return true;
      }
    }
    if (body.size() < 2 || body[0] != '#') return Fail("unknown entity");
    const bool hex = body[1] == 'x';
    uint32_t code = 0;
    const size_t digits_start = hex ? 2 : 1;
    if (body.size() == digits_start) return Fail("empty character reference");
    for (size_t i = digits_start; i < body.size(); ++i) {
      const char c = body[i];
      int digit = -1;
      if (c >= '0' && c <= '9') digit = c - '0';
      if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      if (digit < 0) return Fail("bad character reference");
      code = code * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
      // Checked after each digit, so code is at most 0x10FFFF before the next multiplication and
      // cannot overflow 32 bits.
      if (code > 0x10FFFF) return Fail("character reference out of range");
    }
    if (code == 0 || (code >= 0xD800 && code <= 0xDFFF)) return Fail("character reference out of range");
    AppendUtf8(code, out);
    return true;
  }

  bool AttributeValue(std::string* value) {
    if (pos_ >= text_.size() || (text_[pos_] != '"' && text_[pos_] != '\'')) return Fail("a quoted value was expected");
    const char quote = text_[pos_++];
    for (;;) {
      if (pos_ >= text_.size()) return Fail("unterminated attribute value");
      const char c = text_[pos_];
      if (c == quote) {
        ++pos_;
        return true;
      }
      if (c == '<') return Fail("'<' in an attribute value");
      // Decoded characters go straight into the value and are not looked at again, so &lt; passes
      // the '<' check and &quot; does not end the value.
      if (c == '&') {
        if (!Entity(value)) return false;
        continue;
      }
      *value += c;
      ++pos_;
    }
  }

  // Text content: skipped, but its entities must be well-formed.
  bool Text() {
    while (pos_ < text_.size() && text_[pos_] != '<') {
      if (text_[pos_] == '&') {
        std::string ignored;
        if (!Entity(&ignored)) return false;
      } else {
        ++pos_;
      }
    }
    return true;
  }

  // Expects the position on '<'; the root has depth 1. Checking depth before anything else bounds
  // the recursion, and with it the stack used.
  bool Element(XmlElement* element, int depth) {
    if (depth > kMaxXmlDepth) return Fail("elements nested too deeply");
    ++pos_;  // '<'
    if (!Name(&element->name)) return false;
    for (;;) {
      // Remembered to tell whether a blank was skipped: x="1"y="2" is refused at y. The tag
      // endings are tested first because they need no blank before them.
      const size_t before = pos_;
      SkipSpace();
      if (pos_ >= text_.size()) return Fail("unterminated tag");
      if (Starts("/>")) {
        pos_ += 2;
        return true;
      }
      if (text_[pos_] == '>') {
        ++pos_;
        break;
      }
      if (pos_ == before) return Fail("a blank was expected between attributes");
      std::pair<std::string, std::string> attribute;
      if (!Name(&attribute.first)) return false;
      SkipSpace();
      if (pos_ >= text_.size() || text_[pos_] != '=') return Fail("'=' was expected");
      ++pos_;
      SkipSpace();
      if (!AttributeValue(&attribute.second)) return false;
      if (element->Attribute(attribute.first)) return Fail("an attribute is given twice");
      element->attributes.push_back(std::move(attribute));
    }
    for (;;) {
      if (!Text()) return false;
      if (pos_ >= text_.size()) return Fail("unterminated element");
      // Comments must be tested before the general "<!" below, which would otherwise refuse them.
      if (Starts("<!--")) {
        if (!Comment()) return false;
      } else if (Starts("</")) {
        pos_ += 2;
        std::string name;
        if (!Name(&name)) return false;
        if (name != element->name) return Fail("an end tag does not match its start tag");
        SkipSpace();
        if (pos_ >= text_.size() || text_[pos_] != '>') return Fail("unterminated end tag");
        ++pos_;
        return true;
      } else if (Starts("<!") || Starts("<?")) {
        return Fail("declarations are not allowed inside the document");
      } else {
        element->children.emplace_back();
        // The reference to the new child stays valid during the call, since the recursion adds to
        // the child's own vector and not to this one.
        if (!Element(&element->children.back(), depth + 1)) return false;
      }
    }
  }

  std::string_view text_;
  size_t pos_ = 0;
  std::string* error_;
};

}  // namespace

bool ParseXml(std::string_view text, XmlElement* root, std::string* error) {
  *root = XmlElement();
  // After a failure root still holds whatever was read up to that point, so it is meaningful only
  // when the result is true.
  Parser parser(text, error);
  return parser.Document(root);
}

}  // namespace halvex::wceload
