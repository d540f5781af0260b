// The Open and Save As boxes: answered by an interceptor as tests answer
// them, and the real box driven offscreen as a user would.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "UiFixtures.h"
#include "platform/ui/FileDialog.h"

namespace ui_test {
namespace {

// Pairs of description and pattern, split by bars and ended by a double bar. Filter indices count
// from 1 in this order, so 1 is Spectrum files, 2 is IAEA SPE, 3 is N42 and 4 is All files.
const char* const kSpectrumFilter =
    "Spectrum files (*.spe;*.n42;*.csv)|*.spe;*.n42;*.csv|IAEA SPE (*.spe)|*.spe|N42 (*.n42)|*.n42|All files (*.*)|*.*||";

class FileDialog : public UiTest {
 protected:
  void TearDown() override {
    // Clears the interceptor so that a later test's DoModal is not answered by this test's lambda,
    // which captures loop locals by reference.
    SetFileDialogInterceptor({});
    UiTest::TearDown();
  }

  // Runs `answer` on the real box from inside its modal loop (the box is
  // shown before the loop runs); a box still open after the guard is
  // rejected, so a test cannot hang.
  static INT_PTR RunBox(CFileDialog& dialog, std::function<void(QFileDialog&)> answer) {
    // A zero timer fires only once an event loop runs, which here is the modal loop inside
    // DoModal, so the active modal widget is the box itself. A failed ASSERT only leaves this
    // lambda, and the guard then closes the box.
    QTimer::singleShot(0, [answer] {
      auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      ASSERT_TRUE(box->isVisible());
      answer(*box);
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
      if (auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) box->reject();
    });
    // After ten seconds, any box still open is rejected, so DoModal returns instead of blocking
    // the test.
    guard.start(10000);
    return dialog.DoModal();
  }
};

TEST_F(FileDialog, InterceptorAnswersAndSaveAddsTheExtensionOfTheChosenFilter) {
  struct Case {
    BOOL open;
    DWORD filterIndex;
    const char* chosen;
    const char* path;
    const char* name;
    const char* ext;
  };
  // Save with filter 2 (*.spe) turns run into run.spe. Filter 4 (*.*) has no extension, so the
  // constructor's default "csv" is used. Filter 1 lists several patterns and the first, spe, wins.
  // run.txt keeps its own extension. .hidden still gets .spe, so a leading dot does not count as
  // an extension. Open adds nothing and reports an empty extension.
  const std::vector<Case> cases = {
      {FALSE, 2, "/data/run", "/data/run.spe", "run", "spe"},           // the filter's extension
      {FALSE, 3, "/data/run", "/data/run.n42", "run", "n42"},
      {FALSE, 4, "/data/run", "/data/run.csv", "run", "csv"},           // *.*: the default extension
      {FALSE, 1, "/data/run", "/data/run.spe", "run", "spe"},           // the first of several
      {FALSE, 2, "/data/run.txt", "/data/run.txt", "run.txt", "txt"},   // a name with its own keeps it
      {FALSE, 2, "/data/.hidden", "/data/.hidden.spe", ".hidden", "spe"},
      {TRUE, 2, "/data/run", "/data/run", "run", ""},                   // opening adds nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    CFileDialog dialog(c.open, "csv", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kSpectrumFilter);
    // The interceptor stands in for the box. It sets the filter and path as a user's choice would,
    // and its return value becomes DoModal's result.
    SetFileDialogInterceptor([&](CFileDialog& box) {
      EXPECT_EQ(box.IsOpenDialog(), c.open);
      box.m_ofn.nFilterIndex = c.filterIndex;
      box.SetPathName(c.chosen);
      return IDOK;
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetPathName(), CString(c.path));
    EXPECT_EQ(dialog.GetFileExt(), CString(c.ext));
    // The chosen filter index comes back unchanged.
    EXPECT_EQ(dialog.m_ofn.nFilterIndex, c.filterIndex);
  }
  CFileDialog cancelled(TRUE);
  SetFileDialogInterceptor([](CFileDialog&) { return IDCANCEL; });
  EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
  EXPECT_EQ(cancelled.GetPathName(), CString());
}

TEST_F(FileDialog, RealSaveBoxTakesATypedNameAndTellsTheChosenFilter) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QByteArray dir = folder.path().toUtf8();
  CFileDialog dialog(FALSE, "csv", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kSpectrumFilter);
  // The box reads the initial folder from `dir`'s buffer, so `dir` must live until DoModal
  // returns.
  dialog.m_ofn.lpstrInitialDir = dir.constData();
  dialog.m_ofn.nFilterIndex = 2;
  QStringList offered;
  const INT_PTR result = RunBox(dialog, [&](QFileDialog& box) {
    // Only the non-native box has the named combo box and line edit that this lambda drives.
    EXPECT_TRUE(box.testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(box.acceptMode(), QFileDialog::AcceptSave);
    offered = box.nameFilters();
    EXPECT_EQ(box.selectedNameFilter(), "IAEA SPE (*.spe)");
    auto* types = box.findChild<QComboBox*>("fileTypeCombo");
    auto* name = box.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_TRUE(types && name);
    // The combo counts from 0, so moving from 1 to 2 selects filter index 3 (N42), as checked
    // below.
    QTest::keyClick(types, Qt::Key_Down);  // from IAEA SPE to N42, as the user picks it
    EXPECT_EQ(types->currentIndex(), 2);
    QTest::keyClicks(name, "measured");
    QTest::keyClick(name, Qt::Key_Return);
  });
  ASSERT_EQ(result, IDOK);
  // Each semicolon-separated pattern list is offered with spaces instead.
  EXPECT_EQ(offered.value(0), "Spectrum files (*.spe *.n42 *.csv)");
  EXPECT_EQ(dialog.m_ofn.nFilterIndex, 3u);
  // The typed name gets the extension of the filter chosen in the box, not the constructor's
  // "csv".
  EXPECT_EQ(dialog.GetPathName(), CString((folder.path() + "/measured.n42").toUtf8().constData()));
  EXPECT_EQ(dialog.GetFileName(), CString("measured.n42"));
}

TEST_F(FileDialog, RealOpenBoxReturnsAnExistingFileAndCancelLeavesNoPath) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  QFile existing(folder.filePath("old.spe"));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.close();
  const QByteArray dir = folder.path().toUtf8();
  // OFN_FILEMUSTEXIST makes the box ask for an existing file, which is why old.spe is created
  // first.
  CFileDialog open(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, kSpectrumFilter);
  open.m_ofn.lpstrInitialDir = dir.constData();
  const INT_PTR result = RunBox(open, [&](QFileDialog& box) {
    EXPECT_EQ(box.fileMode(), QFileDialog::ExistingFile);
    auto* name = box.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    QTest::keyClicks(name, "old.spe");
    QTest::keyClick(name, Qt::Key_Return);
  });
  ASSERT_EQ(result, IDOK);
  EXPECT_EQ(open.GetPathName(), CString(folder.filePath("old.spe").toUtf8().constData()));
  // No filter index was set, so the box reports the first filter.
  EXPECT_EQ(open.m_ofn.nFilterIndex, 1u);

  CFileDialog cancelled(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST, kSpectrumFilter);
  cancelled.m_ofn.lpstrInitialDir = dir.constData();
  // Rejecting the box returns IDCANCEL and leaves no path behind.
  EXPECT_EQ(RunBox(cancelled, [](QFileDialog& box) { box.reject(); }), IDCANCEL);
  EXPECT_EQ(cancelled.GetPathName(), CString());
}

}  // namespace
}  // namespace ui_test
