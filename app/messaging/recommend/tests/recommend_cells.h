// The recommendation view's list cells as the tests read them.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "app/messaging/recommend/recommend_view.h"

// The text of a cell of the open view's list (at most 63 units).
inline std::wstring CellText(int row, int column) {
  wchar_t text[64] = L"";
  LVITEMW item = {};
  item.iSubItem = column;
  item.pszText = text;
  item.cchTextMax = 64;
  SendMessageW(TheRecommendView().list(), LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
  return text;
}
