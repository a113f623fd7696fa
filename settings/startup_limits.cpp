/*
 * Turns the LIMITS_FILE setting and the configuration folder into the limits the program starts
 * with. LimitsPath picks the file, ReadLimits reads it through ReadLimitsFile and turns each parse
 * problem into a status text, and LoadStartupLimits chooses between reading and writing the
 * default. A missing default-named file is written with DefaultLimitsFileText(), so its limits are
 * always empty. A missing file that the setting names is only reported. LimitsProblemsStatus
 * shortens the problem list for the status line.
 */
#include "settings/startup_limits.h"

#include <filesystem>
#include <system_error>

#include "export/safe_file.h"
#include "settings/limits_file.h"

namespace orvante::settings {
namespace {

namespace fs = std::filesystem;

}  // namespace

std::string LimitsPath(const std::optional<std::string>& setting,
                       const std::string& configuration_folder) {
  const fs::path folder(configuration_folder);
  // std::filesystem's "/" replaces the folder when the setting is absolute. The setting
  // "lim/a.ini" gives "/opt/orvante/lim/a.ini", while "/etc/a.ini" stays "/etc/a.ini".
  if (!setting || setting->empty()) return (folder / kLimitsFileName).string();
  return (folder / *setting).string();
}

LimitsInForce ReadLimits(const std::string& path) {
  LimitsInForce limits;
  limits.path = path;
  const LimitsFileRead read = ReadLimitsFile(path);
  if (!read.found) return limits;
  if (!read.error.empty()) {
    // The table stays empty, so an unreadable file sets no limits at all, not a part of them.
    limits.problems.push_back(path + " could not be read: " + read.error + "; no limits");
    return limits;
  }
  limits.table = read.content.limits;
  // Problems name only the file name, not the whole path.
  const std::string name = fs::path(path).filename().string();
  for (const LimitsProblem& problem : read.content.problems)
    limits.problems.push_back(LimitsProblemText(name, problem));
  return limits;
}

LimitsInForce LoadStartupLimits(const std::optional<std::string>& setting,
                                const std::string& configuration_folder) {
  const std::string path = LimitsPath(setting, configuration_folder);
  std::error_code error;
  // symlink_status does not follow links, so a dangling link counts as present and is never
  // overwritten by the default text. The error_code keeps a failing check from throwing.
  if (fs::exists(fs::symlink_status(path, error))) return ReadLimits(path);
  LimitsInForce limits;
  limits.path = path;
  if (setting && !setting->empty()) {
    limits.problems.push_back("no limits file " + path + "; no limits");
    return limits;
  }
  const std::string reason = exports::WriteFileSafely(path, DefaultLimitsFileText());
  if (!reason.empty()) limits.problems.push_back(path + " could not be written: " + reason);
  return limits;
}

std::string LimitsProblemsStatus(const std::vector<std::string>& problems) {
  constexpr std::size_t kNamed = 3;
  std::string text;
  for (std::size_t i = 0; i < problems.size() && i < kNamed; ++i)
    text += "; " + problems[i];
  // With five problems the text is "; a; b; c; 2 more in the station window".
  if (problems.size() > kNamed)
    text += "; " + std::to_string(problems.size() - kNamed) + " more in the station window";
  return text;
}

}  // namespace orvante::settings
