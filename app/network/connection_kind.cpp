/*
 * Compares the whole proxy text and copies the resulting kind, cut to fit; a null proxy counts as
 * none.
 */
#include "app/network/connection_kind.h"

#include <string>

void ConnectionKindForProxy(const char16_t* proxy, char16_t* kind, size_t units) {
  if (!kind || units == 0) return;
  const std::u16string text = proxy ? proxy : u"";
  const char16_t* value = text == kOperatorWapProxy ? u"CMWAP" : text.empty() ? u"CMNET" : u"";
  size_t i = 0;
  for (; i + 1 < units && value[i]; ++i) kind[i] = value[i];
  kind[i] = 0;
}
