// The object a caller of WIRELET.dll holds: four operations in a fixed slot
// order and nothing else (no data, no virtual destructor: the object is
// destroyed only through DeleteNewCommunicationClass).
#pragma once

#include <cstdint>

#include "COMM/DLL/Wirelet/boundary/transaction_params.h"

namespace wirelet {

class CWIRELET {
 public:
  // Slot 0: starts the worker thread; 2000, or 2011 when it cannot be made.
  virtual int Start() = 0;
  // Slot 1: copies the whole block; before Start.
  virtual void SetParams(TransactionParams params) = 0;
  // Slot 2: the percentage of the running download given the bytes of the
  // current file so far.
  virtual uint32_t GetProgress(uint32_t current_bytes) = 0;
  // Slot 3: ends the transaction as soon as it can; does not wait.
  virtual void Cancel() = 0;

 protected:
  ~CWIRELET() = default;
};

// The exports, undecorated. Both return 0.
using GetNewCommunicationClassFn = int (*)(CWIRELET** object);
using DeleteNewCommunicationClassFn = int (*)(CWIRELET** object);
constexpr char kGetNewCommunicationClass[] = "GetNewCommunicationClass";
constexpr char kDeleteNewCommunicationClass[] = "DeleteNewCommunicationClass";

}  // namespace wirelet
