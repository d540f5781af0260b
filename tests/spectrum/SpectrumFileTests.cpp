// Saving and loading files: a save that fails, for whatever reason, says
// which file and why, leaves the earlier file as it was and no temporary
// file behind; a load refuses what it should not read before reading it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "spectrum/Spectrum.h"

namespace fs = std::filesystem;

namespace {

bool Root() { return ::geteuid() == 0; }

class SpectrumFile : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/spectrum-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
  }
  void TearDown() override {
    if (m_mounted) ::umount2(m_dir.c_str(), MNT_DETACH);
    fs::permissions(m_dir, fs::perms::owner_all, fs::perm_options::add);
    std::error_code ignored;
    fs::remove_all(m_dir, ignored);
  }

  std::string Path(const std::string& name) const { return m_dir + "/" + name; }

  static std::string Contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }
  static void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(m_dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  static Spectrum Sample() {
    Spectrum s;
    s.counts.assign(8192, 0);
    s.counts[10] = 2147483647;
    s.counts[11] = 3;
    s.realTime = 5;
    s.title = "sample";
    return s;
  }

  // A failed save: the message names the file and says `why`, the earlier
  // file is intact and the folder holds just what it held.
  void ExpectFailedSave(const std::string& path, const std::string& why) {
    const std::vector<std::string> before = Listing();
    std::error_code ignored;
    const std::string old = fs::is_regular_file(path, ignored) ? Contents(path) : "";
    std::string error;
    EXPECT_FALSE(SaveSpectrum(path, Sample(), SpectrumFormat::Spe, &error));
    EXPECT_EQ(error, "Cannot save \"" + path + "\": " + why);
    if (!old.empty()) {
      EXPECT_EQ(Contents(path), old);
    }
    EXPECT_EQ(Listing(), before);
  }

  std::string m_dir;
  bool m_mounted = false;
};

TEST_F(SpectrumFile, SavesOverAnEarlierFileAsANormalFile) {
  const std::string path = Path("x.spe");
  Write(path, "old");
  ::chmod(path.c_str(), 0600);
  std::string error;
  for (SpectrumFormat f : {SpectrumFormat::Spe, SpectrumFormat::N42, SpectrumFormat::Csv}) {
    ASSERT_TRUE(SaveSpectrum(path, Sample(), f, &error)) << error;
    EXPECT_EQ(Contents(path), FormatSpectrum(Sample(), f));
    Spectrum read;
    ASSERT_TRUE(LoadSpectrum(path, &read, &error)) << error;
    EXPECT_EQ(read.counts, Sample().counts);
  }
  EXPECT_EQ(Listing(), std::vector<std::string>{"x.spe"});
  // A new file, not the old one's mode: 0666 less the umask.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST_F(SpectrumFile, SavesWithAShortPathInTheWorkingFolder) {
  const std::string here = fs::current_path();
  fs::current_path(m_dir);
  std::string error;
  const bool saved = SaveSpectrum("plain.csv", Sample(), SpectrumFormat::Csv, &error);
  fs::current_path(here);
  EXPECT_TRUE(saved) << error;
  EXPECT_EQ(Listing(), std::vector<std::string>{"plain.csv"});
}

TEST_F(SpectrumFile, FailsIntoAFolderWithoutWritePermission) {
  if (Root()) GTEST_SKIP() << "a read-only folder does not stop root; run as an unprivileged user";
  const std::string path = Path("x.spe");
  Write(path, "old");
  ::chmod(m_dir.c_str(), 0555);
  ExpectFailedSave(path, "Permission denied");
}

TEST_F(SpectrumFile, FailsOntoAPathThatIsAFolder) {
  fs::create_directory(Path("folder.spe"));
  Write(Path("folder.spe/inside"), "x");
  ExpectFailedSave(Path("folder.spe"), "Is a directory");
  ExpectFailedSave(m_dir + "/", "Is a directory");
}

TEST_F(SpectrumFile, FailsWithANameTooLong) {
  ExpectFailedSave(Path(std::string(300, 'n') + ".spe"), "File name too long");
  // The longest name the folder allows is saved: the temporary name is kept short.
  std::string error;
  EXPECT_TRUE(SaveSpectrum(Path(std::string(251, 'n') + ".spe"), Sample(), SpectrumFormat::Spe, &error)) << error;
}

TEST_F(SpectrumFile, FailsIntoAMissingFolder) { ExpectFailedSave(Path("none/x.spe"), "No such file or directory"); }

TEST_F(SpectrumFile, FailsOntoAFullFileSystem) {
  if (!Root()) GTEST_SKIP() << "mounting a small file system needs root";
  ASSERT_EQ(::mount("tmpfs", m_dir.c_str(), "tmpfs", 0, "size=64k"), 0) << std::strerror(errno);
  m_mounted = true;
  const std::string path = Path("x.spe");
  Write(path, "old");
  // Fill what is left.
  {
    std::ofstream filler(Path("filler"), std::ios::binary);
    const std::string block(4096, 'f');
    for (int i = 0; i < 64 && filler; ++i) filler.write(block.data(), block.size());
  }
  ExpectFailedSave(path, "No space left on device");
}

// Without root, a full disk is stood in for by the limit on a file's size:
// the write fails the same way, part-way through.
TEST_F(SpectrumFile, FailsWhenAWriteIsCutShort) {
  const std::string path = Path("x.spe");
  Write(path, "old");
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipeFds[0]);
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::string error;
    const bool saved = SaveSpectrum(path, Sample(), SpectrumFormat::Spe, &error);
    if (!saved && ::write(pipeFds[1], error.data(), error.size()) < 0) ::_exit(2);
    ::_exit(saved ? 1 : 0);
  }
  ::close(pipeFds[1]);
  std::string error;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) error.append(buffer, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save did not fail";
  EXPECT_EQ(error, "Cannot save \"" + path + "\": File too large");
  EXPECT_EQ(Contents(path), "old");
  EXPECT_EQ(Listing(), std::vector<std::string>{"x.spe"});
}

TEST_F(SpectrumFile, RefusesASpectrumItCannotWrite) {
  Spectrum empty;
  Spectrum negative;
  negative.counts = {1, -1};
  std::string error;
  EXPECT_FALSE(SaveSpectrum(Path("x.spe"), empty, SpectrumFormat::Spe, &error));
  EXPECT_EQ(error, "Cannot save \"" + Path("x.spe") + "\": the spectrum has no channels");
  EXPECT_FALSE(SaveSpectrum(Path("x.spe"), negative, SpectrumFormat::N42, &error));
  EXPECT_NE(error.find("negative"), std::string::npos) << error;
  EXPECT_TRUE(Listing().empty());
}

struct LoadCase {
  const char* name;
  const char* why;
};

TEST_F(SpectrumFile, LoadRefusesWithTheFileAndTheReason) {
  Write(Path("garbage.spe"), std::string("\x01\x02\x03\xff\xfe", 5));
  Write(Path("negative.csv"), "1\n-4\n");
  fs::create_directory(Path("folder.n42"));
  ASSERT_EQ(::mkfifo(Path("fifo.spe").c_str(), 0600), 0);
  const LoadCase cases[] = {
      {"garbage.spe", "it is not a spectrum file this program reads"},
      {"negative.csv", "line 2: the count \"-4\" is negative"},
      {"folder.n42", "Is a directory"},
      {"fifo.spe", "it is not a regular file"},
      {"missing.spe", "No such file or directory"},
  };
  for (const LoadCase& c : cases) {
    Spectrum s;
    s.title = "kept";
    std::string error;
    EXPECT_FALSE(LoadSpectrum(Path(c.name), &s, &error)) << c.name;
    EXPECT_EQ(error, "Cannot open \"" + Path(c.name) + "\": " + c.why);
    EXPECT_EQ(s.title, "kept");
  }
}

// A sparse file of some gigabytes is refused from its size, before a byte
// is read (reading it would take long and the memory for it).
TEST_F(SpectrumFile, LoadRefusesAHugeFileUnread) {
  const std::string path = Path("huge.spe");
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, off_t{4} << 30), 0);
  ::close(fd);
  Spectrum s;
  std::string error;
  EXPECT_FALSE(LoadSpectrum(path, &s, &error));
  EXPECT_EQ(error, "Cannot open \"" + path + "\": it is larger than 64 MiB");
  // Just under the limit is still read, and refused for its content.
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(kMaxSpectrumFileBytes)), 0);
  EXPECT_FALSE(LoadSpectrum(path, &s, &error));
  EXPECT_EQ(error, "Cannot open \"" + path + "\": it is not a spectrum file this program reads");
}

TEST_F(SpectrumFile, ExtensionBreaksATieOnly) {
  // An SPE file named .csv is still read as SPE.
  Spectrum s;
  s.counts = {1, 2};
  Write(Path("spe.csv"), FormatSpectrum(s, SpectrumFormat::Spe));
  Spectrum read;
  std::string error;
  ASSERT_TRUE(LoadSpectrum(Path("spe.csv"), &read, &error)) << error;
  EXPECT_EQ(read.counts, s.counts);
}

}  // namespace
