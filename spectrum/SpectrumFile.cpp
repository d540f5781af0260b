// Saving without a half-written file, and loading no more than a spectrum
// file can hold.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <random>

#include "spectrum/Spectrum.h"
#include "spectrum/SpectrumFormats.h"

namespace {

bool Fail(std::string* error, const char* verb, const std::string& path, const std::string& why) {
  if (error) {
    std::string text = verb;
    text.append(" \"").append(path).append("\": ").append(why);
    *error = std::move(text);
  }
  return false;
}

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// A temporary name beside the target that no one else uses: hidden, short
// enough for the file system whatever the target's length, and created
// with O_EXCL so that it is ours. The mode is that of any new file (0666
// less the umask), set by open itself.
int CreateTemporary(const std::string& folder, const std::string& name, std::string* tempPath) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  std::string stem(1, '.');
  stem.append(name, 0, 200).append(1, '.');
  for (int attempt = 0; attempt < 100; ++attempt) {
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string suffix(8, '0');
    for (char& c : suffix) c = kDigits[random() % 36];
    tempPath->assign(folder).append(1, '/').append(stem).append(suffix).append(".tmp");
    const int fd = ::open(tempPath->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

bool SaveSpectrum(const std::string& path, const Spectrum& spectrum, SpectrumFormat format, std::string* error) {
  if (const auto why = spectrum_io::Unwritable(spectrum)) return Fail(error, "Cannot save", path, *why);
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return Fail(error, "Cannot save", path, std::strerror(EISDIR));
  if (name.size() > NAME_MAX) return Fail(error, "Cannot save", path, std::strerror(ENAMETOOLONG));

  const std::string bytes = FormatSpectrum(spectrum, format);
  std::string temp;
  const int fd = CreateTemporary(folder, name, &temp);
  if (fd < 0) return Fail(error, "Cannot save", path, std::strerror(errno));
  int fault = 0;
  if (!WriteAll(fd, bytes) || ::fsync(fd) != 0) fault = errno;
  // A failed close can be the first word of a failed write (NFS, quotas).
  if (::close(fd) != 0 && !fault && errno != EINTR) fault = errno;
  if (!fault && ::rename(temp.c_str(), path.c_str()) != 0) fault = errno;
  if (fault) {
    ::unlink(temp.c_str());
    return Fail(error, "Cannot save", path, std::strerror(fault));
  }
  // The rename itself lasts only once the folder is on disk. Some file
  // systems cannot sync a folder (EINVAL); the file is saved all the same.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    const bool synced = ::fsync(dir) == 0 || errno == EINVAL || errno == EROFS;
    const int syncError = errno;
    ::close(dir);
    if (!synced) return Fail(error, "Cannot save", path, std::strerror(syncError));
  }
  return true;
}

bool LoadSpectrum(const std::string& path, Spectrum* spectrum, std::string* error) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return Fail(error, "Cannot open", path, std::strerror(errno));
  struct stat st {};
  std::string why;
  std::string bytes;
  if (::fstat(fd, &st) != 0) {
    why = std::strerror(errno);
  } else if (S_ISDIR(st.st_mode)) {
    why = std::strerror(EISDIR);
  } else if (!S_ISREG(st.st_mode)) {
    why = "it is not a regular file";
  } else if (static_cast<std::uint64_t>(st.st_size) > kMaxSpectrumFileBytes) {
    why = "it is larger than 64 MiB";
  } else {
    // Read at most one byte past the limit: a file that grows while it is
    // read is refused as too large rather than followed.
    bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t done = 0;
    for (;;) {
      if (done == bytes.size()) {
        if (bytes.size() > kMaxSpectrumFileBytes) break;
        bytes.resize(std::min(bytes.size() * 2, kMaxSpectrumFileBytes + 1));
      }
      const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        why = std::strerror(errno);
        break;
      }
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    if (why.empty() && done > kMaxSpectrumFileBytes) why = "it is larger than 64 MiB";
  }
  ::close(fd);
  if (!why.empty()) return Fail(error, "Cannot open", path, why);
  Spectrum read;
  if (!ParseSpectrum(bytes, FormatOfPath(path), &read, &why)) return Fail(error, "Cannot open", path, why);
  *spectrum = std::move(read);
  return true;
}
