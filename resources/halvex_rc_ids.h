/* Resource ids of HalvexRcDll, shared by the resource script and the code.
   Plain #defines only: windres reads this file too. */
#ifndef HALVEX_RC_IDS_H
#define HALVEX_RC_IDS_H

/* Strings */
#define IDS_RECOMMEND_CONFIRM 1
#define IDS_COMM_TITLE_FIRST 7 /* 7 to 11: the titles of Communication's windows */
#define IDS_COMM_TITLE_LAST 11
#define IDS_LABEL_CLIENT_ID 40001
#define IDS_LABEL_VERSION 40002
#define IDS_LABEL_PROTECTION 40003
#define IDS_MAIN_TITLE 40005
#define IDS_EXIT_CONFIRM 40006
#define IDS_EXIT_CAPTION 40007
#define IDS_UPDATE_OUT_OF_DATE 40031
#define IDS_UPDATE_FIRST_RUN 40036
#define IDS_UPDATE_CAPTION 40063
#define IDS_LABEL_STATUS_TITLE 40106
#define IDS_LABEL_LAST_SCAN 40110
#define IDS_STORE_ERROR 40124
#define IDS_STORE_ERROR_CAPTION 40125
#define IDS_SUMMARY_MESSAGES_LABEL 16
#define IDS_SUMMARY_TITLE 40077
#define IDS_SUMMARY_NOTE 40009
#define IDS_FILES_LABEL 40108
#define IDS_DETECTIONS_LABEL 40109
#define IDS_DETECTION_COLUMN 40061
#define IDS_ITEM_COLUMN 40057
#define IDS_DETECTION_CELL 40039 /* FormatMessage: %1 row number, %2 detection name */
#define IDS_ITEM_CELL 40040      /* FormatMessage: %1 item text */
#define IDS_SCAN_FINISHED 40112
#define IDS_SCAN_FINISHED_CAPTION 40113
/* The information views: the about view's version lines (wsprintf: the
   program version) and bodies, upright and turned; the licence text. */
#define IDS_ABOUT_VERSION_PORTRAIT 40021
#define IDS_ABOUT_BODY_PORTRAIT 40023
#define IDS_ABOUT_VERSION_LANDSCAPE 40024
#define IDS_ABOUT_BODY_LANDSCAPE 40025
#define IDS_LICENCE_TEXT 41700
/* The settings dialog: the start-up shortcut's name (it begins with a
   backslash), page titles, labels and check box texts */
#define IDS_SHORTCUT_NAME 15
#define IDS_LABEL_CONNECTION 20
#define IDS_LABEL_LOG_SIZE 40010
#define IDS_LABEL_SCAN_SCHEDULE 40011
#define IDS_LABEL_UPDATE_SCHEDULE 40012
#define IDS_LABEL_REAL_TIME 40013
#define IDS_LABEL_SCAN_FILE_TYPES 40014
#define IDS_LABEL_HANDLING 40015
#define IDS_LABEL_ARCHIVES 40017
#define IDS_CHECK_PROTECTION 40018
#define IDS_CHECK_POWER_ON 40019
#define IDS_LABEL_MONITOR_FILE_TYPES 40020
#define IDS_PAGE_SCAN 40095
#define IDS_PAGE_PROTECTION 40096
#define IDS_PAGE_SCHEDULE 40097
#define IDS_PAGE_LOG 40098
#define IDS_SCAN_PAUSED_TITLE 40160    /* the status box's title while a job is paused */
#define IDS_LAST_SCAN_DETECTIONS_LEFT 40175 /* the last-scan line with the detections left untreated */
/* The recommendation view (its cells use 40039 and 40040 as the detection
   list does: %1 row number and %2 name, %1 number; its warnings have the
   caption 40063) */
#define IDS_TOO_MANY_CONTACTS 5
#define IDS_RECOMMEND_RESULT_CAPTION 13
#define IDS_CONTACT_NAME_COLUMN 40026
#define IDS_CONTACT_NUMBER_COLUMN 40027
#define IDS_NO_CONTACT_CHOSEN 40037

/* Dialogs */
#define IDD_MAIN_SCREEN 102
#define IDD_SCAN_SUMMARY 109
#define IDD_RECOMMEND 105
// The page the about, partners, thanks, licence and log views are made on;
// each view creates its own controls on it.
#define IDD_INFO_PAGE 108
// The settings dialog and its four pages.
#define IDD_SETTINGS 121
#define IDD_SETTINGS_SCAN 122
#define IDD_SETTINGS_PROTECTION 123
#define IDD_SETTINGS_SCHEDULE 124
#define IDD_SETTINGS_LOG 125
#define IDD_CHOOSER 129

/* Menus and menu bars */
#define IDM_MAIN_MENU_BAR 103
#define IDM_SETTINGS_MENU_BAR 107
#define IDM_SUMMARY_MENU_BAR 111
#define IDM_DETECTIONS_MENU_BAR 113
#define IDM_SCANNING_MENU_BAR 115
#define IDM_PAUSED_MENU_BAR 116
#define IDM_INFO_MENU_BAR 117
#define IDM_TRAY 118
#define IDM_CHOOSER_MENU_BAR 130
#define IDM_RECOMMEND_MENU_BAR 140

/* Bitmaps */
#define IDB_UPDATE_DISABLED 126
#define IDB_SCAN_DISABLED 131
#define IDB_STOP 134
#define IDB_SCAN 135
#define IDB_RESUME 136
#define IDB_PAUSE 137
#define IDB_SETTINGS 138
#define IDB_UPDATE 139
#define IDB_BACKGROUND 143
#define IDB_CONTACT_TICKED 144
#define IDB_CONTACT_UNTICKED 145
#define IDB_CONTACT_MASK 146 /* the mask of both contact images */
#define IDB_SUMMARY_MESSAGES 147
#define IDB_SUMMARY_FILES 148
#define IDB_SUMMARY_VIRUSES 149
#define IDB_ROW_UNCHECKED 150 /* 150 to 153: the detection rows' icons */
#define IDB_ROW_CHECKED 151
#define IDB_ROW_DELETED 152
#define IDB_ROW_REPAIRED 153
#define IDB_TREE_IMAGES 154 /* the chooser's five tree images in a row, green transparent */
#define IDB_BANNER_PORTRAIT 155
#define IDB_BANNER_LANDSCAPE 156
#define IDB_BANNER_PORTRAIT_OFF 157 /* the two banners while real-time protection is off */
#define IDB_BANNER_LANDSCAPE_OFF 158

/* Controls of the main screen */
#define IDC_SCAN_BUTTON 1002
#define IDC_SETTINGS_BUTTON 1003
#define IDC_UPDATE_BUTTON 1004
#define IDC_PAUSE_BUTTON 1020
#define IDC_RESUME_BUTTON 1021

/* The text box of the partners, thanks and licence views */
#define IDC_INFO_TEXT 1001
/* Controls of the settings pages */
#define IDC_PROTECTION_CHECK 1005
#define IDC_POWER_ON_CHECK 1006
#define IDC_SCAN_FILE_TYPES 1007
#define IDC_SCAN_HANDLING 1009
#define IDC_ARCHIVES 1010
#define IDC_MONITOR_HANDLING 1011
#define IDC_MONITOR_FILE_TYPES 1012
#define IDC_SCAN_SCHEDULE 1013
#define IDC_UPDATE_SCHEDULE 1015
#define IDC_LOG_SIZE 1016
#define IDC_CONNECTION 1030

/* The detection list, a child of the main window */
#define IDC_DETECTION_LIST 2000
/* The recommendation view's list of contacts, a child of the view */
#define IDC_CONTACT_LIST 2000

/* Commands */
#define IDM_SCAN_FOLDER 128
#define IDM_ABOUT 40009
#define IDM_SCAN 40010
#define IDM_SETTINGS 40011
#define IDM_UPDATE 40012
#define IDM_LOG 40013
#define IDM_SETTINGS_CLOSE 40020
#define IDM_SETTINGS_SAVE 40023
#define IDM_EXIT 40006
#define IDM_CLOSE_SUMMARY 40024
#define IDM_DELETE_CHECKED 40042
#define IDM_CLOSE_DETECTIONS 40045
#define IDM_CLOSE_INFO 40072
#define IDM_TOGGLE_CHECK 40048
#define IDM_CHECK_ALL 40049
#define IDM_REFRESH_SOFT_KEY 40051
#define IDM_SCAN_STOP 40056
#define IDM_PAUSE 40062
#define IDM_RESUME 40066
#define IDM_TRAY_OPEN 40078
#define IDM_TRAY_PROTECTION 40079
#define IDM_TRAY_EXIT 40082
#define IDM_FEEDBACK 40090
#define IDM_HELP 40091
#define IDM_REPAIR_CHECKED 40092
#define IDM_TOGGLE_UNCHECK 40100
#define IDM_CHOOSER_BACK 40134
#define IDM_CHOOSER_CONFIRM 40135
#define IDM_RECOMMEND 40136
#define IDM_RECOMMEND_BACK 40145
#define IDM_SEND_RECOMMENDATIONS 40147
#define IDM_PARTNERS 40138
#define IDM_THANKS 40139
#define IDM_WAP_SITE 40140
#define IDM_LICENCE 40141

#endif
