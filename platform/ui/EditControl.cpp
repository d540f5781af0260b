#include "platform/ui/EditControl.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>

namespace ui {
namespace {

// A multi-line edit in a dialog: Tab moves on, and without ES_WANTRETURN
// Enter belongs to the dialog (its default button) while Ctrl+Enter still
// breaks the line.
class MultiLineEdit final : public QPlainTextEdit {
 public:
  MultiLineEdit(QWidget* parent, bool wantReturn) : QPlainTextEdit(parent), m_wantReturn(wantReturn) {
    setTabChangesFocus(true);
  }

 protected:
  void keyPressEvent(QKeyEvent* key) override {
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (enter && !m_wantReturn) {
      if (!(key->modifiers() & Qt::ControlModifier)) {
        key->ignore();  // on to the dialog
        return;
      }
      if (!isReadOnly()) insertPlainText(QStringLiteral("\n"));
      return;
    }
    QPlainTextEdit::keyPressEvent(key);
  }

 private:
  const bool m_wantReturn;
};

QWidget* CreateMultiLineEdit(const DialogItem& item, QWidget* parent) {
  auto* edit = new MultiLineEdit(parent, (item.style & ES_WANTRETURN) != 0);
  // Lines wrap unless the edit scrolls sideways. ES_AUTOVSCROLL needs
  // nothing: the editor always follows the cursor.
  const bool sideways = (item.style & (ES_AUTOHSCROLL | WS_HSCROLL)) != 0;
  edit->setLineWrapMode(sideways ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
  edit->setVerticalScrollBarPolicy(item.style & WS_VSCROLL ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  edit->setHorizontalScrollBarPolicy(item.style & WS_HSCROLL ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  if (item.style & ES_READONLY) {
    edit->setReadOnly(true);
    edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // What a program shows there is usually a table: columns line up.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSizeF(parent->font().pointSizeF());
    edit->setFont(fixed);
  }
  return edit;
}

QWidget* CreateLineEdit(const DialogItem& item, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  if (item.style & ES_NUMBER) edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
  edit->setReadOnly((item.style & ES_READONLY) != 0);
  return edit;
}

}  // namespace

// Edits have no labels: this names them for screen readers and hovers.
static QWidget* Named(QWidget* edit, const DialogItem& item) {
  if (item.accessibleName) {
    edit->setAccessibleName(QString::fromUtf8(item.accessibleName));
    edit->setToolTip(QString::fromUtf8(item.accessibleName));
  }
  return edit;
}

QWidget* CreateEditControl(const DialogItem& item, QWidget* parent) {
  return Named(item.style & ES_MULTILINE ? CreateMultiLineEdit(item, parent) : CreateLineEdit(item, parent), item);
}

QWidget* CreateComboControl(const DialogItem& item, QWidget* parent) {
  auto* combo = new QComboBox(parent);
  combo->setEditable(true);
  combo->setInsertPolicy(QComboBox::NoInsert);  // what is typed stays text, never a new entry
  combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  combo->view()->setTextElideMode(Qt::ElideNone);
  // Screen readers meet the edit inside: it carries the name too.
  Named(combo->lineEdit(), item);
  return Named(combo, item);
}

bool SetEditText(QWidget* widget, const QString& text) {
  if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    combo->setEditText(text);
    return true;
  }
  if (auto* line = qobject_cast<QLineEdit*>(widget)) {
    line->setText(text);
    return true;
  }
  if (auto* lines = qobject_cast<QPlainTextEdit*>(widget)) {
    // "\r\n" and a lone '\r' both end a line.
    QString plain = text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QChar('\r'), QChar('\n'));
    lines->setPlainText(plain);
    return true;
  }
  return false;
}

bool GetEditText(const QWidget* widget, QString* text) {
  if (auto* combo = qobject_cast<const QComboBox*>(widget)) {
    *text = combo->currentText();
    return true;
  }
  if (auto* line = qobject_cast<const QLineEdit*>(widget)) {
    *text = line->text();
    return true;
  }
  if (auto* lines = qobject_cast<const QPlainTextEdit*>(widget)) {
    *text = lines->toPlainText().replace(QChar('\n'), QStringLiteral("\r\n"));
    return true;
  }
  return false;
}

void SelectEditText(QWidget* widget) {
  if (auto* combo = qobject_cast<QComboBox*>(widget); combo && combo->lineEdit())
    combo->lineEdit()->selectAll();
  else if (auto* line = qobject_cast<QLineEdit*>(widget))
    line->selectAll();
  else if (auto* lines = qobject_cast<QPlainTextEdit*>(widget))
    lines->selectAll();
}

}  // namespace ui
