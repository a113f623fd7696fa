#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "presentation/limits.h"

namespace orvante::settings {

inline constexpr std::string_view kLimitsFileName = "limits.ini";

// A line of the limits file that was not used, or not wholly.
struct LimitsProblem {
  int line = 0;  // 1-based
  std::string reason;
};

struct LimitsFileContent {
  presentation::LimitsTable limits{};
  std::vector<LimitsProblem> problems;  // in line order
};

// Reads the text of a limits file. Lines end at CR LF or LF (a UTF-8 byte order mark
// before the first is skipped); blank lines and lines whose first non-blank character is
// ";" or "#" are comments, as is the rest of a line from a ";" or "#" after a blank.
// A section "[name]" names a field by its caption (blanks around it and letter case
// aside) or by its index 0 to 136; a field named by two sections takes the keys of both.
// Keys, upper-case in any case:
//   RED_LOW, YELLOW_LOW, YELLOW_HIGH, RED_HIGH   a number ("." decimals, an exponent allowed)
//   PERSISTENCE                                  a whole number of 1 or more (default 1)
//   YELLOW_TEXTS, RED_TEXTS                      texts separated by "|", for fields shown as
//                                                text; upper-cased
// An empty value leaves the key unset; the last value of a key wins. The limits given
// must rise strictly from RED_LOW over YELLOW_LOW and YELLOW_HIGH to RED_HIGH: a limit out
// of that order with one written on an earlier line is dropped. Every line that cannot be
// used whole is a problem with its line number and reason; the rest is used.
LimitsFileContent ParseLimitsFile(std::string_view text);

// A longer file is taken for something else and not read.
inline constexpr std::size_t kLimitsFileMaxBytes = 1 << 20;

struct LimitsFileRead {
  bool found = false;  // false: no file at the path, which means no limits at all
  std::string error;   // why a file that is there could not be read; empty when it was
  LimitsFileContent content;
};

// Reads and parses the limits file at path when it is a regular file (links followed) of
// at most kLimitsFileMaxBytes, without waiting on a FIFO or a device.
LimitsFileRead ReadLimitsFile(const std::string& path);

// The status line text of a problem: "limits.ini line 7: no field has the caption
// "CIP tmp 1"".
std::string LimitsProblemText(std::string_view file_name, const LimitsProblem& problem);

// The limits file written at first start: a comment on the form, then every field the grid
// shows, commented out, with its caption, unit and keys and no values. Parsed, it sets no
// limits and has no problems. Lines end in CR LF.
std::string DefaultLimitsFileText();

// The text of a limits file with the limits of one field replaced by `limits`, for the
// "Limits..." dialog: the field's keys are removed from every section that names it and
// written into the first of them; without such a section, a new one is put before the
// field's commented-out section of the default text, or at the end. A section of the
// field left with nothing but blank lines goes (the first one too when the field has no
// limits). Every other line is kept as it is; every line of the result ends in CR LF.
std::string WithFieldLimits(std::string_view text, decoding::FieldIndex field,
                            const presentation::FieldLimits& limits);

}  // namespace orvante::settings
