#include "app/TessalyDlg.h"

#include <algorithm>
#include <climits>

#include "acquisition/Decoder.h"
#include "app/AboutDlg.h"
#include "graph/GcAxes.h"
#include "graph/GcAxis.h"
#include "graph/GcPlot.h"
#include "graph/GcPlots.h"
#include "lines/LineMonitor.h"
#include "lines/OpenFailure.h"
#include "platform/afx/StringResources.h"
#include "platform/kernel/LastError.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"

namespace {
constexpr int kRangeMargin = CTessalyDlg::kRangeMargin;
// Refreshes without a Read in between widen the range again; it stops at
// what a full block can show, so the peaks never shrink to nothing.
constexpr std::int32_t kWidestMin = -kRangeMargin;
constexpr std::int32_t kWidestMax = DAQ_CHANNELS - 1 + kRangeMargin;
}

CTessalyDlg::CTessalyDlg(CWnd* parent)
    : CDialog(IDD_TESSALY_DIALOG, parent),
      m_graph(2),
      m_nRangeMin(DAQ_RANGE_EMPTY_MIN),
      m_nRangeMax(DAQ_RANGE_EMPTY_MAX),
      m_hIcon(AfxGetApp() ? AfxGetApp()->LoadIcon(IDR_MAINFRAME) : LoadIconResource(IDR_MAINFRAME)),
      m_nPreset(0),
      m_strPort("com15"),
      m_bLogScale(0) {}

CTessalyDlg::~CTessalyDlg() = default;

BEGIN_MESSAGE_MAP(CTessalyDlg, CDialog)
  ON_WM_SYSCOMMAND()
  ON_WM_PAINT()
  ON_WM_QUERYDRAGICON()
  ON_WM_CLOSE()
  ON_BN_CLICKED(IDC_START, &CTessalyDlg::OnStart)
  ON_BN_CLICKED(IDC_STOP, &CTessalyDlg::OnStop)
  ON_BN_CLICKED(IDC_CLEAR, &CTessalyDlg::OnClear)
  ON_MESSAGE(WM_DAQ_DATA, &CTessalyDlg::OnDaqData)
  ON_MESSAGE(WM_DAQ_VALUE, &CTessalyDlg::OnDaqValue)
  ON_BN_CLICKED(IDC_READ, &CTessalyDlg::OnRead)
  ON_BN_CLICKED(IDC_OPEN, &CTessalyDlg::OnOpen)
  ON_WM_SIZE()
  ON_BN_CLICKED(IDC_CLOSE, &CTessalyDlg::OnClosePort)
  ON_BN_CLICKED(IDC_LOGSCALE, &CTessalyDlg::OnLogScale)
  ON_BN_CLICKED(IDC_QUERY, &CTessalyDlg::OnQuery)
  ON_COMMAND(ID_FILE_OPEN, &CTessalyDlg::OnFileOpen)
  ON_COMMAND(ID_FILE_SAVE_AS, &CTessalyDlg::OnFileSaveAs)
  AFX_ENTRY(WM_COMMAND, BN_CLICKED, ID_FILE_MRU_FILE1 + 0, self->OnRecentFile(ID_FILE_MRU_FILE1 + 0); return 0;)
  AFX_ENTRY(WM_COMMAND, BN_CLICKED, ID_FILE_MRU_FILE1 + 1, self->OnRecentFile(ID_FILE_MRU_FILE1 + 1); return 0;)
  AFX_ENTRY(WM_COMMAND, BN_CLICKED, ID_FILE_MRU_FILE1 + 2, self->OnRecentFile(ID_FILE_MRU_FILE1 + 2); return 0;)
  AFX_ENTRY(WM_COMMAND, BN_CLICKED, ID_FILE_MRU_FILE1 + 3, self->OnRecentFile(ID_FILE_MRU_FILE1 + 3); return 0;)
  ON_COMMAND(ID_APP_ABOUT, &CTessalyDlg::OnAppAbout)
  ON_COMMAND(ID_APP_EXIT, &CTessalyDlg::OnAppExit)
  ON_MESSAGE(WM_DAQ_LIVE, &CTessalyDlg::OnDaqLive)
  ON_WM_TIMER()
  ON_COMMAND(ID_VIEW_LIVE_UPDATE, &CTessalyDlg::OnViewLiveUpdate)
  ON_COMMAND(ID_VIEW_UPDATE_INTERVAL, &CTessalyDlg::OnViewUpdateInterval)
  ON_COMMAND(ID_VIEW_RESET_ZOOM, &CTessalyDlg::OnViewResetZoom)
  ON_COMMAND(ID_VIEW_CLEAR_REGION, &CTessalyDlg::OnViewClearRegion)
  ON_COMMAND(ID_TOOLS_CALIBRATION, &CTessalyDlg::OnToolsCalibration)
  ON_MESSAGE(WM_LINES_CHANGED, &CTessalyDlg::OnLinesChanged)
  ON_CBN_SELCHANGE(IDC_PORT, &CTessalyDlg::OnPortPicked)
END_MESSAGE_MAP()

void CTessalyDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_GRAPH, m_graph);
  DDX_Text(dx, IDC_PRESET, m_nPreset);
  DDV_MinMaxInt(dx, m_nPreset, 0, INT_MAX);  // counts to collect; 0 for no limit
  DDX_Control(dx, IDC_PORT, m_portList);
  DDX_Text(dx, IDC_PORT, m_strPort);
  DDX_Check(dx, IDC_LOGSCALE, m_bLogScale);
  DDX_Text(dx, IDC_VALUE, m_strValue);
}

BOOL CTessalyDlg::OnInitDialog() {
  // The settings text used last, when there is one.
  if (CWinApp* app = AfxGetApp()) m_strPort = app->GetProfileString("Settings", "Port", m_strPort);
  CDialog::OnInitDialog();
  // A graph control that failed to attach has been reported and stopped the
  // first exchange at its binding. It is bound, though (the next graph
  // operation tries the attach again), so a second exchange gets past it and
  // fills the fields.
  if (!m_graph.IsAttached()) UpdateData(FALSE);
  if (CMenu* menu = GetSystemMenu(FALSE)) {
    const char* about = AfxFindStringResource(IDS_ABOUTBOX);
    if (about && *about) {
      menu->AppendMenu(MF_SEPARATOR);
      menu->AppendMenu(MF_STRING, IDM_ABOUTBOX, about);
    }
  }
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);
  m_layout.m_pParent = this;
  m_layout.AddControl(IDC_GRAPH, 0, 0, 1, 1);
  EnableCommands(FALSE);
  RebuildRecentFiles();
  CreateStatusBar();
  StartLineList();
  LoadLiveSettings();
  if (m_graph.IsAttached()) m_graph.GetView().Advise(this);
  LoadCalibration();
  if (!m_strOpenAtStart.empty()) OpenSpectrumFile(m_strOpenAtStart.c_str());
  return TRUE;
}

void CTessalyDlg::OnSysCommand(UINT id, LPARAM lParam) {
  if ((id & 0xFFF0) == IDM_ABOUTBOX) {
    CAboutDlg about;
    about.DoModal();
  } else {
    CDialog::OnSysCommand(id, lParam);
  }
}

void CTessalyDlg::OnPaint() {
  if (!IsIconic()) {
    CDialog::OnPaint();
    return;
  }
  CPaintDC dc(this);
  SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
  const int cxIcon = GetSystemMetrics(SM_CXICON);
  const int cyIcon = GetSystemMetrics(SM_CYICON);
  RECT rect;
  GetClientRect(&rect);
  const int x = (rect.right - rect.left - cxIcon + 1) / 2;
  const int y = (rect.bottom - rect.top - cyIcon + 1) / 2;
  dc.DrawIcon(x, y, m_hIcon);
}

HCURSOR CTessalyDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }

void CTessalyDlg::OnClose() {
  SwitchPort(nullptr);  // answers a box the reader waits in, so the close can join it
  m_live.LineEnded();
  ArmTimers();  // which stops them, as nothing counts now
  if (m_graph.IsAttached()) m_graph.GetView().Advise(nullptr);
  CDialog::OnCancel();
}

void CTessalyDlg::OnOpen() {
  if (!UpdateData(TRUE)) return;  // a field that fails its check opens nothing
  if (SwitchPort(m_strPort)) {
    m_bLineLossTold = false;  // a new connection, whose loss is told again
    m_measurement.Forget();   // and whose run is not known yet
    // The open flushed the line's queues: the rest of an answer begun on the
    // last connection can never come, so the next byte starts a header.
    ResetDecoder(this);
    SetDecoderLineSpeed(PortBaud(m_port));
    m_live.LineEnded();  // nothing is known to count on a new connection
    m_live.SetLineSpeed(PortBaud(m_port));
    m_port.SetRxHandler(&ReceiveCallback, static_cast<CDaqReceiver*>(this), &PortErrorCallback, this);
    EnableCommands(TRUE);
    SetLineState(LineState::Open);
    AfxGetApp()->WriteProfileString("Settings", "Port", m_strPort);
  } else {
    m_live.LineEnded();
    SetLineState(LineState::Closed);
    // The first line as ever; the second says why, and what to do.
    const std::string port(static_cast<const char*>(m_strPort));
    const std::string why = WhyLineCannotOpen(port, m_dwOpenError, GatherLineFacts(LineDevicePath(port)));
    AfxMessageBox(why.empty() ? CString("Open com error") : CString(("Open com error\n" + why).c_str()),
                  MB_OK | MB_ICONHAND);
    EnableCommands(FALSE);
  }
  ArmTimers();
}

void CTessalyDlg::OnClosePort() {
  SwitchPort(nullptr);
  m_live.LineEnded();
  EnableCommands(FALSE);
  SetLineState(LineState::Closed);
  ArmTimers();
}

void CTessalyDlg::OnSize(UINT type, int cx, int cy) {
  CDialog::OnSize(type, cx, cy);
  for (int i = 0; i < m_layout.m_arrData.GetSize(); ++i) m_layout.RepositionControl(i, cx, cy);
}

void CTessalyDlg::OnStart() {
  if (!UpdateData(TRUE)) return;  // a preset that fails its check sends nothing
  m_measurement.StartSent(m_nPreset);
  SendCommand(DAQ_CMD_START, m_nPreset);
}

void CTessalyDlg::OnStop() { SendCommand(DAQ_CMD_STOP, 0); }

// The range and the block are the reader's while it receives an answer:
// the decoder carries the preparations out when it is done with it.
void CTessalyDlg::OnRead() {
  PrepareRead(this);
  const DWORD error = WriteCommand(DAQ_CMD_READ, 0);
  if (error == 0) {
    m_live.ReadSent(CLiveReads::Clock::now());  // the live reads wait for its answer too
    ArmTimers();
  } else if (error == ERROR_DEVICE_NOT_CONNECTED) {
    LineLostOnWrite();
  }
}

void CTessalyDlg::OnClear() {
  PrepareClear(this);
  SendCommand(DAQ_CMD_CLEAR, 0);
}

void CTessalyDlg::OnQuery() { SendCommand(DAQ_CMD_QUERY, 0); }

LRESULT CTessalyDlg::OnDaqData(WPARAM, LPARAM) {
  m_nRangeMax = std::min(m_nRangeMax + kRangeMargin, kWidestMax);
  m_nRangeMin = std::max(m_nRangeMin - kRangeMargin, kWidestMin);
  KeepShownBlock();
  m_live.AnswerArrived();
  if (m_graph.GetPlots().Count() >= 1) {
    m_graph.GetPlots().Item(1).PlotPoints(m_points.GetMatrix());
    m_graph.GetAxes().Item(1).SetRange(static_cast<double>(m_nRangeMin), static_cast<double>(m_nRangeMax));
  }
  // The instrument's spectrum takes the operator's calibration again after a file's own.
  if (m_shownCalibration.Coefficients() != m_calibration.Coefficients())
    ShowCalibration(m_calibration);
  else
    m_shown.calibration = m_calibration.Coefficients();
  NoteShownTotal(true);
  RefreshRegion();
  UpdateStatus();
  ArmTimers();
  return 0;
}

// The reader waits in the send meanwhile, so the block's first word holds
// the value and the value text is written on this thread only.
LRESULT CTessalyDlg::OnDaqValue(WPARAM, LPARAM) {
  m_strValue.Format("%d", static_cast<int>(m_block[0]));
  UpdateData(FALSE);
  return 0;
}

// Reads its own check box only: the other fields' checks have no say here.
void CTessalyDlg::OnLogScale() {
  m_bLogScale = IsDlgButtonChecked(IDC_LOGSCALE);
  m_graph.GetAxes().Item(2).SetLogScale(m_bLogScale != 0);
}

void CTessalyDlg::SendDaqMessage(UINT message) { SendMessage(message, 0, 0); }

void CTessalyDlg::ShowResponseBox(const char* text, UINT type) { AfxMessageBox(text, type); }

void CTessalyDlg::SendCommand(std::int32_t code, std::int32_t value) {
  // A command lost on a closed port is not reported; one lost because the
  // line has gone is.
  if (WriteCommand(code, value) == ERROR_DEVICE_NOT_CONNECTED) LineLostOnWrite();
}

DWORD CTessalyDlg::WriteCommand(std::int32_t code, std::int32_t value) {
  m_cmd.code = code;
  m_cmd.value = value;
  if (m_port.Write(&m_cmd, sizeof m_cmd)) return 0;
  const DWORD error = GetLastError();
  return error ? error : ERROR_INVALID_HANDLE;
}

// Window functions on handles may be called from any thread (the reader
// disables the commands when the line goes); the window's own thread does
// the work.
void CTessalyDlg::EnableCommands(BOOL enable) {
  for (int id : {IDC_START, IDC_STOP, IDC_READ, IDC_CLEAR}) ::EnableWindow(::GetDlgItem(m_hWnd, id), enable);
}
