/*
 * Builds the message by appending its parts in order, with the two variable values passed through
 * an escaper that works on UTF-8 bytes rather than UTF-16 units.
 */
#include "app/messaging/recommend/recommendation_text.h"

#include "shared/text/utf.h"

namespace {

constexpr char16_t kSentence[] = u"Halvex Mobile Anti-Virus World Leading Security Service!";

bool KeptAsIs(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~' || c == '+';
}

void AppendQueryValue(std::u16string* out, std::u16string_view value) {
  static const char kHex[] = "0123456789ABCDEF";
  for (const char byte : halvex::Utf16ToUtf8(value)) {
    if (KeptAsIs(byte)) {
      *out += static_cast<char16_t>(byte);
      continue;
    }
    // Plain char may be signed, so the byte is made unsigned before it indexes kHex: 0xC3 gives
    // 0xC3 >> 4 = 12, 'C', and 0xC3 & 0xF = 3, '3', hence %C3.
    const auto bits = static_cast<unsigned char>(byte);
    *out += u'%';
    *out += static_cast<char16_t>(kHex[bits >> 4]);
    *out += static_cast<char16_t>(kHex[bits & 0xF]);
  }
}

}  // namespace

std::u16string RecommendationText(std::u16string_view client_id, std::u16string_view number) {
  std::u16string text = kSentence;
  text += kRecommendationHost;
  text += u"/k?u=";
  AppendQueryValue(&text, client_id.empty() ? std::u16string_view(u"0") : client_id);
  text += u"&m=";
  AppendQueryValue(&text, number);
  text += u"&l=en_US";
  return text;
}
