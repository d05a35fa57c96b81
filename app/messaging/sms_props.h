// Small helpers over MAPI property reads, shared by CSMS's operations.
#pragma once

#include <vector>

#include "platform/mapi/mapi.h"

namespace sms {

// One property read; freed when it goes. ok() when it came with its tag.
class OneProp {
 public:
  OneProp(IMAPIProp* obj, ULONG tag);
  ~OneProp() { MAPIFreeBuffer(value_); }
  OneProp(const OneProp&) = delete;
  OneProp& operator=(const OneProp&) = delete;
  bool ok() const { return value_ && value_->ulPropTag == tag_; }
  const SPropValue& value() const { return *value_; }
  ULONG cb() const { return value_->Value.bin.cb; }
  LPENTRYID entry_id() const { return reinterpret_cast<LPENTRYID>(value_->Value.bin.lpb); }

 private:
  ULONG tag_;
  LPSPropValue value_ = nullptr;
};

// Copies at most capacity - 1 units and terminates.
void CopyText(WCHAR* to, size_t capacity, const WCHAR* from);

// Opens an entry through a container or store; null on failure.
template <class Via>
IUnknown* OpenEntry(Via* via, ULONG cb, LPENTRYID id, ULONG flags) {
  ULONG type = 0;
  IUnknown* obj = nullptr;
  return via && SUCCEEDED(via->OpenEntry(cb, id, nullptr, flags, &type, &obj)) ? obj : nullptr;
}

// The next row of a table, or null at its end; free with FreeProws.
LPSRowSet NextRow(IMAPITable* table);

// A value of a row, or null when the row lacks it.
const SPropValue* RowValue(const SRow& row, ULONG tag);

}  // namespace sms
