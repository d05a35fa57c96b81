/*
 * Binds the shared string lookup to the library handle in g_shell.resources.
 */
#include "app/shell/resource_text.h"

#include "app/shell/shell_state.h"

const wchar_t* ResString(UINT id) { return ResourceString(g_shell.resources, id); }
