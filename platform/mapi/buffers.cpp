/*
 * Allocates and frees the buffers that callers of the store receive. A size of zero still asks for
 * one byte, so a null result means that memory ran out.
 */
#include <cstdlib>

#include "platform/mapi/mapi.h"

HRESULT MAPIAllocateBuffer(ULONG size, void** buffer) {
  if (!buffer) return E_INVALIDARG;
#ifdef _WIN32
  *buffer = HeapAlloc(GetProcessHeap(), 0, size ? size : 1);
#else
  *buffer = malloc(size ? size : 1);
#endif
  return *buffer ? S_OK : MAPI_E_NOT_ENOUGH_MEMORY;
}

ULONG MAPIFreeBuffer(void* buffer) {
  if (!buffer) return 0;
#ifdef _WIN32
  HeapFree(GetProcessHeap(), 0, buffer);
#else
  free(buffer);
#endif
  return 0;
}

void FreeProws(LPSRowSet rows) {
  if (!rows) return;
  // Each row's properties are a buffer of their own, freed before the set that points to them.
  for (ULONG i = 0; i < rows->cRows; ++i) MAPIFreeBuffer(rows->aRow[i].lpProps);
  MAPIFreeBuffer(rows);
}
