/*
 * Implements the combo-box calls on top of the QComboBox behind a window handle, looked up afresh
 * in each call. A handle with no combo box gives CB_ERR or does nothing. Changes to the list keep
 * the edit's text and block the widget's signals meanwhile.
 */
#include "platform/ui/ComboBox.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <algorithm>
#include <QSignalBlocker>

#include "platform/ui/QtBridge.h"

namespace {
// Null when the window's widget is not a QComboBox.
QComboBox* Combo(HWND hwnd) { return qobject_cast<QComboBox*>(WidgetOfWindow(hwnd)); }
}  // namespace

int CComboBox::AddString(LPCTSTR text) {
  QComboBox* combo = Combo(m_hWnd);
  if (!combo) return CB_ERR;
  // Adding to an empty list would make the entry the edit's text: the
  // operator's text stays.
  const QString typed = combo->currentText();
  // The combo box emits no signals while the list changes and the text is put back.
  const QSignalBlocker quiet(combo);
  const QString entry = QString::fromUtf8(text ? text : "");
  combo->addItem(entry);
  combo->setEditText(typed);
  // The list may be wider than the field: entries are shown whole.
  QAbstractItemView* list = combo->view();
  // The width only grows: 32 pixels beyond this entry's text, unless an earlier entry needed more.
  list->setMinimumWidth(std::max(list->minimumWidth(), list->fontMetrics().horizontalAdvance(entry) + 32));
  return combo->count() - 1;
}

void CComboBox::ResetContent() {
  QComboBox* combo = Combo(m_hWnd);
  if (!combo) return;
  const QString typed = combo->currentText();
  const QSignalBlocker quiet(combo);
  combo->clear();
  combo->setEditText(typed);
}

int CComboBox::GetCount() const {
  const QComboBox* combo = Combo(m_hWnd);
  return combo ? combo->count() : CB_ERR;
}

int CComboBox::GetCurSel() const {
  const QComboBox* combo = Combo(m_hWnd);
  return combo && combo->currentIndex() >= 0 ? combo->currentIndex() : CB_ERR;
}

int CComboBox::GetLBText(int index, CString& text) const {
  const QComboBox* combo = Combo(m_hWnd);
  if (!combo || index < 0 || index >= combo->count()) return CB_ERR;
  const QByteArray bytes = combo->itemText(index).toUtf8();
  text = bytes.constData();
  // The length counts UTF-8 bytes, not characters.
  return static_cast<int>(bytes.size());
}
