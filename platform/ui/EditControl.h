#pragma once
// The edit controls of dialog templates: a line edit, or with ES_MULTILINE
// a plain-text editor. ES_READONLY makes either one read-only: its text can
// be selected and copied, not changed. A multi-line edit's text crosses the
// window functions with "\r\n" line ends, as the system's code writes and
// reads them, and is held with '\n' inside.
#include "platform/ui/DialogTemplate.h"

class QString;
class QWidget;

namespace ui {

QWidget* CreateEditControl(const DialogItem& item, QWidget* parent);
// An edit with a drop-down list of suggestions; its text is the edit's.
QWidget* CreateComboControl(const DialogItem& item, QWidget* parent);

// The text of an edit as the window functions see it; false (and nothing
// done) for a widget that is no edit.
bool SetEditText(QWidget* widget, const QString& text);
bool GetEditText(const QWidget* widget, QString* text);
// Selects an edit's whole text, as a field that failed its check does.
void SelectEditText(QWidget* widget);

}  // namespace ui
