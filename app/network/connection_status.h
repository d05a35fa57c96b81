// The connection manager's detailed status as a caller reads it: the size
// first, then the records into a buffer of that size.
#pragma once

#include <memory>

#include "platform/connmgr/connmgr.h"

class DetailedStatus {
 public:
  // False when the first call does not answer "insufficient buffer" with a
  // size, when the buffer cannot be allocated, or when the second call fails.
  bool Read();
  const CONNMGR_CONNECTION_DETAILED_STATUS* first() const {
    return reinterpret_cast<const CONNMGR_CONNECTION_DETAILED_STATUS*>(buffer_.get());
  }

 private:
  std::unique_ptr<unsigned char[]> buffer_;
};
