// Views of a program: modeless dialogs made from the resource library's
// dialog templates.
#pragma once

#include <windows.h>

// The modeless dialog of template_id of module, owned by owner; null when
// the template is missing or the dialog fails.
HWND CreateViewDialog(HMODULE module, UINT template_id, HWND owner, DLGPROC procedure, LPARAM param);
