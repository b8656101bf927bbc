/*
 * Implements ReportFile: open() writes a non-regular path in place or creates a hidden temporary
 * file beside a regular one, write() gathers text and flushes it in 64 KiB pieces, and commit()
 * flushes, closes and renames the temporary over the path. The first write error is held in errno_
 * and turns commit() into a discard, which destruction also does. sameFile() compares report paths
 * that may not exist yet.
 */
#include "report_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

namespace quor::driver {
namespace {

/// Written out in pieces of this size, so a report never sits in memory.
constexpr std::size_t buffer_size = 1 << 16;

}  // namespace

ReportFile::~ReportFile() { discard(); }

std::string ReportFile::failure(const std::string& why) const { return "cannot write " + path_ + ": " + why; }

std::string ReportFile::open(const std::string& path) {
  discard();
  path_ = path;
  errno_ = 0;
  struct stat st {};
  // An existing path that is not a regular file is opened in place, not replaced; a directory is
  // refused with EISDIR's message.
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) return failure(std::strerror(EISDIR));
    fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    return fd_ < 0 ? failure(std::strerror(errno)) : std::string();
  }
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  // out/r.xml becomes out/.r.xml.XXXXXX, in the same folder so the later rename stays on one file
  // system.
  std::string name = dir + "." + base + ".XXXXXX";
  fd_ = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd_ < 0) return failure("cannot create a file in its folder: " + std::string(std::strerror(errno)));
  temp_ = name;
  // As an ordinary new file would have been created: 0666 less the umask.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd_, 0666 & ~mask);
  return {};
}

void ReportFile::write(std::string_view text) {
  buffer_.append(text);
  if (buffer_.size() >= buffer_size) flushBuffer();
}

void ReportFile::flushBuffer() {
  // Stops at the first error; errno_ then stays set, so each later flush writes nothing.
  for (std::size_t done = 0; errno_ == 0 && done < buffer_.size();) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as EIO, so the loop cannot spin.
    if (n <= 0) errno_ = n < 0 ? errno : EIO;
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  buffer_.clear();
}

std::string ReportFile::commit() {
  if (fd_ < 0) return failure("not open");
  flushBuffer();
  if (::close(std::exchange(fd_, -1)) != 0 && errno_ == 0) errno_ = errno;
  if (errno_ == 0 && !temp_.empty() && ::rename(temp_.c_str(), path_.c_str()) != 0) errno_ = errno;
  if (errno_ != 0) {
    const std::string why = failure(std::strerror(errno_));
    discard();
    return why;
  }
  temp_.clear();
  return {};
}

void ReportFile::discard() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
  buffer_.clear();
}

bool sameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  // equivalent() needs both paths to exist; otherwise absolute, normalized paths are compared, so
  // r.json and ./r.json match before either exists.
  if (std::filesystem::equivalent(a, b, ec) && !ec) return true;
  auto canonical = [](const std::string& path) {
    std::error_code e;
    const auto full = std::filesystem::weakly_canonical(std::filesystem::absolute(path, e), e);
    return e ? std::filesystem::path(path).lexically_normal() : full.lexically_normal();
  };
  return canonical(a) == canonical(b);
}

}  // namespace quor::driver
