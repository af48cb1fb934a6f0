// Identifiers of the GUI's resources and of the controls of its dialog
// templates; read by the resource compiler too, so plain defines only.
#pragma once

#define IDR_MAINFRAME 128
#define IDR_ACCELERATORS 132
#define IDB_LEFT_DECORATION 134
#define IDB_RIGHT_DECORATION 135
#define IDI_HANGUP 263
#define IDI_CALL 264
#define IDC_HAND_CURSOR 267
#define IDR_TRAY_MENU 270
#define IDB_TRAY_PICTURE 272
#define IDS_SETTINGS 102

// Login dialog.
#define IDD_LOGIN 221
#define IDC_LOGIN_GROUP 1111
#define IDC_ACCOUNT_LABEL 1100
#define IDC_ACCOUNT 1060
#define IDC_PASSWORD_LABEL 1099
#define IDC_PASSWORD 209
#define IDC_REMEMBER_ACCOUNT 213
#define IDC_ANTI_BLOCKAGE 214
#define IDC_WEB_LOGIN 1093
#define IDC_WEB_PASSWORD 1094
#define IDC_WEB_LOGIN_LABEL 1109
#define IDC_WEB_PASSWORD_LABEL 1110

// Minimise dialog.
#define IDD_MINIMIZE 271
#define IDC_MINIMIZE_TEXT1 1137
#define IDC_MINIMIZE_TEXT2 1138
#define IDC_MINIMIZE_TEXT3 1139
#define IDC_REMEMBER_CHOICE 1136

// Tray menu commands.
#define ID_TRAY_SHOW 32776
#define ID_TRAY_SETTINGS 32777
#define ID_TRAY_EXIT 32778
