/*
 * Helpers for MAPI reads that turn a failed call, an empty row set or a missing column into null.
 */
#include "app/messaging/sms_props.h"

namespace sms {

OneProp::OneProp(IMAPIProp* obj, ULONG tag) : tag_(tag) {
  if (!obj) return;
  SizedSPropTagArray<1> tags = {1, {tag}};
  ULONG count = 0;
  // A partly failed GetProps still counts as success, with an error type in the returned tag, so
  // ok() compares tags.
  if (FAILED(obj->GetProps(tags, MAPI_UNICODE, &count, &value_))) value_ = nullptr;
}

void CopyText(WCHAR* to, size_t capacity, const WCHAR* from) {
  size_t i = 0;
  for (; from && i + 1 < capacity && from[i]; ++i) to[i] = from[i];
  to[i] = 0;
}

LPSRowSet NextRow(IMAPITable* table) {
  LPSRowSet rows = nullptr;
  if (FAILED(table->QueryRows(1, 0, &rows))) return nullptr;
  if (rows->cRows == 0) {
    FreeProws(rows);
    return nullptr;
  }
  return rows;
}

const SPropValue* RowValue(const SRow& row, ULONG tag) {
  for (ULONG i = 0; i < row.cValues; ++i) {
    if (row.lpProps[i].ulPropTag == tag) return &row.lpProps[i];
  }
  return nullptr;
}

}  // namespace sms
