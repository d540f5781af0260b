// Multi-line and read-only edits from dialog templates, and a second
// template with a dialog class of its own run modally: its fields, its OK
// and a check that keeps it open.
#include <QFontInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <cstring>

#include "UiFixtures.h"
#include "platform/ui/DialogWindow.h"

namespace ui_test {
namespace {

constexpr UINT kNotesDialog = 940;
// These are the control ids of the notes template.
enum : int { kLimit = 41, kNotes = 42, kResiduals = 43, kFixedLine = 44 };

// Limit is a single-line edit. Notes is multi-line and takes Return, Residuals is read-only and
// multi-line without ES_WANTRETURN, and FixedLine is a read-only single line. The sizes are in
// dialog units.
const DialogTemplate kNotesTemplate = {
    "Notes", 220, 140, "MS Shell Dlg", 8, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0,
    {
        {kLimit, DialogItemKind::Edit, nullptr, 7, 7, 60, 12, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, nullptr, 0,
         "Limit"},
        {kNotes, DialogItemKind::Edit, nullptr, 7, 24, 206, 50,
         WS_TABSTOP | WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL, nullptr, 0, "Notes"},
        {kResiduals, DialogItemKind::Edit, nullptr, 7, 80, 150, 40,
         WS_TABSTOP | WS_BORDER | ES_MULTILINE | ES_READONLY | ES_AUTOHSCROLL | WS_VSCROLL | WS_HSCROLL, nullptr, 0,
         "Residuals"},
        {kFixedLine, DialogItemKind::Edit, nullptr, 7, 124, 150, 12, WS_TABSTOP | WS_BORDER | ES_READONLY},
        {IDOK, DialogItemKind::DefPushButton, "OK", 163, 80, 50, 14, WS_TABSTOP},
        {IDCANCEL, DialogItemKind::PushButton, "Cancel", 163, 98, 50, 14, WS_TABSTOP},
    }};

class NotesDialog : public CDialog {
 public:
  NotesDialog() : CDialog(kNotesDialog) {}
  double m_dLimit = 2.5;
  CString m_strNotes;
  CString m_strResiduals;

 protected:
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Text(dx, kLimit, m_dLimit);
    DDV_MinMaxDouble(dx, m_dLimit, 0, 100);
    DDX_Text(dx, kNotes, m_strNotes);
    DDX_Text(dx, kResiduals, m_strResiduals);
  }
};

class TextEdits : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    RegisterDialogTemplate(kNotesDialog, &kNotesTemplate);
  }
};

TEST_F(TextEdits, MultiLineTextCrossesWithCrLfLineEnds) {
  NotesDialog dialog;
  ASSERT_TRUE(dialog.Create(kNotesDialog));
  auto* notes = Child<QPlainTextEdit>(dialog, kNotes);
  ASSERT_NE(notes, nullptr);
  CWnd* window = dialog.GetDlgItem(kNotes);
  struct Case {
    const char* given;
    const char* held;  // in the editor
    const char* read;
  };
  // Each case gives a text set on the window, the text the editor holds, and the text read back. A
  // lone CR, a lone LF and a CRLF are all held as LF and read back as CRLF. For example,
  // "one\ntwo" reads as "one\r\ntwo", which is 8 characters long.
  const std::vector<Case> cases = {{"a\r\nb\r\n", "a\nb\n", "a\r\nb\r\n"},
                                   {"one\ntwo", "one\ntwo", "one\r\ntwo"},
                                   {"x\ry", "x\ny", "x\r\ny"},
                                   {"\r\n\r\n", "\n\n", "\r\n\r\n"},
                                   {"", "", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    window->SetWindowText(c.given);
    EXPECT_EQ(notes->toPlainText(), c.held);
    EXPECT_EQ(window->GetWindowText(), CString(c.read));
    EXPECT_EQ(GetWindowTextLength(window->m_hWnd), static_cast<int>(std::strlen(c.read)));
  }
  // Typed lines come back the same way.
  QTest::keyClicks(notes, "ab");
  QTest::keyClick(notes, Qt::Key_Return);
  QTest::keyClicks(notes, "cd");
  // A typed Return also reads back as CRLF.
  EXPECT_EQ(window->GetWindowText(), CString("ab\r\ncd"));
  dialog.DestroyWindow();
}

TEST_F(TextEdits, ReadOnlyEditsRefuseTypingButLetTheirTextBeSelected) {
  NotesDialog dialog;
  ASSERT_TRUE(dialog.Create(kNotesDialog));
  struct Case {
    int id;
    const char* text;
  };
  for (const Case& c : std::vector<Case>{{kResiduals, "ch  residual\r\n 12  -0.5"}, {kFixedLine, "fixed"}}) {
    SCOPED_TRACE(c.id);
    CWnd* edit = dialog.GetDlgItem(c.id);
    edit->SetWindowText(c.text);
    QWidget* widget = Child<QWidget>(dialog, c.id);
    // Typing, Backspace and Delete must all leave the read-only text unchanged.
    QTest::keyClicks(widget, "typed");
    QTest::keyClick(widget, Qt::Key_Backspace);
    QTest::keyClick(widget, Qt::Key_Delete);
    EXPECT_EQ(edit->GetWindowText(), CString(c.text));
    QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
    // QTextCursor::selectedText gives each line break as one paragraph separator, so the selection
    // is one character shorter than the CRLF text.
    if (auto* lines = qobject_cast<QPlainTextEdit*>(widget))
      EXPECT_EQ(lines->textCursor().selectedText().size(), static_cast<qsizetype>(std::strlen(c.text)) - 1);
    else
      EXPECT_EQ(qobject_cast<QLineEdit*>(widget)->selectedText(), c.text);
  }
  // A table of residuals keeps its columns.
  EXPECT_TRUE(QFontInfo(Child<QWidget>(dialog, kResiduals)->font()).fixedPitch());
  dialog.DestroyWindow();
}

TEST_F(TextEdits, TemplateDialogRunsModallyAndOkTakesTheFieldsOnlyWhenTheyPass) {
  NotesDialog dialog;
  dialog.m_strNotes = "first\r\nsecond";
  dialog.m_strResiduals = "ch  residual\r\n 12  -0.5";
  bool stepsRan = false;
  const INT_PTR result = RunModal(dialog, [&] {
    QWidget* window = WidgetOfWindow(dialog.m_hWnd);
    const ui::DialogBaseUnits units = ui::BaseUnitsOf(window->font());
    // Dialog units convert as MulDiv(x, units.x, 4) and MulDiv(y, units.y, 8). For example, if
    // units.x is 6, a width of 220 becomes 330 pixels.
    EXPECT_EQ(window->size(), QSize(MulDiv(220, units.x, 4), MulDiv(140, units.y, 8)));
    EXPECT_EQ(Child<QWidget>(dialog, kNotes)->geometry(),
              QRect(MulDiv(7, units.x, 4), MulDiv(24, units.y, 8), MulDiv(206, units.x, 4), MulDiv(50, units.y, 8)));
    auto* limit = Child<QLineEdit>(dialog, kLimit);
    auto* notes = Child<QPlainTextEdit>(dialog, kNotes);
    EXPECT_EQ(limit->text(), "2.5");  // written by the first exchange
    EXPECT_EQ(notes->toPlainText(), "first\nsecond");

    limit->setText("250");
    // 250 is outside 0 to 100, so OK fails the range check.
    QTest::mouseClick(Child<QPushButton>(dialog, IDOK), Qt::LeftButton);
    EXPECT_TRUE(window->isVisible());  // the check failed: still open
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, "Please enter a number between 0 and 100.");
    EXPECT_EQ(window->focusWidget(), limit);

    limit->setText("12.5");
    notes->moveCursor(QTextCursor::End);
    // Notes has ES_WANTRETURN, so Return adds a line there.
    QTest::keyClick(notes, Qt::Key_Return);  // the notes want Enter: a new line, not OK
    QTest::keyClicks(notes, "third");
    EXPECT_TRUE(window->isVisible());
    // Residuals lacks ES_WANTRETURN, so Return goes to the default OK button, which closes the
    // dialog with IDOK now that the limit passes.
    QTest::keyClick(Child<QWidget>(dialog, kResiduals), Qt::Key_Return);  // the table leaves it to OK
    stepsRan = true;
  });
  EXPECT_TRUE(stepsRan);
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(dialog.m_dLimit, 12.5);
  EXPECT_EQ(dialog.m_strNotes, CString("first\r\nsecond\r\nthird"));
  EXPECT_EQ(dialog.m_strResiduals, CString("ch  residual\r\n 12  -0.5"));
  // Only the one message box, from the first OK, was shown.
  EXPECT_EQ(m_boxes.size(), 1u);
}

}  // namespace
}  // namespace ui_test
