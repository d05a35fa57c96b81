/*
 * Finds HalvexPPC's main window, sends it results and takes the job down. FinishJob clears the
 * view and main window handles before ending them, so code reached during the teardown finds null.
 */
#include "client/halvex_link.h"

#include "client/comm_state.h"
#include "client/resources/viraderuvov_ids.h"
#include "client/view_art.h"

namespace {

constexpr wchar_t kHalvexClass[] = L"HalvexPPC";
constexpr wchar_t kHalvexTitle[] = L"Halvex Anti-Virus";

}  // namespace

HWND FindHalvexWindow() {
  const wchar_t* title = g_comm.resources ? CommString(IDS_HALVEX_TITLE) : kHalvexTitle;
  // A missing string comes back empty, and then the built-in title is used.
  return FindWindowW(kHalvexClass, title[0] ? title : kHalvexTitle);
}

void SendResult(UINT message, WPARAM wparam, LPARAM lparam) {
  if (HWND halvex = FindHalvexWindow()) SendMessageW(halvex, message, wparam, lparam);
}

void ShowHalvex() {
  if (HWND halvex = FindHalvexWindow()) {
    ShowWindow(halvex, SW_SHOW);
    SetForegroundWindow(halvex);
  }
}

void FinishJob() {
  FreeViewArt();
  if (g_comm.view) {
    HWND view = g_comm.view;
    g_comm.view = nullptr;
    EndDialog(view, 0);
  }
  if (g_comm.menuBar) {
    DestroyWindow(g_comm.menuBar);
    g_comm.menuBar = nullptr;
  }
  if (g_comm.mainWindow) {
    HWND main = g_comm.mainWindow;
    g_comm.mainWindow = nullptr;
    DestroyWindow(main);
  }
  // Comes before FreeLibrary, because the title to search for is in that library.
  ShowHalvex();
  if (g_comm.resources) {
    FreeLibrary(g_comm.resources);
    g_comm.resources = nullptr;
  }
  PostQuitMessage(0);
}
