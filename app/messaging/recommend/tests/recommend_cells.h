// The recommendation view's list cells as the tests read them.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "app/messaging/recommend/recommend_view.h"
#include "testsupport/screen_capture.h"

// The text of a cell of the open view's list.
inline std::wstring CellText(int row, int column) {
  return testsupport::ListCellText(TheRecommendView().list(), row, column);
}
