#pragma once
// The main dialog: the graph, the buttons that open and close the serial
// line and send the instrument its commands, the preset and value fields and
// the Log Scale switch. It owns everything the program works with, and is
// the receiver of the instrument's responses (decoded on the port's reader
// thread, handed to this window through two sent messages).
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "acquisition/DaqProtocol.h"
#include "acquisition/DaqReceiver.h"
#include "acquisition/LiveReads.h"
#include "acquisition/XYPointSet.h"
#include "acquisition/Measurement.h"
#include "analysis/EnergyCalibration.h"
#include "app/Resource.h"
#include "app/StatusTexts.h"
#include "graph/GcGraph.h"
#include "graph/GcView.h"
#include "layout/SizePosWndCtrl.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/StatusBar.h"
#include "port/PortIO_Com.h"
#include "spectrum/Spectrum.h"

// Posted by the reader when counting begins or ends, or the line is lost
// (wParam 1), so that the window thread arms or stops its timers.
constexpr UINT WM_DAQ_LIVE = WM_USER + 3;
// The kernel told of serial lines plugged in or pulled out.
constexpr UINT WM_LINES_CHANGED = WM_USER + 4;

class LineMonitor;

class CTessalyDlg : public CDialog, public CDaqReceiver, public GC::CGcViewListener {
 public:
  explicit CTessalyDlg(CWnd* parent = nullptr);
  ~CTessalyDlg() override;

  enum { IDD = IDD_TESSALY_DIALOG };
  // Channels shown beyond the occupied ones, for a block and for a file.
  static constexpr int kRangeMargin = 5;

  _DAQCMD m_cmd;
  std::int32_t m_nRespCode;
  std::int32_t m_block[DAQ_CHANNELS];
  BYTE m_shortBlock[DAQ_SHORT_CHANNELS];
  CPortIO_Com m_port;
  CXYPointSet m_points;
  GC::CGcGraph m_graph;
  std::int32_t m_nRangeMin;
  std::int32_t m_nRangeMax;
  CSizePosWndCtrl m_layout;
  HICON m_hIcon;
  int m_nPreset;
  CString m_strPort;
  int m_bLogScale;
  CString m_strValue;

  // What the decoder reaches of the dialog, on the reader thread.
  std::int32_t* RespCodeArea() override { return &m_nRespCode; }
  std::int32_t* BlockArea() override { return m_block; }
  BYTE* ShortBlockArea() override { return m_shortBlock; }
  CXYPointSet& Points() override { return m_points; }
  std::int32_t& RangeMin() override { return m_nRangeMin; }
  std::int32_t& RangeMax() override { return m_nRangeMax; }
  void SendDaqMessage(UINT message) override;
  void ShowResponseBox(const char* text, UINT type) override;
  void NoteResponse(std::int32_t code, std::int32_t value) override;

  // What the graph tells of the operator's pointer, region and zoom.
  void OnPointer(bool inside, double channel, long counts) override;
  void OnRegion(bool marked, long first, long last) override;
  void OnView(double from, double to, bool zoomed) override;

  // A spectrum file to show once the window is up (from the command line).
  std::string m_strOpenAtStart;
  // The run's times, as the instrument's responses tell them.
  CMeasurement m_measurement;
  // What the graph shows, for saving: the instrument's last block or the
  // spectrum of the file last opened. Window thread only.
  Spectrum m_shown;
  bool m_bShowing = false;
  // Reads while the instrument counts; the status bar under the graph.
  CLiveReads m_live;
  CStatusBar m_wndStatusBar;
  // The port field's list: the serial lines there are now, by the names the
  // field takes (their by-id names where they have one).
  CComboBox m_portList;
  std::vector<std::string> m_linePaths;
  // The operator's energy calibration (remembered), and the one the graph
  // shows now: a file's own while its spectrum is shown.
  EnergyCalibration m_calibration;
  EnergyCalibration m_shownCalibration;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}

  void OnSysCommand(UINT id, LPARAM lParam);
  void OnPaint();
  HCURSOR OnQueryDragIcon();
  void OnClose();
  void OnStart();
  void OnStop();
  void OnClear();
  LRESULT OnDaqData(WPARAM wParam, LPARAM lParam);
  LRESULT OnDaqValue(WPARAM wParam, LPARAM lParam);
  void OnRead();
  void OnOpen();
  void OnSize(UINT type, int cx, int cy);
  void OnClosePort();
  void OnLogScale();
  void OnQuery();
  void OnFileOpen();
  void OnFileSaveAs();
  void OnRecentFile(UINT id);
  void OnAppAbout();
  void OnAppExit();
  LRESULT OnDaqLive(WPARAM wParam, LPARAM lParam);
  void OnTimer(UINT_PTR id);
  void OnViewLiveUpdate();
  void OnViewUpdateInterval();
  void OnViewResetZoom();
  void OnViewClearRegion();
  void OnToolsCalibration();
  LRESULT OnLinesChanged(WPARAM wParam, LPARAM lParam);
  void OnPortPicked();

  DECLARE_MESSAGE_MAP()

 private:
  void SendCommand(std::int32_t code, std::int32_t value);
  // Writes a command; the error when it did not go out (0 when it did).
  DWORD WriteCommand(std::int32_t code, std::int32_t value);
  void EnableCommands(BOOL enable);

  // A line that goes away (adapter pulled, instrument off) is told to the
  // operator once per connection; the port is then closed as the Close
  // button closes it. See TessalyDlgLine.cpp.
  static int PortErrorCallback(CPortIO* port, DWORD error, void* user);
  void LineLostOnReader();
  void LineLostOnWrite();
  bool ClaimLineLoss() { return !m_bLineLossTold.exchange(true); }
  // Closes the port, or opens it with the settings text (which closes it
  // first), answering boxes the reader asks for meanwhile.
  BOOL SwitchPort(const char* settings);
  std::atomic<bool> m_bLineLossTold{false};
  DWORD m_dwOpenError = 0;  // why the last Open failed

  // Spectrum files: open, save and the recent ones. See TessalyDlgFiles.cpp.
  // Shows a file's spectrum as a block is shown, or tells why it cannot.
  BOOL OpenSpectrumFile(const CString& path);
  void ShowSpectrum(const Spectrum& spectrum);
  // The caption names the file shown; an empty name restores the plain one.
  void NameShownFile(const CString& path);
  void RememberFile(const CString& path);
  void RebuildRecentFiles();
  // The instrument's block just plotted, with what is known of its run.
  void KeepShownBlock();
  // The points of a file's spectrum: the graph keeps a reference to what it
  // was handed only for the call, but a set of their own keeps the
  // instrument's points the reader's alone.
  std::unique_ptr<CXYPointSet> m_pFilePoints;
  bool m_bCaptionNamesFile = false;

  // Live update and the status bar. See TessalyDlgLive.cpp.
  void CreateStatusBar();
  void LoadLiveSettings();
  // Arms the timers the live schedule and the running clock need, and only those.
  void ArmTimers();
  void SetLineState(LineState state);
  // The shown spectrum changed: its total, the rate since the last block of the run.
  void NoteShownTotal(bool fromInstrument);
  void UpdateStatus();
  void SetPane(UINT id, const std::string& text);
  LineState m_lineState = LineState::Closed;
  std::int64_t m_shownTotal = 0;
  std::optional<double> m_rate;
  std::optional<std::pair<std::int64_t, CLiveReads::Clock::time_point>> m_lastRunBlock;
  bool m_bStatusTimer = false;

  // The serial lines offered in the port field. See TessalyDlgPorts.cpp.
  void StartLineList();
  void ListLines();
  std::unique_ptr<LineMonitor> m_pLineMonitor;

  // The region, the zoom and the calibration. See TessalyDlgView.cpp.
  void LoadCalibration();
  void ShowCalibration(const EnergyCalibration& calibration);
  // Measures the marked region on what is shown, and tells it.
  void RefreshRegion();
  bool m_bRegion = false;
  long m_nRegionFirst = 0, m_nRegionLast = 0;
};
