// The application's resources: the two dialog templates, the string table
// and the icon. The graph's stored state is the configuration it starts
// with: one plot and the two axes the refresh relies on.
#include "app/Resource.h"

#include "platform/afx/StringResources.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Menu.h"

namespace {

// Names the control class that the IDC_GRAPH item is created from; it sits where other items carry
// their caption.
constexpr const char* kGraphClsid = "{1172D86F-D82A-4254-A3B4-C2586196DC2D}";

// Newline-separated settings handed to the graph item as its stored state. CTessalyDlg reaches the
// plot and the axes by index (Plots().Item(1), Axes().Item(1) and Item(2)), so removing the plot
// or an axis leaves those calls without a target.
constexpr const char* kGraphState =
    "caption Graph1 hidden\n"
    "font Tahoma 8.25 400 0\n"
    "plot Plot-1\n"
    "axis XAxis horizontal linear \"\"\n"
    "axis YAxis-1 vertical linear \"\"\n"
    "template plot [Template]\n"
    "template annotation [Template]\n";

// Shared by the single-line edit fields; the preset field adds ES_NUMBER so that it accepts digits
// only.
constexpr DWORD kEditStyle = WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;

// Items with id -1 are never addressed by code; the icon item shows the IDR_MAINFRAME icon
// registered below.
const DialogTemplate kAboutTemplate = {
    "About Tessaly", 170, 62, "MS Shell Dlg", 8, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SHELLFONT, 0,
    {
        {-1, DialogItemKind::Icon, nullptr, 14, 14, 21, 20, 0, nullptr, IDR_MAINFRAME},
        {-1, DialogItemKind::Text, "Tessaly, Version 1.0", 42, 14, 114, 8, SS_NOPREFIX},
        {IDOK, DialogItemKind::DefPushButton, "OK", 113, 41, 50, 14, WS_TABSTOP},
    }};

// WS_VISIBLE shows this dialog as soon as it is created. The graph item carries the class id and
// the stored state above, and the template's last field attaches the IDR_MAINMENU menu registered
// below.
const DialogTemplate kMainTemplate = {
    "Tessaly", 657, 199, "MS Shell Dlg", 8,
    WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | DS_SHELLFONT,
    WS_EX_APPWINDOW,
    {
        {IDC_GRAPH, DialogItemKind::Control, kGraphClsid, 136, 7, 514, 185, WS_TABSTOP, kGraphState},
        {IDC_START, DialogItemKind::PushButton, "Start", 7, 87, 54, 17, WS_TABSTOP},
        {IDC_STOP, DialogItemKind::PushButton, "Stop", 7, 113, 54, 17, WS_TABSTOP},
        {IDC_READ, DialogItemKind::PushButton, "Read", 7, 133, 54, 17, WS_TABSTOP},
        {IDC_CLEAR, DialogItemKind::PushButton, "Clear", 7, 154, 54, 17, WS_TABSTOP},
        {IDC_PRESET, DialogItemKind::Edit, nullptr, 71, 90, 53, 12, kEditStyle | ES_NUMBER, nullptr, 0, "Preset"},
        {IDC_OPEN, DialogItemKind::PushButton, "Open", 7, 32, 54, 17, WS_TABSTOP},
        {IDC_PORT, DialogItemKind::ComboBox, nullptr, 67, 35, 61, 13, WS_TABSTOP, nullptr, 0, "Port settings"},
        {IDC_CLOSE, DialogItemKind::PushButton, "Close", 7, 54, 54, 17, WS_TABSTOP},
        {IDC_LOGSCALE, DialogItemKind::AutoCheckBox, "Log Scale", 78, 136, 50, 13, WS_TABSTOP},
        {IDC_QUERY, DialogItemKind::PushButton, "XXX", 7, 179, 57, 13, WS_TABSTOP},
        {IDC_VALUE, DialogItemKind::Edit, nullptr, 76, 179, 52, 13, kEditStyle, nullptr, 0, "Value"},
    },
    IDR_MAINMENU};

// The "0.2 to 60" in the prompt is only text. The limits that count are checked in
// CIntervalDlg::DoDataExchange against CLiveReads, so the two must be kept in step by hand.
const DialogTemplate kIntervalTemplate = {
    "Update Interval", 186, 58, "MS Shell Dlg", 8, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SHELLFONT, 0,
    {
        {-1, DialogItemKind::Text, "Read the spectrum while counting every (seconds, 0.2 to 60):", 7, 9, 172, 10, 0},
        {IDC_INTERVAL, DialogItemKind::Edit, nullptr, 7, 22, 50, 13, kEditStyle, nullptr, 0, "Update interval in seconds"},
        {IDOK, DialogItemKind::DefPushButton, "OK", 75, 39, 50, 14, WS_TABSTOP},
        {IDCANCEL, DialogItemKind::PushButton, "Cancel", 129, 39, 50, 14, WS_TABSTOP},
    }};

// ES_WANTRETURN lets Enter start a new line in these boxes instead of pressing the default OK
// button.
constexpr DWORD kMultiLineStyle = WS_TABSTOP | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL;

// The result box uses the multi-line style plus ES_READONLY, so the fit and residuals can be
// scrolled and copied but not edited.
const DialogTemplate kCalibrationTemplate = {
    "Energy Calibration", 330, 214, "MS Shell Dlg", 8, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SHELLFONT, 0,
    {
        {-1, DialogItemKind::Text, "Pairs, one per line: channel and energy in keV", 7, 7, 150, 10, 0},
        {IDC_CAL_PAIRS, DialogItemKind::Edit, nullptr, 7, 19, 120, 110, kMultiLineStyle, nullptr, 0, "Calibration pairs"},
        {-1, DialogItemKind::Text, "Or the coefficients c0 c1 [c2] of E = c0 + c1 ch + c2 ch\u00B2:", 7, 136, 250, 10, 0},
        {IDC_CAL_COEFFICIENTS, DialogItemKind::Edit, nullptr, 7, 148, 200, 13, kEditStyle, nullptr, 0, "Calibration coefficients"},
        {IDC_CAL_FIT, DialogItemKind::PushButton, "&Fit", 135, 19, 50, 14, WS_TABSTOP},
        {IDC_CAL_RESULT, DialogItemKind::Edit, nullptr, 135, 38, 188, 91, kMultiLineStyle | ES_READONLY, nullptr, 0,
         "Fit and residuals"},
        {IDC_CAL_REMOVE, DialogItemKind::PushButton, "&Remove", 7, 193, 60, 14, WS_TABSTOP},
        {IDOK, DialogItemKind::DefPushButton, "OK", 219, 193, 50, 14, WS_TABSTOP},
        {IDCANCEL, DialogItemKind::PushButton, "Cancel", 273, 193, 50, 14, WS_TABSTOP},
    }};

// The recent files stand between the two separators of the File menu; the
// grayed entry holds their place while there are none.
const MenuTemplate kMainMenu = {
    {0, "&File",
     {
         {ID_FILE_OPEN, "&Open Spectrum...\tCtrl+O", {}},
         {ID_FILE_SAVE_AS, "Save Spectrum &As...\tCtrl+S", {}},
         {0, nullptr, {}},
         {ID_FILE_MRU_FILE1, "Recent File", {}},
         {0, nullptr, {}},
         {ID_APP_EXIT, "E&xit\tCtrl+Q", {}},
     }},
    {0, "&View",
     {
         {ID_VIEW_LIVE_UPDATE, "&Live Update", {}},
         {ID_VIEW_UPDATE_INTERVAL, "Update &Interval...", {}},
         {0, nullptr, {}},
         {ID_VIEW_RESET_ZOOM, "&Reset Zoom", {}},
         {ID_VIEW_CLEAR_REGION, "&Clear Region", {}},
     }},
    {0, "&Tools", {{ID_TOOLS_CALIBRATION, "&Energy Calibration...", {}}}},
    {0, "&Help", {{ID_APP_ABOUT, "&About Tessaly...", {}}}},
};

}  // namespace

// The registrations run inside a function-local static's initializer, so the lambda runs on the
// first call only. C++ also makes concurrent first calls wait for that single run.
void RegisterTessalyResources() {
  static const bool once = [] {
    // Each template is registered under the IDD_ id its dialog class passes to CDialog, e.g.
    // IDD_INTERVAL for CIntervalDlg.
    RegisterDialogTemplate(IDD_ABOUTBOX, &kAboutTemplate);
    RegisterDialogTemplate(IDD_TESSALY_DIALOG, &kMainTemplate);
    RegisterDialogTemplate(IDD_INTERVAL, &kIntervalTemplate);
    RegisterDialogTemplate(IDD_CALIBRATION, &kCalibrationTemplate);
    RegisterMenuResource(IDR_MAINMENU, &kMainMenu);
    // CTessalyDlg::OnInitDialog adds the About entry to the system menu only when this string is
    // found and is not empty.
    AfxRegisterStringResource(IDS_ABOUTBOX, "&About Tessaly...");
    // Several image paths in one string, separated by semicolons, all under IDR_MAINFRAME.
    // CTessalyDlg loads this icon for its window, and the About template shows it.
    RegisterIconResource(IDR_MAINFRAME, ":/tessaly/tessaly-16.png;:/tessaly/tessaly-32.png;:/tessaly/tessaly-48.png;"
                                        ":/tessaly/tessaly-256.png");
    return true;
  }();
  (void)once;
}
