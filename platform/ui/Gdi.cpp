/*
 * Loads icons from registered file lists, sets them on windows, and draws them through a QPainter
 * that an HDC stands for. CPaintDC creates that painter only while ScopedPaint marks its window as
 * the one being painted on this thread. Outside such a paint the HDC stays null and drawing
 * returns FALSE.
 */
#include "platform/ui/Gdi.h"

#include <QIcon>
#include <QPainter>
#include <map>
#include <mutex>
#include <string>

#include "platform/ui/WindowRecord.h"
#include "platform/ui/Wnd.h"

struct HICON__ {
  QIcon icon;
};

namespace {

struct IconTable {
  std::mutex lock;
  std::map<UINT, std::string> paths;
  // Loaded icons are cached per id and never freed, so every load of an id returns the same
  // handle.
  std::map<UINT, HICON__*> loaded;
};

IconTable& Icons() {
  static auto* table = new IconTable;
  return *table;
}

thread_local HWND t_painting = nullptr;

QPainter* PainterOf(HDC dc) { return reinterpret_cast<QPainter*>(dc); }

}  // namespace

void RegisterIconResource(UINT id, const char* paths) {
  IconTable& t = Icons();
  std::lock_guard guard(t.lock);
  t.paths[id] = paths ? paths : "";
}

HICON LoadIconResource(UINT id) {
  IconTable& t = Icons();
  std::lock_guard guard(t.lock);
  if (auto it = t.loaded.find(id); it != t.loaded.end()) return it->second;
  auto path = t.paths.find(id);
  if (path == t.paths.end()) return nullptr;
  QIcon icon;
  for (const QString& file : QString::fromStdString(path->second).split(';', Qt::SkipEmptyParts))
    icon.addFile(file);
  // When no file yields an image, the result is null and nothing is cached, so a later call reads
  // the files again.
  if (icon.isNull() || icon.availableSizes().isEmpty()) return nullptr;
  auto* loaded = new HICON__{icon};
  t.loaded[id] = loaded;
  return loaded;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
  QPainter* painter = PainterOf(dc);
  if (!painter || !icon) return FALSE;
  const int size = 32;
  painter->drawPixmap(x, y, icon->icon.pixmap(size, size));
  return TRUE;
}

BOOL CDC::DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }

CPaintDC::CPaintDC(CWnd* window) {
  ui::WindowRecord* r = window ? ui::Record(window->m_hWnd) : nullptr;
  // No painter is made outside this window's paint on this thread; m_hDC then stays null.
  if (r && r->widget && ui::PaintingWindow() == window->m_hWnd) {
    auto* painter = new QPainter(r->widget);
    painter->translate(0, r->clientTop);  // drawing is in client coordinates
    m_hDC = reinterpret_cast<HDC>(painter);
  }
}

CPaintDC::~CPaintDC() { delete PainterOf(m_hDC); }

namespace ui {

HICON SetWindowIcon(HWND hwnd, WPARAM which, HICON icon) {
  WindowRecord* r = Record(hwnd);
  if (!r) return nullptr;
  // A Qt window holds a single icon, so both slots are merged into it, adding every size of each
  // as a pixmap.
  HICON& slot = which == ICON_BIG ? r->bigIcon : r->smallIcon;
  HICON previous = slot;
  slot = icon;
  QIcon combined;
  for (HICON each : {r->bigIcon, r->smallIcon})
    if (each)
      for (const QSize& size : each->icon.availableSizes()) combined.addPixmap(each->icon.pixmap(size));
  if (r->widget) r->widget->setWindowIcon(combined);
  return previous;
}

HWND PaintingWindow() { return t_painting; }

// Keeps the outer window so that a nested paint restores it when it ends.
ScopedPaint::ScopedPaint(HWND hwnd) : m_previous(t_painting) { t_painting = hwnd; }
ScopedPaint::~ScopedPaint() { t_painting = m_previous; }

}  // namespace ui
