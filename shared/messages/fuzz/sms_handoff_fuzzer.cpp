// Feeds arbitrary bytes to the hand-off decoder; whatever it accepts must
// encode back to the same bytes.
#include <cstdlib>
#include <cstring>

#include "shared/messages/sms_handoff.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SmsHandOffTexts texts;
  if (!DecodeSmsHandOff(1, data, size, &texts)) return 0;
  const std::vector<uint8_t> again = EncodeSmsHandOff(texts);
  if (again.size() != size || memcmp(again.data(), data, size) != 0) abort();
  return 0;
}
