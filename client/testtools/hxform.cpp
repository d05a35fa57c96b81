// hxform: types into a form of another program, as a user would.
//
//   hxform TITLE ID TEXT [ID TEXT ...]
//
// Finds the dialog owned by the window titled TITLE that has a control ID
// (the first one named), waiting up to ten seconds, and sets each
// control's text. Exits 0
// when every text was set, 1 when the dialog or a control is missing, 2 for
// a bad command line.
#include <windows.h>

#include <cwchar>

namespace {

struct Search {
  const wchar_t* title;
  int control;
  HWND found;
};

BOOL CALLBACK FindForm(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  wchar_t window_class[16] = L"", title[128] = L"";
  GetClassNameW(window, window_class, 16);
  HWND owner = GetWindow(window, GW_OWNER);
  if (owner) GetWindowTextW(owner, title, 128);
  if (wcscmp(window_class, L"#32770") == 0 && owner && wcscmp(title, search->title) == 0 &&
      GetDlgItem(window, search->control)) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 4 || (argc - 2) % 2 != 0) {
    fwprintf(stderr, L"usage: hxform TITLE ID TEXT [ID TEXT ...]\n");
    return 2;
  }
  Search search = {argv[1], _wtoi(argv[2]), nullptr};
  for (int i = 0; i < 100 && !search.found; ++i) {
    EnumWindows(FindForm, reinterpret_cast<LPARAM>(&search));
    if (!search.found) Sleep(100);
  }
  if (!search.found) return 1;
  for (int i = 2; i + 1 < argc; i += 2) {
    HWND control = GetDlgItem(search.found, _wtoi(argv[i]));
    if (!control || !SendMessageW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[i + 1]))) return 1;
  }
  return 0;
}
