/*
 * Reduces a received name to its last path component and rejects what cannot serve as a file name.
 */
#include "COMM/DLL/Wirelet/boundary/local_name.h"

namespace wirelet {

namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/' || c == u':'; }

}  // namespace

bool PlainLocalName(std::u16string_view server_name, size_t max_units, std::u16string* name) {
  name->clear();
  size_t start = 0;
  for (size_t i = 0; i < server_name.size(); ++i) {
    if (IsSeparator(server_name[i])) start = i + 1;
  }
  const std::u16string_view last = server_name.substr(start);
  // The + 1 reserves one unit: a max_units of 32 admits 31 characters.
  if (last.empty() || last == u"." || last == u".." || last.size() + 1 > max_units) return false;
  for (char16_t c : last) {
    if (c < 0x20 || c == 0x7F) return false;
  }
  name->assign(last);
  return true;
}

bool IsPlainFileName(std::u16string_view text, size_t max_units) {
  std::u16string name;
  // "a/b.cab" fails here: "b.cab" has 5 units, the text 7.
  return PlainLocalName(text, max_units, &name) && name.size() == text.size();
}

}  // namespace wirelet
