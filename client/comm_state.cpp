/*
 * Defines the one shared state object, reads its texts from g_comm.resources and copies strings
 * into fixed-size fields.
 */
#include "client/comm_state.h"

#include "shared/ui/resource_text.h"

CommState g_comm;

const wchar_t* CommString(UINT id) { return ResourceString(g_comm.resources, id); }

void CopyField(wchar_t* field, size_t units, const wchar_t* text) {
  if (!units) return;
  size_t i = 0;
  for (; text && text[i] && i + 1 < units; ++i) field[i] = text[i];
  field[i] = 0;
}
