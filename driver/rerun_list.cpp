/*
 * Reads a rerun file whole, then takes the names from a JSON report or from plain lines, adding
 * each name once, in file order, through addOnce(). A read or format problem comes back as a
 * message.
 */
#include "rerun_list.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

namespace quor::driver {
namespace {

void addOnce(std::vector<std::string>& names, std::string name) {
  if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
}

}  // namespace

std::string readRerunList(const std::string& path, std::vector<std::string>& names) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "cannot read " + path + ": " + std::strerror(errno);
  std::string text;
  try {  // a read error (a folder, say) throws from the stream's buffer
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    return "cannot read " + path + ": " + std::strerror(errno);
  }
  if (in.bad()) return "cannot read " + path + ": " + std::strerror(errno);
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  // Only the first non-blank character decides: a line list whose first name starts with '{' is
  // read as JSON.
  if (first != std::string::npos && text[first] == '{') {
    // Parsed without exceptions; invalid JSON comes back discarded.
    const nlohmann::json report = nlohmann::json::parse(text, nullptr, false);
    if (report.is_discarded() || !report.contains("results") || !report["results"].is_array()) {
      return path + " is not a JSON report of quor_driver";
    }
    for (const nlohmann::json& result : report["results"]) {
      if (!result.is_object() || !result.contains("name") || !result["name"].is_string() ||
          !result.contains("outcome") || !result["outcome"].is_string()) {
        return path + " has a result without a name or an outcome";
      }
      const std::string outcome = result["outcome"];
      // Every outcome other than passed or skipped counts, and a name seen again is not added
      // twice.
      if (outcome != "passed" && outcome != "skipped") addOnce(names, result["name"]);
    }
    // A run that stopped early names no failure for the cases it never ran:
    // "nothing to run again" would pass it off as a green run.
    const bool stopped = (report.contains("error") && !report["error"].is_null()) ||
                         (report.contains("interrupted_by") && report["interrupted_by"] != 0);
    if (names.empty() && stopped) return path + " is the report of a run that stopped early: it names no case to run";
    return {};
  }
  // Each line once, without a trailing \r, empty lines skipped: "a\r\n\nb" gives a and b.
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) addOnce(names, std::move(line));
    at = end + 1;
  }
  return {};
}

}  // namespace quor::driver
