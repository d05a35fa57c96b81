/* Resource ids of VirAdERUVov, the resource library of Communication. The
   ids are fixed (Communication and HalvexPPC look them up); the texts and
   layouts are this library's. */
#pragma once

/* View templates and their soft-key bars. */
#define IDD_UPDATE_VIEW 105
#define IDD_FEEDBACK_VIEW 104
#define IDM_UPDATE_MENU_BAR 102
#define IDM_FEEDBACK_MENU_BAR 106

/* Window titles (also the captions of each view's message boxes); they equal
   strings 7 and 8 of HalvexRcDll, which HalvexPPC looks for. */
#define IDS_UPDATE_TITLE 24
#define IDS_FEEDBACK_TITLE 40012
/* The title of HalvexPPC's main window, to find it. */
#define IDS_HALVEX_TITLE 61
#define IDS_NO_MENU_BAR 62

/* The update view. */
#define IDS_LABEL_DEFINITIONS 30
#define IDS_LABEL_PROGRAM 26
#define IDS_LABEL_LAST_UPDATE 31
#define IDS_NEVER_UPDATED 32
#define IDS_LEAVE_UPDATE 40007

/* The feedback view. */
#define IDS_SENDING 29
#define IDS_FEEDBACK_HEADING 33
#define IDS_LABEL_NAME 40
#define IDS_LABEL_TELEPHONE 41
#define IDS_LABEL_MAIL 42
#define IDS_LABEL_MESSAGE 43
#define IDS_LEAVE_FEEDBACK 40038
#define IDS_MESSAGE_EMPTY 40039
#define IDS_NO_CONTACT 40040
#define IDS_MAIL_INVALID 50

/* Pictures: the tiled background, and the buttons. A button strip holds the
   pressed and the normal look side by side; a busy picture the look of a
   disabled start or send button. */
#define IDB_VIEW_BACKGROUND 108
#define IDB_START 144
#define IDB_START_BUSY 137
#define IDB_UPDATE_BACK 146
#define IDB_SEND 148
#define IDB_SEND_BUSY 136
#define IDB_CLEAR 145
#define IDB_FEEDBACK_BACK 147

/* Controls. */
#define IDC_PROGRESS 1019
#define IDC_START 1068
#define IDC_UPDATE_BACK 1067
#define IDC_NAME 1002
#define IDC_TELEPHONE 1036
#define IDC_MAIL 1038
#define IDC_MESSAGE 1040
#define IDC_SEND 1069
#define IDC_CLEAR 1070
#define IDC_FEEDBACK_BACK 1071

/* Menu commands. */
#define IDM_START 40007
#define IDM_UPDATE_BACK 40008
#define IDM_SEND 40012
#define IDM_FEEDBACK_BACK 40013
#define IDM_CLEAR 40019
