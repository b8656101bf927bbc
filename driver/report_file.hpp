// A report file that a reader sees whole or not at all: written to a
// temporary file beside it and renamed into place at the end, so a failed
// write leaves the previous report as it was. A path that is not a regular
// file (a terminal, a pipe, /dev/stdout) is written in place.
#pragma once

#include <string>
#include <string_view>

namespace quor::driver {

class ReportFile {
 public:
  ReportFile() = default;
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;
  /// Removes the temporary file of a report never committed.
  ~ReportFile();

  /// Creates the temporary file; empty on success, else "cannot write
  /// PATH: reason".
  std::string open(const std::string& path);
  bool isOpen() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }

  /// Appends; the first error is kept for commit().
  void write(std::string_view text);
  /// Writes out the rest and renames the file into place; empty on
  /// success, else "cannot write PATH: reason" (then nothing was replaced).
  std::string commit();
  /// Drops what was written; the previous report stays.
  void discard();

 private:
  void flushBuffer();
  std::string failure(const std::string& why) const;

  std::string path_;
  std::string temp_;  ///< empty when written in place
  int fd_ = -1;
  int errno_ = 0;
  std::string buffer_;
};

/// Whether two report paths name the same file (also when neither exists yet).
bool sameFile(const std::string& a, const std::string& b);

}  // namespace quor::driver
