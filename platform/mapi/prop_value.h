// One property value as the store keeps it, and its conversion to and from
// the SPropValue arrays of the interfaces.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/mapi/mapi.h"

namespace mapi {

// number holds PT_I2, PT_LONG, PT_BOOLEAN, PT_I8, PT_SYSTIME (the FILETIME
// as one 64-bit value) and the SCODE of PT_ERROR.
struct PropValue {
  ULONG tag = 0;
  int64_t number = 0;
  std::u16string text;
  std::vector<uint8_t> bytes;
};

enum class PropKind { kNumber, kText, kBinary, kUnsupported };
PropKind KindOfTag(ULONG tag);

PropValue NumberProp(ULONG tag, int64_t value);
PropValue TextProp(ULONG tag, std::u16string text);
PropValue BinaryProp(ULONG tag, std::vector<uint8_t> bytes);
PropValue NotFoundProp(ULONG tag);

// False for a type the store does not keep, or a null text or binary.
bool FromSPropValue(const SPropValue& in, PropValue* out);

// One MAPI buffer holding the SPropValue array and everything it points to.
HRESULT BuildPropArray(const std::vector<PropValue>& values, ULONG* count, LPSPropValue* out);

// Orders values of one tag for sorted tables: numbers by value, texts by
// code unit, binaries bytewise; a missing value (PT_ERROR) first.
int CompareProps(const PropValue& a, const PropValue& b);

}  // namespace mapi
