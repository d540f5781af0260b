// The main dialog while the instrument counts: it reads the spectrum on its
// own at the operator's interval, so that the graph grows as the counts do,
// and the status bar under the graph tells the line's state, the run's real
// time, the total, the count rate and the preset's progress. The timers run
// only while something counts: at rest the window is never woken.
#include <chrono>

#include "acquisition/Decoder.h"
#include "app/IntervalDlg.h"
#include "app/TessalyDlg.h"
#include "platform/kernel/LastError.h"
#include "platform/ui/Menu.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"

namespace {

constexpr UINT_PTR kLiveTimer = 1;
constexpr UINT_PTR kClockTimer = 2;  // the real time pane, when no live read ticks as often
constexpr const char* kViewSection = "View";

using Clock = CLiveReads::Clock;

const UINT kIndicators[] = {ID_INDICATOR_LINE,   ID_INDICATOR_TIME,    ID_INDICATOR_TOTAL, ID_INDICATOR_RATE,
                            ID_INDICATOR_PRESET, ID_INDICATOR_POINTER, ID_INDICATOR_REGION};
struct PaneLook {
  const char* name;
  int width;  // pixels; 0 stretches
};
const PaneLook kPanes[] = {{"Line state", 80},  {"Real time", 100}, {"Total counts", 120}, {"Count rate", 100},
                           {"Preset", 90},      {"Pointer", 200},   {"Region", 0}};

}  // namespace

// On the reader thread, before the response is acted on.
void CTessalyDlg::NoteResponse(std::int32_t code, std::int32_t value) {
  m_measurement.Response(code, value);
  if (m_live.Response(code, value, Clock::now())) PostMessage(WM_DAQ_LIVE, 0, 0);
}

void CTessalyDlg::CreateStatusBar() {
  if (!m_wndStatusBar.Create(this)) return;
  m_wndStatusBar.SetIndicators(kIndicators, static_cast<int>(std::size(kIndicators)));
  for (int i = 0; i < static_cast<int>(std::size(kPanes)); ++i) {
    m_wndStatusBar.SetPaneInfo(i, kIndicators[i], kPanes[i].width ? SBPS_NORMAL : SBPS_STRETCH, kPanes[i].width);
    m_wndStatusBar.SetPaneAccessibleName(i, kPanes[i].name);
  }
  UpdateStatus();
}

void CTessalyDlg::LoadLiveSettings() {
  CWinApp* app = AfxGetApp();
  const bool on = app->GetProfileInt(kViewSection, "LiveUpdate", 1) != 0;
  const int ms = static_cast<int>(app->GetProfileInt(kViewSection, "LiveIntervalMs",
                                                     static_cast<int>(CLiveReads::kDefaultInterval.count())));
  m_live.Configure(on, CLiveReads::Duration(ms));
  if (CMenu* menu = GetMenu()) menu->CheckMenuItem(ID_VIEW_LIVE_UPDATE, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

LRESULT CTessalyDlg::OnDaqLive(WPARAM lineLost, LPARAM) {
  if (lineLost)
    SetLineState(LineState::Lost);
  else if (m_lineState != LineState::Closed && m_lineState != LineState::Lost)
    SetLineState(m_live.Counting() ? LineState::Counting : LineState::Open);
  ArmTimers();
  return 0;
}

void CTessalyDlg::ArmTimers() {
  const Clock::time_point now = Clock::now();
  KillTimer(kLiveTimer);
  if (const std::optional<CLiveReads::Duration> wake = m_live.NextWake(now))
    SetTimer(kLiveTimer, static_cast<UINT>(std::max<CLiveReads::Duration::rep>(wake->count(), 1)), nullptr);
  // The running clock needs a tick of its own only when no read comes each second.
  const bool clock = m_live.Counting() && !(m_live.Enabled() && m_live.Interval() <= CLiveReads::kDefaultInterval);
  if (clock != m_bStatusTimer) {
    if (clock)
      SetTimer(kClockTimer, 1000, nullptr);
    else
      KillTimer(kClockTimer);
    m_bStatusTimer = clock;
  }
}

void CTessalyDlg::OnTimer(UINT_PTR id) {
  if (id == kLiveTimer) {
    DWORD error = 0;
    // Under the schedule's lock, so that no Read follows a received "End DAQ";
    // a line lost on the way is told once the lock is given back.
    m_live.SendIfDue(Clock::now(), [&] {
      PrepareRead(this);
      error = WriteCommand(DAQ_CMD_READ, 0);
      return error == 0;
    });
    if (error == ERROR_DEVICE_NOT_CONNECTED) LineLostOnWrite();
    ArmTimers();
  }
  UpdateStatus();
}

void CTessalyDlg::OnViewLiveUpdate() {
  const bool on = !m_live.Enabled();
  m_live.Configure(on, m_live.Interval());
  AfxGetApp()->WriteProfileInt(kViewSection, "LiveUpdate", on ? 1 : 0);
  if (CMenu* menu = GetMenu()) menu->CheckMenuItem(ID_VIEW_LIVE_UPDATE, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
  ArmTimers();
}

void CTessalyDlg::OnViewUpdateInterval() {
  CIntervalDlg dialog(this);
  dialog.m_dSeconds = static_cast<double>(m_live.Interval().count()) / 1000.0;
  if (dialog.DoModal() != IDOK) return;
  const auto ms = static_cast<CLiveReads::Duration::rep>(dialog.m_dSeconds * 1000.0 + 0.5);
  m_live.Configure(m_live.Enabled(), CLiveReads::Duration(ms));
  AfxGetApp()->WriteProfileInt(kViewSection, "LiveIntervalMs", static_cast<int>(m_live.Interval().count()));
  ArmTimers();
}

void CTessalyDlg::SetLineState(LineState state) {
  m_lineState = state;
  UpdateStatus();
}

void CTessalyDlg::NoteShownTotal(bool fromInstrument) {
  const std::int64_t total = m_shown.Total();
  m_shownTotal = total;
  if (!fromInstrument) {
    m_rate.reset();
    m_lastRunBlock.reset();
    return;
  }
  // The rate over the interval between this block and the last one of the
  // same run; a total that went down (Clear, a new run) starts it afresh.
  const Clock::time_point now = Clock::now();
  if (m_live.Counting() && m_lastRunBlock && total >= m_lastRunBlock->first) {
    const double seconds = std::chrono::duration<double>(now - m_lastRunBlock->second).count();
    if (seconds > 0.05) m_rate = static_cast<double>(total - m_lastRunBlock->first) / seconds;
  } else if (!m_live.Counting()) {
    m_rate.reset();
  }
  m_lastRunBlock.emplace(total, now);
}

void CTessalyDlg::SetPane(UINT id, const std::string& text) {
  const int index = m_wndStatusBar.CommandToIndex(id);
  if (index >= 0) m_wndStatusBar.SetPaneText(index, text.c_str());
}

void CTessalyDlg::UpdateStatus() {
  if (!m_wndStatusBar.GetSafeHwnd()) return;
  const CMeasurement::Times times = m_measurement.BlockArrived();
  SetPane(ID_INDICATOR_LINE, LineStateText(m_lineState));
  // A file shown tells its own run; otherwise the instrument's run goes on.
  const bool file = m_bCaptionNamesFile;
  SetPane(ID_INDICATOR_TIME, RealTimeText(file ? m_shown.realTime : times.realTime));
  SetPane(ID_INDICATOR_TOTAL, TotalText(m_shownTotal));
  SetPane(ID_INDICATOR_RATE, RateText(m_rate));
  SetPane(ID_INDICATOR_PRESET, PresetText(file ? m_shown.preset : times.preset, m_shownTotal));
}
