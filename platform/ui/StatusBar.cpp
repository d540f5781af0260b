/*
 * Implements CStatusBar as a Qt widget placed in a dialog. Its public methods can be called from
 * any thread: they go through WithBar or WithPane, which run the work on the dialog's window
 * thread with ui::OnWindowThread and give `failed` when the bar is gone. StatusBarWidget owns the
 * panes and their labels. Lay places the labels again when the size or the panes change, and Show
 * fits each pane's text into its label. Create grows the dialog by the bar's height, and a bar
 * destroyed on its own shrinks the dialog back, both through ChangeHeight.
 */
#include "platform/ui/StatusBar.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QPainter>
#include <algorithm>
#include <vector>

#include "platform/afx/StringResources.h"
#include "platform/ui/QtBridge.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowRecord.h"

namespace {

using ui::WindowRecord;

constexpr int kMaxPanes = 256;      // more is a mistake, not a status bar
// Even 256 panes at this width sum to 16,777,216, far inside int.
constexpr int kMaxWidth = 1 << 16;  // keeps the sums of widths far from overflowing
constexpr int kDefaultWidth = 100;
constexpr int kPadding = 4;         // between a pane's edge and its text
constexpr int kSeparator = 1;       // the line between two panes
constexpr int kVerticalPadding = 3;
// This property marks bar widgets so that the accessibility factory below can recognise them.
const char* const kStatusBarProperty = "tessalyStatusBar";

// Assistive technology sees the bar as a status bar, not as filler.
QAccessibleInterface* StatusBarAccessible(const QString&, QObject* object) {
  // Returns null for every other object, so Qt gives those its usual interfaces.
  if (!object || !object->isWidgetType() || !object->property(kStatusBarProperty).toBool()) return nullptr;
  return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::StatusBar);
}

// True for a digit, or for '.' or ',' followed by a digit, so the point in "1.5" belongs to the
// number but a full stop after one does not.
bool InNumber(const QString& text, qsizetype i) {
  if (i < 0 || i >= text.size()) return false;
  if (text[i].isDigit()) return true;
  return (text[i] == '.' || text[i] == ',') && i + 1 < text.size() && text[i + 1].isDigit();
}

// The text as one line that fits the room, cut at the end with an ellipsis.
// A number is shown whole or not at all: "12…" of 12345 would read as a
// number of its own.
QString Fit(const QString& text, const QFontMetrics& metrics, int room) {
  QString line = text;
  // Carriage returns and line feeds become spaces, because the label shows a single line.
  line.replace(QChar('\r'), QChar(' ')).replace(QChar('\n'), QChar(' '));
  if (metrics.horizontalAdvance(line) <= room) return line;
  const QString cut = metrics.elidedText(line, Qt::ElideRight, room);
  const QChar ellipsis(0x2026);
  if (!cut.endsWith(ellipsis)) return cut;
  // keep is the index of the first character replaced by the ellipsis. For "Total 12345" cut to
  // "Total 12…", keep starts at 8. It steps back to 7, then to 6, and stops because line[5] is a
  // space. The result is "Total…".
  qsizetype keep = cut.size() - 1;
  while (keep > 0 && InNumber(line, keep) && InNumber(line, keep - 1)) --keep;
  return line.left(keep).trimmed() + ellipsis;
}

struct Pane {
  UINT id = ID_SEPARATOR;
  UINT style = SBPS_NORMAL;
  // The width used by a normal pane, and the least width a stretched pane gets.
  int width = kDefaultWidth;
  QString text;
  QString name;  // set by the program; empty: named after the id
  QLabel* label = nullptr;
};

// The bar's widget: panes laid out left to right, a faint line above them
// and between them. It keeps the panes, so that all of the bar's state lives
// on the window thread.
class StatusBarWidget final : public QWidget {
 public:
  explicit StatusBarWidget(QWidget* dialog) : QWidget(dialog) {
    setProperty(kStatusBarProperty, true);
    setAccessibleName(QStringLiteral("Status bar"));
    setFocusPolicy(Qt::NoFocus);
  }

  // The font height, padding above and below, and one pixel for the line that paintEvent draws
  // along the top.
  int BarHeight() const { return fontMetrics().height() + 2 * kVerticalPadding + 1; }

  // The old labels are deleted first. With null ids every pane is a separator with no text. A pane
  // whose id has a string resource is sized to that text plus padding, capped at kMaxWidth; the
  // others keep kDefaultWidth.
  void SetPanes(const UINT* ids, int count) {
    for (Pane& pane : m_panes) delete pane.label;
    m_panes.clear();
    for (int i = 0; i < count; ++i) {
      Pane pane;
      pane.id = ids ? ids[i] : ID_SEPARATOR;
      const char* resource = pane.id != ID_SEPARATOR ? AfxFindStringResource(pane.id) : nullptr;
      pane.text = QString::fromUtf8(resource ? resource : "");
      if (!pane.text.isEmpty()) pane.width = std::min(kMaxWidth, fontMetrics().horizontalAdvance(pane.text) + 2 * kPadding);
      pane.label = new QLabel(this);
      pane.label->setTextFormat(Qt::PlainText);
      pane.label->setContentsMargins(kPadding, 0, kPadding, 0);
      pane.label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      pane.label->show();
      m_panes.push_back(pane);
      Name(m_panes.back());
    }
    Lay();
  }

  // Gives null when the index is out of range, which WithPane turns into `failed`.
  Pane* At(int index) {
    return index >= 0 && index < static_cast<int>(m_panes.size()) ? &m_panes[static_cast<std::size_t>(index)] : nullptr;
  }

  const std::vector<Pane>& Panes() const { return m_panes; }

  void SetInfo(Pane& pane, UINT id, UINT style, int width) {
    pane.id = id;
    pane.style = style;
    // Clamping makes negative widths 0 and keeps the sums in Lay within bounds.
    pane.width = std::clamp(width, 0, kMaxWidth);
    Name(pane);
    Lay();
  }

  void SetText(Pane& pane, const QString& text) {
    if (pane.text == text) return;  // nothing to repaint
    pane.text = text;
    Show(pane);
  }

  void SetName(Pane& pane, const QString& name) {
    pane.name = name;
    Name(pane);
  }

 protected:
  void resizeEvent(QResizeEvent*) override { Lay(); }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(0, 0, width() - 1, 0);
    // Each separator is drawn one pixel right of every label except the last, in the kSeparator
    // gap that Lay leaves.
    for (std::size_t i = 0; i + 1 < m_panes.size(); ++i) {
      const int x = m_panes[i].label->geometry().right() + 1;
      painter.drawLine(x, 1 + kVerticalPadding, x, height() - 1 - kVerticalPadding);
    }
  }

 private:
  // Normal panes take their widths; stretched ones share the rest.
  void Lay() {
    // For a width of 400 with panes that are normal (100), stretched and stretched: rest = 400 −
    // 100 − 2 = 298. The first stretched pane gets 298 / 2 = 149, and the second gets the
    // remaining 149 / 1 = 149. Dividing by the shrinking count gives the rounding remainder to the
    // last stretched pane.
    int fixed = 0;
    int stretched = 0;
    for (const Pane& pane : m_panes) {
      if (pane.style & SBPS_STRETCH)
        ++stretched;
      else
        fixed += pane.width;
    }
    const int separators = m_panes.empty() ? 0 : static_cast<int>(m_panes.size() - 1) * kSeparator;
    int rest = std::max(0, width() - fixed - separators);
    int x = 0;
    for (Pane& pane : m_panes) {
      int w = pane.width;
      if (pane.style & SBPS_STRETCH) {
        const int share = rest / stretched--;
        rest -= share;
        w = std::max(w, share);
      }
      // y = 1 keeps the top line clear; each pane's text is fitted again because its width may
      // have changed.
      pane.label->setGeometry(x, 1, w, height() - 1);
      x += w + kSeparator;
      Show(pane);
    }
    update();
  }

  void Show(Pane& pane) {
    const QString shown = Fit(pane.text, pane.label->fontMetrics(), pane.label->contentsRect().width());
    pane.label->setText(shown);
    // A tooltip is given only when the text was cut, so the whole text can still be read.
    pane.label->setToolTip(shown == pane.text ? QString() : pane.text);
    pane.label->setAccessibleDescription(pane.text);
  }

  static void Name(Pane& pane) {
    pane.label->setAccessibleName(pane.name.isEmpty() ? QStringLiteral("Status pane %1").arg(pane.id) : pane.name);
  }

  std::vector<Pane> m_panes;
};

// Runs work with the bar on its thread; `failed` when there is no bar.
template <class Work>
LRESULT WithBar(HWND hwnd, LRESULT failed, Work work) {
  // This check runs off the window thread. The record is checked again inside the call, because
  // the window may go in between. alive tells a real 0 result apart from a missing bar.
  if (!ui::Record(hwnd)) return failed;
  bool alive = false;
  const LRESULT result = ui::OnWindowThread(hwnd, [&]() -> LRESULT {
    WindowRecord* r = ui::Record(hwnd);
    if (!r || r->kind != ui::WindowKind::StatusBar || !r->widget) return 0;
    alive = true;
    return work(static_cast<StatusBarWidget&>(*r->widget));
  });
  return alive ? result : failed;
}

template <class Work>
LRESULT WithPane(HWND hwnd, int index, LRESULT failed, Work work) {
  return WithBar(hwnd, failed, [&](StatusBarWidget& bar) -> LRESULT {
    Pane* pane = bar.At(index);
    return pane ? work(bar, *pane) : failed;
  });
}

// The window grows or shrinks by a bar's height, so that its client area
// keeps its size. A window that cannot (maximized, say) tells its client
// area's new size instead.
void ChangeHeight(HWND dialog, WindowRecord& r, int delta) {
  QWidget* window = r.widget;
  const QSize before = window->size();
  const QSize after(before.width(), std::max(0, before.height() + delta));
  // A dialog of fixed size (minimum equal to maximum) would refuse a plain resize, so its fixed
  // size is changed instead.
  if (window->minimumSize() == window->maximumSize())
    window->setFixedSize(after);
  else
    window->resize(after);
  ui::PlaceBars(r);
  // If the size did not change, the client area took the difference, so the dialog is sent WM_SIZE
  // with its new client height. This is skipped for hidden or minimized dialogs.
  if (window->size() == before && window->isVisible() && !window->isMinimized())
    ui::Deliver(dialog, WM_SIZE, window->isMaximized() ? SIZE_MAXIMIZED : SIZE_RESTORED,
                MAKELPARAM(static_cast<WORD>(window->width()), static_cast<WORD>(ui::ClientHeight(r))));
}

}  // namespace

CStatusBar::~CStatusBar() {
  if (m_hWnd) ::DestroyWindow(m_hWnd);
}

BOOL CStatusBar::Create(CWnd* parent) {
  const HWND dialog = parent ? parent->m_hWnd : nullptr;
  if (m_hWnd || !ui::Record(dialog)) return FALSE;
  return static_cast<BOOL>(ui::OnWindowThread(dialog, [&]() -> LRESULT {
    WindowRecord* r = ui::Record(dialog);
    // A dialog gets only one bar, and none while it is being destroyed.
    if (!r || r->kind != ui::WindowKind::Dialog || !r->widget || r->statusBar || r->destroying) return FALSE;
    // The static's initialization installs the accessibility factory only once, on the first
    // Create.
    static const bool accessible = (QAccessible::installFactory(&StatusBarAccessible), true);
    (void)accessible;
    auto* bar = new StatusBarWidget(r->widget);
    const HWND hwnd = ui::CreateRecord(ui::WindowKind::StatusBar, static_cast<int>(AFX_IDW_STATUS_BAR), dialog, bar,
                                       &AfxWndProc);
    ui::Record(hwnd)->object = this;
    m_hWnd = hwnd;
    m_pfnSuper = &::DefWindowProc;
    r->children.push_back(hwnd);
    // The bar is sized to the dialog's width before ChangeHeight grows the dialog by exactly the
    // bar's height.
    bar->resize(r->widget->width(), bar->BarHeight());
    r->statusBar = bar;
    ChangeHeight(dialog, *r, bar->height());
    bar->show();
    return TRUE;
  }));
}

LRESULT CStatusBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Going alone, the bar gives its height back; going with its dialog,
  // nobody needs it.
  if (message == WM_DESTROY) {
    WindowRecord* self = ui::Record(m_hWnd);
    WindowRecord* r = self ? ui::Record(self->parent) : nullptr;
    // The height is given back only while this widget is still the dialog's bar and the dialog
    // itself is not being destroyed.
    if (r && !r->destroying && r->statusBar && r->statusBar == self->widget) {
      const int height = r->statusBar->height();
      r->statusBar->hide();
      r->statusBar = nullptr;
      ChangeHeight(self->parent, *r, -height);
    }
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CStatusBar::SetIndicators(const UINT* ids, int count) {
  // The count is checked before the call goes to the window thread; SetPanes relies on this bound.
  if (count < 0 || count > kMaxPanes) return FALSE;
  return static_cast<BOOL>(WithBar(m_hWnd, FALSE, [&](StatusBarWidget& bar) -> LRESULT {
    bar.SetPanes(ids, count);
    return TRUE;
  }));
}

void CStatusBar::SetPaneInfo(int index, UINT id, UINT style, int width) {
  WithPane(m_hWnd, index, 0, [&](StatusBarWidget& bar, Pane& pane) -> LRESULT {
    bar.SetInfo(pane, id, style, width);
    return 0;
  });
}

// The update flag is ignored; SetText updates the label only when the text changes.
BOOL CStatusBar::SetPaneText(int index, LPCTSTR text, BOOL /*update*/) {
  const QString value = QString::fromUtf8(text ? text : "");
  return static_cast<BOOL>(WithPane(m_hWnd, index, FALSE, [&](StatusBarWidget& bar, Pane& pane) -> LRESULT {
    bar.SetText(pane, value);
    return TRUE;
  }));
}

// Empty when there is no bar or the index is out of range. The text is copied as UTF-8 on the
// window thread.
CString CStatusBar::GetPaneText(int index) const {
  QByteArray text;
  WithPane(m_hWnd, index, 0, [&](StatusBarWidget&, Pane& pane) -> LRESULT {
    text = pane.text.toUtf8();
    return 0;
  });
  return CString(text.constData(), static_cast<int>(text.size()));
}

// Gives -1 when there is no bar or no pane has the id; if several panes share the id, the first
// one counts.
int CStatusBar::CommandToIndex(UINT id) const {
  return static_cast<int>(WithBar(m_hWnd, -1, [id](StatusBarWidget& bar) -> LRESULT {
    const std::vector<Pane>& panes = bar.Panes();
    for (std::size_t i = 0; i < panes.size(); ++i)
      if (panes[i].id == id) return static_cast<LRESULT>(i);
    return -1;
  }));
}

// An empty name brings back the default name built from the pane's id.
BOOL CStatusBar::SetPaneAccessibleName(int index, LPCTSTR name) {
  const QString value = QString::fromUtf8(name ? name : "");
  return static_cast<BOOL>(WithPane(m_hWnd, index, FALSE, [&](StatusBarWidget& bar, Pane& pane) -> LRESULT {
    bar.SetName(pane, value);
    return TRUE;
  }));
}
