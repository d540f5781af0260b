// Profile settings on the application object, in a configuration folder of
// the test's own: round trips, removal, a restart, damaged files and a
// write that cannot be done.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ui/Profile.h"
#include "platform/ui/WinApp.h"

namespace {

// Each test gets its own temporary folder as XDG_CONFIG_HOME, so every profile file the tests
// write lands inside it. TearDown restores the earlier value, or unsets the variable if there was
// none.
class Profile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_home.isValid());
    // The value is saved only when the variable exists. An empty optional then means "unset", and
    // a variable that was set but empty comes back as set and empty.
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) m_saved = old;
    setenv("XDG_CONFIG_HOME", m_home.path().toUtf8().constData(), 1);
  }
  void TearDown() override {
    if (m_saved) setenv("XDG_CONFIG_HOME", m_saved->c_str(), 1); else unsetenv("XDG_CONFIG_HOME");
  }
  // This is where the profile file is expected under the temporary folder. The last test checks
  // that DefaultPath builds the same form of path from XDG_CONFIG_HOME.
  QString File() const { return m_home.path() + "/Tessaly/tessaly.ini"; }

  QTemporaryDir m_home;
  std::optional<std::string> m_saved;
};

TEST_F(Profile, ValuesRoundTripAndSurviveARestart) {
  // The values hold what an ini line format treats as special: line breaks, '=', brackets,
  // backslash escapes, non-ASCII UTF-8, control bytes and the empty string. Each must come back
  // byte for byte. The eight values are stored as File0 to File7.
  const std::vector<std::string> values = {"plain", "two\nlines\r\n", "a=b=c", "[not a section]", "back\\slash\\x41",
                                           "Zählrate µs ✓", "control\x01\x1b\x7f bytes", ""};
  {
    // The writing object lives only in this block, so everything below is read by fresh objects
    // that must load the file.
    CWinApp app("Tessaly");
    app.SetRegistryKey("Local AppWizard-Generated Applications");
    for (std::size_t i = 0; i < values.size(); ++i)
      ASSERT_TRUE(app.WriteProfileString("Recent File List", ("File" + std::to_string(i)).c_str(),
                                         CString(values[i].data(), static_cast<int>(values[i].size()))));
    // Section and key names with '=', ']' and line breaks must round-trip as well.
    ASSERT_TRUE(app.WriteProfileString("odd=section]\n", "key=with\nbreak", "v"));
    ASSERT_TRUE(app.WriteProfileInt("Settings", "Preset", -100000));
    ASSERT_TRUE(app.WriteProfileInt("Settings", "LogScale", 1));
  }
  QFileInfo info(File());
  ASSERT_TRUE(info.exists());
  // The folder must have neither the group-read nor the other-read permission bit set.
  EXPECT_EQ(QFileInfo(m_home.path() + "/Tessaly").permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
  CWinApp again("Tessaly");  // a new process reading the same file
  for (std::size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE(i);
    const CString read = again.GetProfileString("Recent File List", ("File" + std::to_string(i)).c_str(), "none");
    // The comparison uses the CString's length, not strlen, so the whole stored value is checked.
    EXPECT_EQ(std::string(static_cast<LPCTSTR>(read), static_cast<std::size_t>(read.GetLength())), values[i]);
  }
  EXPECT_EQ(again.GetProfileString("odd=section]\n", "key=with\nbreak"), CString("v"));
  EXPECT_EQ(static_cast<int>(again.GetProfileInt("Settings", "Preset", 7)), -100000);
  EXPECT_EQ(again.GetProfileInt("Settings", "LogScale", 0), 1u);
  EXPECT_EQ(again.GetProfileInt("Settings", "Missing", 42), 42u);
  // File0 holds "plain", which is not a number, so the default 9 is returned.
  EXPECT_EQ(again.GetProfileInt("Recent File List", "File0", 9), 9u);  // not a number
  EXPECT_EQ(again.GetProfileString("Nowhere", "x", "default"), CString("default"));

  // Removal of an entry, then of a section, kept across a restart.
  ASSERT_TRUE(again.WriteProfileString("Recent File List", "File0", nullptr));
  ASSERT_TRUE(again.WriteProfileString("Settings", nullptr, nullptr));
  CWinApp third("Tessaly");
  EXPECT_EQ(third.GetProfileString("Recent File List", "File0", "gone"), CString("gone"));
  EXPECT_EQ(third.GetProfileString("Recent File List", "File1"), CString("two\nlines\r\n"));
  EXPECT_EQ(third.GetProfileInt("Settings", "LogScale", 5), 5u);
  // Exactly one file in the folder means no temporary file was left behind by the writes.
  EXPECT_EQ(QDir(m_home.path() + "/Tessaly").entryList(QDir::Files | QDir::Hidden).size(), 1);  // no temporaries
}

// Each case writes raw bytes as the profile file, and then a fresh object reads it. The entry
// "good" reads as given, "bad" and "orphan" fall back to their defaults, and a later write must
// still succeed.
TEST_F(Profile, DamagedFileFallsBackToDefaultsForWhatCannotBeRead) {
  struct Case {
    const char* name;
    QByteArray text;
    const char* good;  // what the readable entry "good" reads, or null
  };
  // The huge file is a valid section header and entry followed by 3 << 20 = 3,145,728 'x' bytes
  // with no newline. The readable entry before them must still read "yes".
  QByteArray huge = "[S]\ngood=yes\n";
  huge += QByteArray(3 << 20, 'x');
  const std::vector<Case> cases = {
      {"garbage", QByteArray("\xff\xfe\x00\x01garbage\x80\n=\n[\n", 17), nullptr},
      {"truncated last line", "[S]\ngood=yes\nbad=no newl", "yes"},
      {"bad escape", "[S]\nbad=\\xZZ\ngood=yes\n", "yes"},
      {"entry before any section", "orphan=1\n[S]\ngood=yes\n", "yes"},
      {"huge", huge, "yes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The folder is made on every pass, since the first case runs before anything has created it.
    QDir().mkpath(m_home.path() + "/Tessaly");
    QFile file(File());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(c.text);
    file.close();
    CWinApp app("Tessaly");
    EXPECT_EQ(app.GetProfileString("S", "good", "default"), CString(c.good ? c.good : "default"));
    // No case gives "bad" a readable form: a line without its newline, a bad escape, or no such
    // key at all.
    EXPECT_EQ(app.GetProfileString("S", "bad", "default"), CString("default"));
    // "orphan" appears only before any section header, so it never belongs to section S.
    EXPECT_EQ(app.GetProfileInt("S", "orphan", 3), 3u);
    // A damaged file is replaced by a good one on the next write.
    EXPECT_TRUE(app.WriteProfileInt("S", "count", 2));
    // A second fresh object reads "count" back, which shows the damaged file was replaced by a
    // readable one.
    CWinApp after("Tessaly");
    EXPECT_EQ(after.GetProfileInt("S", "count", 0), 2u);
  }
}

TEST_F(Profile, FailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
  // Root ignores permission bits, so the chmod below would not make the write fail.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  CWinApp app("Tessaly");
  ASSERT_TRUE(app.WriteProfileString("S", "kept", "old"));
  QFile file(File());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The file's bytes are taken before the failed write, so they can be compared afterwards.
  const QByteArray before = file.readAll();
  file.close();
  const std::string folder = (m_home.path() + "/Tessaly").toStdString();
  // Mode 0500 gives the owner read and search on the folder but no write, so no file can be
  // created or replaced in it.
  ASSERT_EQ(::chmod(folder.c_str(), 0500), 0);
  EXPECT_FALSE(app.WriteProfileString("S", "kept", "new"));
  EXPECT_EQ(app.GetProfileString("S", "kept"), CString("old"));  // the cache did not take the failed write
  ::chmod(folder.c_str(), 0700);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The old file is untouched, byte for byte.
  EXPECT_EQ(file.readAll(), before);
  EXPECT_EQ(QDir(m_home.path() + "/Tessaly").entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// An absolute XDG_CONFIG_HOME is used as given. An empty or relative value, or an unset variable,
// falls back to HOME/.config.
TEST_F(Profile, ConfigurationFolderFollowsXdgWithHomeAsFallback) {
  struct Case {
    const char* xdg;  // null: unset
    const char* path;
  };
  // If HOME is unset, the expected fallback becomes "/.config/Tessaly/tessaly.ini".
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  const std::vector<Case> cases = {{"/somewhere", "/somewhere/Tessaly/tessaly.ini"},
                                   {"", nullptr},
                                   {"relative/dir", nullptr},
                                   {nullptr, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xdg ? c.xdg : "(unset)");
    if (c.xdg) setenv("XDG_CONFIG_HOME", c.xdg, 1); else unsetenv("XDG_CONFIG_HOME");
    // A null path in a case means the expected result is the HOME fallback.
    EXPECT_EQ(ui::Profile::DefaultPath(), c.path ? std::string(c.path) : home + "/.config/Tessaly/tessaly.ini");
  }
}

}  // namespace
