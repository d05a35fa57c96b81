/*
 * Finds, loads and locks the dialog template step by step, each step depending on the one before,
 * then creates the modeless dialog from that memory.
 */
#include "shared/ui/view_dialog.h"

HWND CreateViewDialog(HMODULE module, UINT template_id, HWND owner, DLGPROC procedure, LPARAM param) {
  HRSRC found = module ? FindResourceW(module, MAKEINTRESOURCEW(template_id), MAKEINTRESOURCEW(5)) : nullptr;  // RT_DIALOG
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  const void* dialog_template = loaded ? LockResource(loaded) : nullptr;
  if (!dialog_template) return nullptr;
  return CreateDialogIndirectParamW(module, static_cast<LPCDLGTEMPLATEW>(dialog_template), owner, procedure, param);
}
