// The cases to run again: those that did not pass in an earlier run's JSON
// report, or the names in a text file, one a line.
#pragma once

#include <string>
#include <vector>

namespace quor::driver {

/// Reads `path` into `names` (each once, in the file's order). A file whose
/// first character other than white space is '{' is a --json report: its
/// results whose outcome is neither "passed" nor "skipped" count. Empty on
/// success, else what is wrong with the file.
std::string readRerunList(const std::string& path, std::vector<std::string>& names);

}  // namespace quor::driver
