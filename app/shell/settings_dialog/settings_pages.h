// The four pages of the settings dialog: their templates, titles, labels,
// option lists and the layout of their controls, and the one dialog
// procedure they share.
#pragma once

#include <windows.h>
#include <prsht.h>

#include <vector>

#include "app/shell/settings_dialog/settings_dialog.h"
#include "shared/ui/drawing.h"
#include "shared/ui/drawn_texts.h"

// The page's description for HandsetCreatePropertySheetPage: its template
// and title of HalvexRcDll, the page procedure, the page as lParam.
PROPSHEETPAGEW DescribeSettingsPage(SettingsPage which);

// Where a control of a page goes on a screen of that size (page
// coordinates): the top edge is a fixed fraction of the screen's height,
// portrait and landscape each their own; null rectangle for another id.
RECT SettingsControlPlace(SettingsPage which, UINT control, const ScreenSize& screen);

// The labels the page's last paint drew.
const std::vector<DrawnText>& SettingsPageDrawnTexts(SettingsPage which);

// The selected entry of a combo box of a page, or `otherwise` when none is.
uint32_t SelectedIndex(HWND page, UINT combo, uint32_t otherwise);
bool IsChecked(HWND page, UINT check_box);
