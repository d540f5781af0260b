// The port field as a drop-down of the serial lines there are: it offers
// what the enumeration finds, a pick puts the line's name in the field,
// typing still works as in a plain edit, the text used last comes back in a
// new window, and the kernel's news of a line wakes the window.
#include <QComboBox>
#include <fstream>
#include <unistd.h>

#include "AppFixtures.h"
#include "lines/SerialLines.h"

namespace app_test {
namespace {

using PortList = AppTest;

QComboBox* PortField(CTessalyDlg& dialog) {
  return qobject_cast<QComboBox*>(WidgetOfWindow(GetDlgItem(dialog.m_hWnd, IDC_PORT)));
}

TEST_F(PortList, OffersTheLinesFoundAndAPickNamesTheLine) {
  CTessalyDlg dialog;
  ASSERT_TRUE(dialog.Create(IDD_TESSALY_DIALOG));
  QComboBox* field = PortField(dialog);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(Text(dialog, IDC_PORT), "com15");  // as ever, until a line has been opened
  const std::vector<SerialLineInfo> lines = FindSerialLines();
  ASSERT_EQ(field->count(), static_cast<int>(lines.size()));
  for (int i = 0; i < field->count(); ++i) {
    EXPECT_EQ(field->itemText(i).toStdString(), DescribeLine(lines[i]));
    emit field->activated(i);
    const std::string name = lines[i].byIdPath.empty() ? lines[i].devicePath : lines[i].byIdPath;
    EXPECT_EQ(Text(dialog, IDC_PORT).toStdString(), name);
  }
  // Whatever is typed is the settings text, entries or not.
  Type(dialog, IDC_PORT, "ttyTESSALY9:9600:8:N:1");
  Click(dialog, IDC_OPEN);
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_NE(m_boxes[0].text.find("There is no /dev/ttyTESSALY9."), std::string::npos) << m_boxes[0].text;
  EXPECT_EQ(field->count(), static_cast<int>(lines.size())) << "typing added an entry";
}

TEST_F(PortList, TheTextOfTheLastOpenComesBackInANewWindow) {
  PtyLine line;
  {
    CTessalyDlg dialog;
    OpenOn(dialog, line);
    Click(dialog, IDC_CLOSE);
    m_app.m_pMainWnd = nullptr;
  }
  CTessalyDlg again;
  ASSERT_TRUE(again.Create(IDD_TESSALY_DIALOG));
  EXPECT_EQ(Text(again, IDC_PORT).toStdString(), line.Path());
}

TEST_F(PortList, TheKernelsNewsOfALineWakesTheWindow) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may write a uevent";
  CTessalyDlg dialog;
  ASSERT_TRUE(dialog.Create(IDD_TESSALY_DIALOG));
  MessageCounter messages(dialog.m_hWnd);
  {
    std::ofstream uevent("/sys/class/tty/ttyS0/uevent");
    uevent << "change\n";
    if (!uevent.flush()) GTEST_SKIP() << "the kernel refuses a synthetic uevent here";
  }
  EXPECT_TRUE(messages.WaitFor(WM_LINES_CHANGED, 1));
}

}  // namespace
}  // namespace app_test
