/*
 * Each Read frees the earlier records first, so pointers from first() end with the next Read, and
 * a failed Read leaves first() null.
 */
#include "app/network/connection_status.h"

#include <new>

bool DetailedStatus::Read() {
  buffer_.reset();
  DWORD size = 0;
  if (ConnMgrQueryDetailedStatus(nullptr, &size) != CONNMGR_E_INSUFFICIENT_BUFFER || size == 0) return false;
  buffer_.reset(new (std::nothrow) unsigned char[size]);
  if (!buffer_) return false;
  auto* records = reinterpret_cast<CONNMGR_CONNECTION_DETAILED_STATUS*>(buffer_.get());
  if (ConnMgrQueryDetailedStatus(records, &size) != S_OK) {
    buffer_.reset();
    return false;
  }
  return true;
}
