// The library's two exports: make a transaction object, let it go.
#include <new>

#include "COMM/DLL/Wirelet/boundary/wirelet.h"
#include "COMM/DLL/Wirelet/transaction/transaction.h"

extern "C" int GetNewCommunicationClass(wirelet::CWIRELET** object) {
  if (!object) return 0;
  *object = new (std::nothrow) wirelet::CTransaction();
  return 0;
}

extern "C" int DeleteNewCommunicationClass(wirelet::CWIRELET** object) {
  if (!object || !*object) return 0;
  auto* transaction = static_cast<wirelet::CTransaction*>(*object);
  transaction->Release();
  delete transaction;
  *object = nullptr;
  return 0;
}
