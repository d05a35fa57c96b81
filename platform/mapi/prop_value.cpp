/*
 * Converts property values between the store's own form, the SPropValue union and one packed MAPI
 * buffer, and orders them for sorting. The type half of the tag decides which field of a PropValue
 * is meaningful. Incoming values pass through FromSPropValue, which copies them out of the
 * caller's memory; outgoing ones pass through BuildPropArray, which sizes one block and then fills
 * it with FillValue.
 */
#include "platform/mapi/prop_value.h"

#include <cstring>

namespace mapi {

PropKind KindOfTag(ULONG tag) {
  switch (PROP_TYPE(tag)) {
    case PT_I2:
    case PT_LONG:
    case PT_BOOLEAN:
    case PT_I8:
    case PT_SYSTIME:
    case PT_ERROR:
      return PropKind::kNumber;
    case PT_UNICODE:
      return PropKind::kText;
    case PT_BINARY:
      return PropKind::kBinary;
    default:
      return PropKind::kUnsupported;
  }
}

PropValue NumberProp(ULONG tag, int64_t value) {
  PropValue v;
  v.tag = tag;
  v.number = value;
  return v;
}

PropValue TextProp(ULONG tag, std::u16string text) {
  PropValue v;
  v.tag = tag;
  v.text = std::move(text);
  return v;
}

PropValue BinaryProp(ULONG tag, std::vector<uint8_t> bytes) {
  PropValue v;
  v.tag = tag;
  v.bytes = std::move(bytes);
  return v;
}

// The property id stays and only the type changes, so the caller can still tell which property was
// missing.
PropValue NotFoundProp(ULONG tag) { return NumberProp(PROP_TAG(PT_ERROR, PROP_ID(tag)), MAPI_E_NOT_FOUND); }

// High half 1 and low half 2 give 4294967298, that is 2^32 + 2; FillValue splits the number again
// the same way.
static int64_t FileTimeNumber(const FILETIME& ft) {
  return static_cast<int64_t>(static_cast<uint64_t>(ft.dwHighDateTime) << 32 | ft.dwLowDateTime);
}

bool FromSPropValue(const SPropValue& in, PropValue* out) {
  out->tag = in.ulPropTag;
  switch (PROP_TYPE(in.ulPropTag)) {
    case PT_I2: out->number = in.Value.i; return true;
    case PT_LONG: out->number = in.Value.l; return true;
    case PT_BOOLEAN: out->number = in.Value.b ? 1 : 0; return true;
    case PT_I8: out->number = in.Value.li; return true;
    case PT_SYSTIME: out->number = FileTimeNumber(in.Value.ft); return true;
    case PT_UNICODE: {
      if (!in.Value.lpszW) return false;
      const auto* text = reinterpret_cast<const char16_t*>(in.Value.lpszW);
      out->text.assign(text);
      return true;
    }
    case PT_BINARY:
      if (in.Value.bin.cb && !in.Value.bin.lpb) return false;
      out->bytes.assign(in.Value.bin.lpb, in.Value.bin.lpb + in.Value.bin.cb);
      return true;
    default:
      return false;
  }
}

// Must agree with what FillValue copies, since the block is sized by this: the text "Hi" takes (2
// + 1) * 2 = 6 bytes with its terminator, and a binary of three bytes takes 3.
static size_t ExtraBytes(const PropValue& v) {
  switch (KindOfTag(v.tag)) {
    case PropKind::kText: return (v.text.size() + 1) * sizeof(char16_t);
    case PropKind::kBinary: return v.bytes.size();
    default: return 0;
  }
}

static void FillValue(const PropValue& v, SPropValue* out, uint8_t** extra) {
  out->ulPropTag = v.tag;
  out->dwAlignPad = 0;
  switch (PROP_TYPE(v.tag)) {
    case PT_I2: out->Value.i = static_cast<int16_t>(v.number); break;
    case PT_LONG: out->Value.l = static_cast<LONG>(v.number); break;
    case PT_BOOLEAN: out->Value.b = v.number ? 1 : 0; break;
    case PT_I8: out->Value.li = v.number; break;
    case PT_ERROR: out->Value.err = static_cast<SCODE>(v.number); break;
    case PT_SYSTIME:
      out->Value.ft.dwLowDateTime = static_cast<uint32_t>(static_cast<uint64_t>(v.number));
      out->Value.ft.dwHighDateTime = static_cast<uint32_t>(static_cast<uint64_t>(v.number) >> 32);
      break;
    case PT_UNICODE: {
      const size_t bytes = (v.text.size() + 1) * sizeof(char16_t);
      memcpy(*extra, v.text.c_str(), bytes);
      out->Value.lpszW = reinterpret_cast<WCHAR*>(*extra);
      *extra += bytes;
      break;
    }
    case PT_BINARY:
      out->Value.bin.cb = static_cast<ULONG>(v.bytes.size());
      // For an empty binary this may point at the very end of the block, so cb has to be checked
      // before reading.
      out->Value.bin.lpb = *extra;
      if (!v.bytes.empty()) memcpy(*extra, v.bytes.data(), v.bytes.size());
      *extra += v.bytes.size();
      break;
    default: out->Value.li = 0; break;
  }
}

HRESULT BuildPropArray(const std::vector<PropValue>& values, ULONG* count, LPSPropValue* out) {
  // Texts go first after the array so they stay 2-byte aligned.
  size_t size = values.size() * sizeof(SPropValue);
  for (const PropValue& v : values) size += ExtraBytes(v);
  void* block = nullptr;
  // Pointers in the array lead into this same block, so one MAPIFreeBuffer frees everything. The
  // size is at least 1 so that an empty list also asks for a real block.
  HRESULT hr = MAPIAllocateBuffer(static_cast<ULONG>(size ? size : 1), &block);
  if (FAILED(hr)) return hr;
  auto* props = static_cast<SPropValue*>(block);
  uint8_t* extra = static_cast<uint8_t*>(block) + values.size() * sizeof(SPropValue);
  // With a 3-byte binary before the text "Hi" in the list, filling in list order would put the
  // text at an odd offset. The entries keep their list positions; only the data behind them is
  // placed texts first.
  for (size_t i = 0; i < values.size(); ++i) {
    if (KindOfTag(values[i].tag) == PropKind::kText) FillValue(values[i], &props[i], &extra);
  }
  for (size_t i = 0; i < values.size(); ++i) {
    if (KindOfTag(values[i].tag) != PropKind::kText) FillValue(values[i], &props[i], &extra);
  }
  *count = static_cast<ULONG>(values.size());
  *out = props;
  return S_OK;
}

int CompareProps(const PropValue& a, const PropValue& b) {
  const bool a_missing = PROP_TYPE(a.tag) == PT_ERROR;
  const bool b_missing = PROP_TYPE(b.tag) == PT_ERROR;
  // If only a is missing this gives 0 - 1 = -1, if only b is missing 1, and if both are missing 0.
  if (a_missing || b_missing) return static_cast<int>(b_missing) - static_cast<int>(a_missing);
  switch (KindOfTag(a.tag)) {
    case PropKind::kNumber: return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
    case PropKind::kText: return a.text.compare(b.text) < 0 ? -1 : (a.text == b.text ? 0 : 1);
    case PropKind::kBinary: return a.bytes < b.bytes ? -1 : (a.bytes == b.bytes ? 0 : 1);
    default: return 0;
  }
}

}  // namespace mapi
