// Snapshot files. Saving never loses the file already there: the bytes go to
// a new file beside it, are flushed to the disk, the new file is renamed over
// the old one (atomic on POSIX), and the folder is flushed so that the rename
// itself survives a crash. Every failure is an error value naming the system's
// reason; a temporary file left by a failure is removed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "quor/snapshot.hpp"

namespace quor {
namespace {

SnapshotError systemFault(const char* what, std::uint64_t offset, int error) {
  return {std::string(what) + ": " + std::strerror(error), offset};
}

// A descriptor closed when it goes out of scope (a close that matters is
// checked where it happens).
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  int release() { return std::exchange(fd, -1); }
};

SnapshotError writeAll(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return systemFault("cannot write the new file", done, errno);
    if (n == 0) return systemFault("cannot write the new file", done, ENOSPC);
    done += static_cast<std::size_t>(n);
  }
  return {};
}

// A name in the folder that no other saver uses: this process's id and a
// counter, created exclusively (a stale file of that name is tried past).
std::filesystem::path temporaryBeside(const std::filesystem::path& path, Descriptor& file, int& error) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    // std::to_string would export a table of the standard library's.
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".%ld.%u.tmp", static_cast<long>(::getpid()), counter++);
    // Appended piece by piece: GCC 12 at -O3 warns wrongly about "." + name.
    std::string name = ".";
    name += path.filename().native();
    name += suffix;
    std::filesystem::path tmp = path;
    tmp.replace_filename(name);
    file.fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file.fd >= 0) return tmp;
    error = errno;
    if (error != EEXIST) break;
  }
  return {};
}

}  // namespace

SnapshotError saveSnapshotFile(const QuorWorld& world, const std::filesystem::path& path) {
  return replaceFile(saveSnapshot(world), path);
}

SnapshotError replaceFile(std::span<const std::uint8_t> bytes, const std::filesystem::path& path) {
  if (path.filename().empty()) return {"no file name in the path", 0};
  Descriptor file;
  int error = 0;
  const std::filesystem::path tmp = temporaryBeside(path, file, error);
  if (file.fd < 0) return systemFault("cannot create a file in the folder", 0, error);

  SnapshotError result = writeAll(file.fd, bytes);
  if (result.ok() && ::fsync(file.fd) != 0) result = systemFault("cannot flush the new file", bytes.size(), errno);
  if (result.ok() && ::close(file.release()) != 0) {
    result = systemFault("cannot close the new file", bytes.size(), errno);
  }
  if (result.ok() && ::rename(tmp.c_str(), path.c_str()) != 0) {
    result = systemFault("cannot rename the new file over the old", bytes.size(), errno);
  }
  if (!result.ok()) {
    ::unlink(tmp.c_str());
    return result;
  }
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  Descriptor dir{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (dir.fd < 0 || ::fsync(dir.fd) != 0) return systemFault("cannot flush the folder", bytes.size(), errno);
  return {};
}

SnapshotError readFile(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes) {
  Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) return systemFault("cannot open", 0, errno);
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) return systemFault("cannot read", 0, errno);
  if (!S_ISREG(info.st_mode)) return {"not a regular file", 0};
  // Read to the end, whatever the size said: the file may change meanwhile.
  std::vector<std::uint8_t> read(static_cast<std::size_t>(info.st_size));
  std::size_t done = 0;
  for (;;) {
    if (done == read.size()) read.resize(read.size() + 4096);
    const ssize_t n = ::read(file.fd, read.data() + done, read.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return systemFault("cannot read", done, errno);
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  read.resize(done);
  bytes = std::move(read);
  return {};
}

SnapshotError loadSnapshotFile(const std::filesystem::path& path, QuorWorld& into) {
  std::vector<std::uint8_t> bytes;
  SnapshotError error = readFile(path, bytes);
  return error.ok() ? loadSnapshot(bytes, into) : error;
}

}  // namespace quor
