#pragma once
// Resource and control ids of the application.
#include "platform/kernel/Types.h"

constexpr UINT IDD_ABOUTBOX = 100;
constexpr UINT IDS_ABOUTBOX = 101;
constexpr UINT IDD_TESSALY_DIALOG = 102;
constexpr UINT IDD_INTERVAL = 103;
constexpr UINT IDD_CALIBRATION = 104;
constexpr UINT IDR_MAINFRAME = 128;
constexpr UINT IDM_ABOUTBOX = 0x0010;

enum : int {
  IDC_GRAPH = 1000,
  IDC_START = 1001,
  IDC_STOP = 1002,
  IDC_READ = 1003,
  IDC_CLEAR = 1004,
  IDC_PRESET = 1005,
  IDC_OPEN = 1006,
  IDC_PORT = 1007,
  IDC_CLOSE = 1008,
  IDC_LOGSCALE = 1009,
  IDC_QUERY = 1010,
  IDC_VALUE = 1011,
  IDC_INTERVAL = 1020,
  IDC_CAL_PAIRS = 1021,
  IDC_CAL_COEFFICIENTS = 1022,
  IDC_CAL_FIT = 1023,
  IDC_CAL_RESULT = 1024,
  IDC_CAL_REMOVE = 1025,
};

// Menu commands, numbered as the framework numbers its own.
constexpr UINT IDR_MAINMENU = 129;
constexpr UINT ID_FILE_OPEN = 0xE101;
constexpr UINT ID_FILE_SAVE_AS = 0xE104;
constexpr UINT ID_FILE_MRU_FILE1 = 0xE110;
constexpr int kRecentFiles = 4;  // ID_FILE_MRU_FILE1 and the three after it
constexpr UINT ID_APP_ABOUT = 0xE140;
constexpr UINT ID_APP_EXIT = 0xE141;
constexpr UINT ID_VIEW_LIVE_UPDATE = 0x8001;
constexpr UINT ID_VIEW_UPDATE_INTERVAL = 0x8002;
constexpr UINT ID_VIEW_RESET_ZOOM = 0x8003;
constexpr UINT ID_VIEW_CLEAR_REGION = 0x8004;
constexpr UINT ID_TOOLS_CALIBRATION = 0x8010;

// The status bar's panes.
constexpr UINT ID_INDICATOR_LINE = 0xE720;
constexpr UINT ID_INDICATOR_TIME = 0xE721;
constexpr UINT ID_INDICATOR_TOTAL = 0xE722;
constexpr UINT ID_INDICATOR_RATE = 0xE723;
constexpr UINT ID_INDICATOR_PRESET = 0xE724;
constexpr UINT ID_INDICATOR_POINTER = 0xE725;
constexpr UINT ID_INDICATOR_REGION = 0xE726;

// File and product version, US English, code page 1252.
constexpr const char* TESSALY_VERSION = "1.0.0.1";
constexpr WORD TESSALY_VERSION_LANGUAGE = 0x0409;
constexpr WORD TESSALY_VERSION_CODEPAGE = 1252;

// Registers the dialog templates, strings and icon (once).
void RegisterTessalyResources();
