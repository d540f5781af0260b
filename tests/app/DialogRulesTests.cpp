// The main dialog's rules, through the real dialog offscreen: what is
// enabled when, Open and Close, validation, keys, the About entry, sizing,
// and what assistive technology sees.
#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "AppFixtures.h"
#include "graph/FakeGraphControl.h"
#include "platform/ole/Guid.h"
#include "platform/ui/Menu.h"

namespace app_test {
namespace {

using DialogRules = AppTest;

// The four buttons that a successful Open enables and that Close or a failed Open disables.
constexpr int kCommands[] = {IDC_START, IDC_STOP, IDC_READ, IDC_CLEAR};

void ExpectCommandsEnabled(CTessalyDlg& dialog, bool enabled) {
  for (int id : kCommands) EXPECT_EQ(dialog.GetDlgItem(id)->IsWindowEnabled() != FALSE, enabled) << "button " << id;
}

TEST_F(DialogRules, StartsWithCommandsDisabledDefaultsShownAndOnePlot) {
  CTessalyDlg dialog;
  ASSERT_TRUE(dialog.Create(IDD_TESSALY_DIALOG));
  ExpectCommandsEnabled(dialog, false);
  // Open, Close, Query and the fields stay usable without a line.
  for (int id : {IDC_OPEN, IDC_CLOSE, IDC_QUERY, IDC_PRESET, IDC_PORT, IDC_VALUE, IDC_LOGSCALE, IDC_GRAPH})
    EXPECT_TRUE(Enabled(dialog, id)) << id;
  EXPECT_EQ(Text(dialog, IDC_PRESET), "0");
  EXPECT_EQ(Text(dialog, IDC_PORT), "com15");
  EXPECT_EQ(Text(dialog, IDC_VALUE), "");
  const GraphTestView graph = Graph(dialog);
  ASSERT_EQ(graph.state.plots.size(), 1u);
  EXPECT_EQ(graph.state.plots[0].name, "Plot-1");
  ASSERT_EQ(graph.state.axes.size(), 2u);
  EXPECT_EQ(graph.state.axes[0].name, "XAxis");
  EXPECT_EQ(graph.state.axes[1].name, "YAxis-1");
  EXPECT_FALSE(graph.state.axes[1].log);
}

TEST_F(DialogRules, AssistiveTechnologySeesANamedDialogAndNamedEdits) {
  CTessalyDlg dialog;
  ASSERT_TRUE(dialog.Create(IDD_TESSALY_DIALOG));
  QAccessibleInterface* window = QAccessible::queryAccessibleInterface(WidgetOfWindow(dialog.m_hWnd));
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->role(), QAccessible::Dialog);
  EXPECT_EQ(window->text(QAccessible::Name), "Tessaly");
  const std::pair<int, const char*> edits[] = {{IDC_PORT, "Port settings"}, {IDC_PRESET, "Preset"}, {IDC_VALUE, "Value"}};
  for (auto [id, name] : edits) {
    QWidget* edit = FieldEdit(dialog, id);  // a drop-down's name is on its edit, where the focus goes
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(edit);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(QAccessible::Name), name);
    EXPECT_EQ(edit->toolTip(), name);
  }
}

// A path that does not exist makes Open fail without touching any device.
TEST_F(DialogRules, FailingOpenTellsOnceAndLaterOpenEnables) {
  CTessalyDlg dialog;
  ASSERT_TRUE(dialog.Create(IDD_TESSALY_DIALOG));
  Type(dialog, IDC_PORT, "/nonexistent/tessaly-line");
  Click(dialog, IDC_OPEN);
  ASSERT_EQ(m_boxes.size(), 1u);
  // The box's first line is as it always was; the second says why.
  EXPECT_EQ(m_boxes[0].text.substr(0, m_boxes[0].text.find('\n')), "Open com error");
  EXPECT_NE(m_boxes[0].text.find("\nThere is no /nonexistent/tessaly-line."), std::string::npos) << m_boxes[0].text;
  EXPECT_EQ(m_boxes[0].type, MB_OK | MB_ICONHAND);
  ExpectCommandsEnabled(dialog, false);
  m_boxes.clear();
  PtyLine line;
  OpenOn(dialog, line);
  ExpectCommandsEnabled(dialog, true);
  // A failed Open disables them again, whatever the port's state.
  Type(dialog, IDC_PORT, "/nonexistent/tessaly-line");
  Click(dialog, IDC_OPEN);
  EXPECT_EQ(m_boxes.size(), 1u);
  ExpectCommandsEnabled(dialog, false);
}

TEST_F(DialogRules, CloseDisablesTheCommandsEvenWhenNeverOpened) {
  CTessalyDlg dialog;
  ASSERT_TRUE(dialog.Create(IDD_TESSALY_DIALOG));
  // Forcing them on first shows that Close disables them with no open port behind it.
  for (int id : kCommands) dialog.GetDlgItem(id)->EnableWindow(TRUE);
  Click(dialog, IDC_CLOSE);
  ExpectCommandsEnabled(dialog, false);
  EXPECT_TRUE(m_boxes.empty());
  PtyLine line;
  OpenOn(dialog, line);
  Click(dialog, IDC_CLOSE);
  ExpectCommandsEnabled(dialog, false);
  EXPECT_FALSE(dialog.m_port.IsOpen());
}

// A field that fails its check drives nothing: Start sends nothing, Open
// opens nothing (the line already open stays open, the port text stays what
// it was), and Log Scale, which reads only its own check box, still works.
TEST_F(DialogRules, AFieldThatFailsItsCheckDrivesNothing) {
  PtyLine line;
  CTessalyDlg dialog;
  OpenOn(dialog, line);
  // Empty, one past INT32_MAX, negative, trailing letters, and beyond 64 bits. Each must be
  // refused.
  const char* presets[] = {"", "2147483648", "-5", "12x", "99999999999999999999"};
  bool log = false;
  for (const char* preset : presets) {
    SCOPED_TRACE(std::string("preset \"") + preset + "\"");
    Type(dialog, IDC_PRESET, preset);
    Click(dialog, IDC_START);
    Click(dialog, IDC_STOP);  // what goes out next is Stop's record, not Start's
    EXPECT_EQ(line.ReadCommand(), Scalar(DAQ_CMD_STOP, 0));
    Type(dialog, IDC_PORT, "/nonexistent/tessaly-line");
    Click(dialog, IDC_OPEN);
    EXPECT_TRUE(dialog.m_port.IsOpen());
    EXPECT_EQ(std::string(static_cast<const char*>(dialog.m_strPort)), line.Path());
    ExpectCommandsEnabled(dialog, true);
    Click(dialog, IDC_LOGSCALE);
    // Each pass flips the check box, so the expected axis state alternates.
    log = !log;
    EXPECT_EQ(Graph(dialog).state.axes.at(1).log, log);
    ASSERT_EQ(m_boxes.size(), 2u) << "one for Start, one for Open, none for Log Scale";
    for (const ui_test::BoxRecord& box : m_boxes) EXPECT_EQ(box.text, "Please enter an integer.");
    m_boxes.clear();
  }
  // Once the field is right again, Start sends it.
  Type(dialog, IDC_PRESET, "2147483647");
  Click(dialog, IDC_START);
  EXPECT_EQ(line.ReadCommand(), Scalar(DAQ_CMD_START, INT32_MAX));
  EXPECT_TRUE(m_boxes.empty());
}

// A graph control too old to attach is told at start-up, and start-up goes
// on: the commands are disabled, the fields filled, the About entry and the
// layout in place. The next graph operation tries the attach again.
TEST_F(DialogRules, AGraphThatFailsToAttachLeavesTheDialogWhole) {
  // The template's first item is pointed at the fake graph class, and the fake reports too old a
  // version. Restore's destructor puts the real template and scenario back even when an ASSERT
  // ends the test early.
  fake::RegisterFakeGraph();
  fake::TheModel().scenario.version = "5.99";
  const DialogTemplate* original = FindDialogTemplate(IDD_TESSALY_DIALOG);
  DialogTemplate withFake = *original;
  char fakeClass[64];
  GuidToString(fake::CLSID_FakeGraph, fakeClass);
  withFake.items[0].text = fakeClass;
  RegisterDialogTemplate(IDD_TESSALY_DIALOG, &withFake);
  struct Restore {
    const DialogTemplate* t;
    ~Restore() {
      RegisterDialogTemplate(IDD_TESSALY_DIALOG, t);
      fake::TheModel().scenario = {};
    }
  } restore{original};

  CTessalyDlg dialog;
  ASSERT_TRUE(dialog.Create(IDD_TESSALY_DIALOG));
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_NE(m_boxes[0].text.find("Found version: 5.99"), std::string::npos) << m_boxes[0].text;
  ExpectCommandsEnabled(dialog, false);
  EXPECT_EQ(Text(dialog, IDC_PRESET), "0");
  EXPECT_EQ(Text(dialog, IDC_PORT), "com15");
  CMenu* menu = dialog.GetSystemMenu(FALSE);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->GetMenuItemID(menu->GetMenuItemCount() - 1), IDM_ABOUTBOX);
  // One entry in the layout list: the graph's.
  EXPECT_EQ(dialog.m_layout.m_arrData.GetSize(), 1);
  EXPECT_FALSE(WidgetOfWindow(dialog.m_hWnd)->windowIcon().isNull());

  m_boxes.clear();
  Click(dialog, IDC_LOGSCALE);  // tries again, and is told again
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_NE(m_boxes[0].text.find("Found version: 5.99"), std::string::npos);
  m_boxes.clear();
  fake::TheModel().scenario.version = "6.0";  // a control that answers now
  Click(dialog, IDC_LOGSCALE);
  EXPECT_TRUE(m_boxes.empty()) << m_boxes.front().text;
  EXPECT_TRUE(dialog.m_graph.IsAttached());
}

// Every command is an 8-byte record laid out as Scalar does: a code, then a value. Only Start
// carries the typed preset; the other commands send zero.
TEST_F(DialogRules, CommandsGoOutByteExact) {
  PtyLine line;
  CTessalyDlg dialog;
  OpenOn(dialog, line);
  struct Case {
    const char* preset;
    int button;
    Bytes bytes;
  };
  const Case cases[] = {
      {"1000", IDC_START, {0x01, 0, 0, 0, 0xE8, 0x03, 0, 0}},
      {nullptr, IDC_STOP, {0x02, 0, 0, 0, 0, 0, 0, 0}},
      {nullptr, IDC_READ, {0x03, 0, 0, 0, 0, 0, 0, 0}},
      {nullptr, IDC_CLEAR, {0, 0, 0, 0, 0, 0, 0, 0}},
      {nullptr, IDC_QUERY, {0x09, 0, 0, 0, 0, 0, 0, 0}},
      {"4294967", IDC_START, {0x01, 0, 0, 0, 0x37, 0x89, 0x41, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    if (c.preset) Type(dialog, IDC_PRESET, c.preset);
    Click(dialog, c.button);
    EXPECT_EQ(line.ReadCommand(), c.bytes);
  }
}

TEST_F(DialogRules, ValueResponsePutsTheStoredPresetBack) {
  PtyLine line;
  CTessalyDlg dialog;
  OpenOn(dialog, line);
  // Created before the response is written, so the value message is counted.
  MessageCounter messages(dialog.m_hWnd);
  Type(dialog, IDC_PRESET, "777");  // typed, never sent
  line.Write(Scalar(DAQ_RSP_QUERY, -7));
  // The reader thread posts the value message, and the wait serves it on this thread.
  ASSERT_TRUE(messages.WaitFor(WM_DAQ_VALUE, 1));
  EXPECT_EQ(Text(dialog, IDC_VALUE), "-7");
  // 777 was typed but never exchanged, so the field shows the stored 0 again.
  EXPECT_EQ(Text(dialog, IDC_PRESET), "0");
  EXPECT_EQ(Text(dialog, IDC_PORT), QString::fromStdString(line.Path()));
}

TEST_F(DialogRules, EnterAndEscapeDoNothing) {
  CTessalyDlg dialog;
  // RunModal runs the lambda inside the dialog's modal loop. WM_CLOSE is the only thing that ends
  // it, with IDCANCEL.
  const INT_PTR result = RunModal(dialog, [&] {
    Type(dialog, IDC_PRESET, "55");
    QWidget* preset = WidgetOfWindow(GetDlgItem(dialog.m_hWnd, IDC_PRESET));
    preset->setFocus();
    QTest::keyClick(preset, Qt::Key_Return);
    QTest::keyClick(preset, Qt::Key_Enter);
    QTest::keyClick(WidgetOfWindow(dialog.m_hWnd), Qt::Key_Escape);
    EXPECT_TRUE(IsWindow(dialog.m_hWnd));
    EXPECT_TRUE(WidgetOfWindow(dialog.m_hWnd)->isVisible());
    // Enter did not reach the dialog's OK handling, so the typed 55 never reached m_nPreset.
    EXPECT_EQ(dialog.m_nPreset, 0) << "no data exchange took place";
    dialog.SendMessage(WM_CLOSE);
  });
  EXPECT_EQ(result, IDCANCEL);
}

TEST_F(DialogRules, SystemMenuEndsWithTheAboutEntryWhichOpensTheAboutBox) {
  CTessalyDlg dialog;
  ASSERT_TRUE(dialog.Create(IDD_TESSALY_DIALOG));
  CMenu* menu = dialog.GetSystemMenu(FALSE);
  ASSERT_NE(menu, nullptr);
  const int count = menu->GetMenuItemCount();
  // A separator, with ID 0, sits just before the About entry.
  EXPECT_EQ(menu->GetMenuItemID(count - 2), 0u);
  EXPECT_EQ(menu->GetMenuItemID(count - 1), IDM_ABOUTBOX);
  bool seen = false;
  // A zero timer fires inside the About box's modal loop, which SendMessage enters. Clicking OK
  // lets SendMessage return, and `seen` shows the check ran.
  QTimer::singleShot(0, [&] {
    QWidget* about = QApplication::activeModalWidget();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->windowTitle(), "About Tessaly");
    QStringList texts;
    bool picture = false;
    for (QLabel* label : about->findChildren<QLabel*>()) {
      texts << label->text();
      picture = picture || !label->pixmap().isNull();
    }
    EXPECT_TRUE(texts.contains("Tessaly, Version 1.0"));
    EXPECT_TRUE(picture) << "the application icon";
    auto buttons = about->findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons[0]->text(), "OK");
    seen = true;
    buttons[0]->click();
  });
  dialog.SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX, 0);  // returns when the box is closed
  EXPECT_TRUE(seen);
  EXPECT_TRUE(IsWindow(dialog.m_hWnd));
}

TEST_F(DialogRules, ResizingStretchesOnlyTheGraph) {
  CTessalyDlg dialog;
  ASSERT_TRUE(dialog.Create(IDD_TESSALY_DIALOG));
  QWidget* window = WidgetOfWindow(dialog.m_hWnd);
  window->show();
  std::map<int, QRect> before;
  // Every control from IDC_GRAPH to IDC_VALUE is measured, relying on the IDs forming one range.
  for (int id = IDC_GRAPH; id <= IDC_VALUE; ++id) before[id] = WidgetOfWindow(GetDlgItem(dialog.m_hWnd, id))->geometry();
  window->resize(window->size() + QSize(120, 80));
  for (int id = IDC_GRAPH; id <= IDC_VALUE; ++id) {
    const QRect now = WidgetOfWindow(GetDlgItem(dialog.m_hWnd, id))->geometry();
    // The graph keeps its top-left corner and grows by exactly the 120 by 80 added.
    if (id == IDC_GRAPH)
      EXPECT_EQ(now, before[id].adjusted(0, 0, 120, 80));
    else
      EXPECT_EQ(now, before[id]) << id;
  }
}

}  // namespace
}  // namespace app_test
