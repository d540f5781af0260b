/*
 * Each watch is a read notifier that is a child of the window's widget, so it dies with the
 * window. It is named after its descriptor, which lets UnwatchDescriptor find it. When it fires,
 * it sends the chosen message synchronously with the descriptor as wParam.
 */
#include "platform/ui/DescriptorWatch.h"

#include <QSocketNotifier>
#include <QWidget>

#include "platform/ui/QtBridge.h"
#include "platform/ui/Window.h"

namespace {
const char* const kWatchName = "tessaly-descriptor-watch";
}

BOOL WatchDescriptor(HWND hwnd, int fd, UINT message) {
  QWidget* widget = WidgetOfWindow(hwnd);
  if (!widget || fd < 0) return FALSE;
  // Watching the same descriptor again replaces the earlier watch rather than adding a second
  // sender.
  UnwatchDescriptor(hwnd, fd);
  auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, widget);  // goes with the window
  notifier->setObjectName(QString::fromLatin1(kWatchName) + QString::number(fd));
  QObject::connect(notifier, &QSocketNotifier::activated, widget,
                   [hwnd, fd, message] { SendMessage(hwnd, message, static_cast<WPARAM>(fd), 0); });
  return TRUE;
}

void UnwatchDescriptor(HWND hwnd, int fd) {
  QWidget* widget = WidgetOfWindow(hwnd);
  if (!widget) return;
  const QString name = QString::fromLatin1(kWatchName) + QString::number(fd);
  for (QSocketNotifier* n : widget->findChildren<QSocketNotifier*>(name, Qt::FindDirectChildrenOnly)) {
    // Deletion waits for the event loop, so disabling first stops a pending readiness from sending
    // the message in between.
    n->setEnabled(false);
    n->deleteLater();
  }
}
