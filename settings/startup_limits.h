#pragma once

#include <optional>
#include <string>
#include <vector>

#include "presentation/limits.h"

namespace orvante::settings {

// The limits the program runs with, and what kept any line of their file from being used.
struct LimitsInForce {
  std::string path;  // the limits file
  presentation::LimitsTable table{};
  // Texts for the status line and the station window, in line order: "limits.ini line 7:
  // no field has the caption "CIP tmp 1"", or why the whole file could not be read.
  std::vector<std::string> problems;
};

// The limits file that LIMITS_FILE names: unset, limits.ini in the folder of conf.ini; a
// relative path counts from that folder.
std::string LimitsPath(const std::optional<std::string>& setting,
                       const std::string& configuration_folder);

// Reads the limits file at path. No file means no limits and no problem.
LimitsInForce ReadLimits(const std::string& path);

// The limits at start-up. A missing limits.ini in the folder of conf.ini (LIMITS_FILE
// unset) is first written with DefaultLimitsFileText(), which sets no limits; a file
// LIMITS_FILE names is never written, and its absence is named.
LimitsInForce LoadStartupLimits(const std::optional<std::string>& setting,
                                const std::string& configuration_folder);

// The problems for the first status line: "; " before each of the first three, then
// "; 2 more in the station window"; empty without problems.
std::string LimitsProblemsStatus(const std::vector<std::string>& problems);

}  // namespace orvante::settings
