#include "app/shell/main_screen_art.h"

#include "app/shell/drawing.h"
#include "app/shell/main_screen.h"
#include "app/shell/resource_text.h"
#include "app/shell/shell_state.h"
#include "platform/aygshell/aygshell.h"
#include "resources/halvex_rc_ids.h"
#include "shared/ui/gdi_objects.h"

MainScreenArt g_art;
IdleLabels g_labels;

namespace {

// Adds a resource bitmap, stretched to width x b, to an image list.
void AddStretched(HIMAGELIST list, UINT id, int width, int b) {
  Bitmap source(SHLoadImageResource(g_shell.resources, id));
  Bitmap stretched(StretchBitmap(source.get(), width, b));
  if (stretched) ImageList_Add(list, stretched.get(), nullptr);
}

// A list of the pressed and normal looks, plus the disabled look when given.
HIMAGELIST MakeButtonList(UINT strip, UINT disabled, int b) {
  HIMAGELIST list = ImageList_Create(2 * b, b, ILC_COLOR24, 3, 1);
  if (!list) return nullptr;
  AddStretched(list, strip, 4 * b, b);
  if (disabled) AddStretched(list, disabled, 2 * b, b);
  return list;
}

void DestroyList(HIMAGELIST* list) {
  if (*list) ImageList_Destroy(*list);
  *list = nullptr;
}

void DeleteBitmap(HBITMAP* bitmap) {
  if (*bitmap) DeleteObject(*bitmap);
  *bitmap = nullptr;
}

}  // namespace

void LoadMainScreenArt() {
  FreeMainScreenArt();
  g_art.landscapeBanner = SHLoadImageResource(g_shell.resources, IDB_BANNER_LANDSCAPE);
  g_art.portraitBanner = SHLoadImageResource(g_shell.resources, IDB_BANNER_PORTRAIT);
  g_art.landscapeBannerOff = SHLoadImageResource(g_shell.resources, IDB_BANNER_LANDSCAPE_OFF);
  g_art.portraitBannerOff = SHLoadImageResource(g_shell.resources, IDB_BANNER_PORTRAIT_OFF);
  const int b = static_cast<int>(0.096 * GetScreenSize().Short());
  g_art.b = b;
  g_art.scan = MakeButtonList(IDB_SCAN, IDB_SCAN_DISABLED, b);
  g_art.stop = MakeButtonList(IDB_STOP, 0, b);
  g_art.update = MakeButtonList(IDB_UPDATE, IDB_UPDATE_DISABLED, b);
  g_art.settings = MakeButtonList(IDB_SETTINGS, 0, b);
  g_art.pause = MakeButtonList(IDB_PAUSE, 0, b);
  g_art.resume = MakeButtonList(IDB_RESUME, 0, b);
}

void FreeMainScreenArt() {
  DeleteBitmap(&g_art.portraitBanner);
  DeleteBitmap(&g_art.landscapeBanner);
  DeleteBitmap(&g_art.portraitBannerOff);
  DeleteBitmap(&g_art.landscapeBannerOff);
  DestroyList(&g_art.scan);
  DestroyList(&g_art.stop);
  DestroyList(&g_art.update);
  DestroyList(&g_art.settings);
  DestroyList(&g_art.pause);
  DestroyList(&g_art.resume);
}

void LoadIdleLabels() {
  g_labels.title = ResString(IDS_LABEL_STATUS_TITLE);
  g_labels.clientId = ResString(IDS_LABEL_CLIENT_ID);
  g_labels.version = ResString(IDS_LABEL_VERSION);
  g_labels.protection = ResString(IDS_LABEL_PROTECTION);
  g_labels.lastScan = ResString(IDS_LABEL_LAST_SCAN);
}

void DrawMainScreenButton(const DRAWITEMSTRUCT* item) {
  const bool pressed = (item->itemState & ODS_SELECTED) != 0;
  const bool selection_change = (item->itemAction & ODA_SELECT) != 0;
  const bool idle = !g_shell.scanRunning;
  HIMAGELIST list = nullptr;
  int image = pressed ? 0 : 1;
  switch (item->CtlID) {
    case IDC_SCAN_BUTTON:
      list = idle ? g_art.scan : g_art.stop;
      if (!ScanButtonEnabled()) {
        list = g_art.scan;
        image = 2;
      } else if (!selection_change) {
        image = 1;
      }
      break;
    case IDC_SETTINGS_BUTTON:
      list = g_art.settings;
      break;
    case IDC_PAUSE_BUTTON:
      list = g_art.pause;
      break;
    case IDC_RESUME_BUTTON:
      list = g_art.resume;
      break;
    case IDC_UPDATE_BUTTON:
      list = g_art.update;
      if (!idle) image = 2;
      break;
    default:
      return;
  }
  if (list) ImageList_Draw(list, image, item->hDC, 0, 0, ILD_NORMAL);
}
