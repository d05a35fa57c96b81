// The registration of HalvexPPC's secondary views, in the order
// CloseSecondaryView looks for an open one. A new view adds its line here.
#include "app/messaging/recommend/recommend_view.h"
#include "app/shell/chooser/ScanDirSettingsWindows.h"
#include "app/shell/detection_commands.h"
#include "app/shell/info_views/info_view.h"
#include "app/shell/settings_dialog/settings_dialog.h"
#include "app/shell/summary_view.h"
#include "app/shell/view_registry.h"

const std::vector<SecondaryView*>& SecondaryViews() {
  static const std::vector<SecondaryView*> views = {
      &TheScanDirView(),  // only while it is shown: it hides, it is not destroyed
      &TheSummaryView(),
      &TheInfoView(),
      &TheRecommendView(),
      &TheDetectionListView(),
      &TheSettingsDialog(),
  };
  return views;
}
