/*
 * Reads, parses and rewrites the limits file, an INI-style text with one section per telemetry
 * field. Parser takes lines in order and tracks the field of the current section. It stores
 * numeric keys in read_ together with their line numbers, and once every line is read CheckOrder
 * accepts them in line order. Problems are then stably sorted by line. WithFieldLimits rewrites
 * one field's keys in an existing text and keeps all other lines. DefaultLimitsFileText builds a
 * fully commented template with a section for each field that IsPlaceholder does not exclude.
 */
#include "settings/limits_file.h"

#include "settings/small_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

#include "decoding/field_catalogue.h"
#include "presentation/value_texts.h"

namespace orvante::settings {
namespace {

using decoding::FieldCount;
using decoding::FieldIndex;
using presentation::FieldLimits;

// Every line written, by the default text and by WithFieldLimits alike, ends with CRLF, whatever
// the input used.
constexpr std::string_view kLineEnd = "\r\n";

// The four numeric limits in the order their values must rise.
constexpr std::array<std::string_view, 4> kNumberKeys = {"RED_LOW", "YELLOW_LOW", "YELLOW_HIGH",
                                                         "RED_HIGH"};
// Compared against keys already upper-cased, so "persistence" matches too.
constexpr std::string_view kPersistence = "PERSISTENCE";
constexpr std::string_view kYellowTexts = "YELLOW_TEXTS";
constexpr std::string_view kRedTexts = "RED_TEXTS";

// ReadSection reports these indices and DefaultLimitsFileText gives them no section.
bool IsPlaceholder(FieldIndex field) {
  return field == 44 || (field >= 82 && field <= 84);
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Only spaces and tabs; Lines has already removed a trailing CR.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back()))
    text.remove_suffix(1);
  return text;
}

// ASCII letters only; other bytes pass unchanged.
std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// The lines of a text without their ends, and without the byte order mark some editors
// put before the first.
std::vector<std::string_view> Lines(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    // A final line break adds no empty line: "A\n" gives just "A", while "A\n\nB" gives "A", ""
    // and "B".
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The line without its comment and the blanks around it; empty for a comment line.
std::string_view WithoutComment(std::string_view line) {
  line = Trim(line);
  if (!line.empty() && (line.front() == ';' || line.front() == '#')) return {};
  for (std::size_t k = 1; k < line.size(); ++k) {
    // A marker counts only after a blank, so "RED_LOW=5 ; note" gives "RED_LOW=5" while "x=a#b"
    // keeps "#b".
    if ((line[k] == ';' || line[k] == '#') && IsBlank(line[k - 1])) return Trim(line.substr(0, k));
  }
  return line;
}

// The field a section name names: by caption, letter case aside, or by index.
std::optional<FieldIndex> FieldNamed(std::string_view name) {
  name = Trim(name);
  if (name.empty()) return std::nullopt;
  const std::string upper = UpperCase(name);
  // Captions are tried before indices.
  for (FieldIndex field = 0; field < FieldCount; ++field) {
    if (UpperCase(decoding::FieldCaption(field)) == upper) return field;
  }
  int index = -1;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), index);
  // The digit check rejects signs that from_chars accepts: "-0" parses to 0 but is refused.
  if (error == std::errc() && end == name.data() + name.size() && index >= 0 &&
      index < FieldCount && name.find_first_not_of("0123456789") == std::string_view::npos) {
    return index;
  }
  return std::nullopt;
}

// The name inside "[...]", or nullopt for a line that is no section.
std::optional<std::string_view> SectionName(std::string_view line) {
  // Runs on text that WithoutComment has trimmed, so the brackets must be the first and last
  // characters of the line.
  if (line.size() < 2 || line.front() != '[' || line.back() != ']') return std::nullopt;
  return Trim(line.substr(1, line.size() - 2));
}

std::optional<double> ReadNumber(std::string_view text) {
  // from_chars rejects a leading '+', so "+2.5" needs the strip; "inf" and "nan" parse but fail
  // isfinite.
  if (text.starts_with('+')) text.remove_prefix(1);
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// Splits at '|', then trims and upper-cases each piece and skips empty ones: " on || Off " gives
// "ON" and "OFF".
std::vector<std::string> ReadTexts(std::string_view text) {
  std::vector<std::string> texts;
  while (true) {
    const std::size_t bar = text.find('|');
    const std::string_view one = Trim(text.substr(0, bar));
    if (!one.empty()) texts.push_back(UpperCase(one));
    if (bar == std::string_view::npos) break;
    text.remove_prefix(bar + 1);
  }
  return texts;
}

std::optional<std::size_t> NumberKeyIndex(std::string_view key) {
  const auto it = std::find(kNumberKeys.begin(), kNumberKeys.end(), key);
  if (it == kNumberKeys.end()) return std::nullopt;
  // Position 0 to 3, the same order NumberLimit and CheckOrder use.
  return static_cast<std::size_t>(it - kNumberKeys.begin());
}

bool IsFieldKey(std::string_view key) {
  return NumberKeyIndex(key) || key == kPersistence || key == kYellowTexts || key == kRedTexts;
}

// RED_LOW, YELLOW_LOW, YELLOW_HIGH or RED_HIGH of limits (a FieldLimits, const or not).
template <typename Limits>
auto& NumberLimit(Limits& limits, std::size_t index) {
  switch (index) {
    case 0:
      return limits.red_low;
    case 1:
      return limits.yellow_low;
    case 2:
      return limits.yellow_high;
    // Covers index 3 and any larger index.
    default:
      return limits.red_high;
  }
}

// A numeric limit as read, with its line, before the order check.
struct ReadLimit {
  // nullopt when the value was empty or not a number; a line of 0 means the key was never read.
  std::optional<double> value;
  int line = 0;
};

class Parser {
 public:
  // Single use: content_ is moved out at the end.
  LimitsFileContent Parse(std::string_view text) {
    const std::vector<std::string_view> lines = Lines(text);
    for (std::size_t k = 0; k < lines.size(); ++k) {
      // Problems carry 1-based line numbers.
      line_ = static_cast<int>(k) + 1;
      ReadLine(WithoutComment(lines[k]));
    }
    for (FieldIndex field = 0; field < FieldCount; ++field)
      CheckOrder(field);
    // CheckOrder adds its problems after all line problems; sorting puts them in file order, and
    // stability keeps the order of problems on one line.
    std::stable_sort(
        content_.problems.begin(), content_.problems.end(),
        [](const LimitsProblem& a, const LimitsProblem& b) { return a.line < b.line; });
    return std::move(content_);
  }

 private:
  void Problem(std::string reason) { content_.problems.push_back({line_, std::move(reason)}); }

  void ReadLine(std::string_view line) {
    if (line.empty()) return;
    if (line.front() == '[') {
      ReadSection(line);
    } else if (const std::size_t equals = line.find('='); equals != std::string_view::npos) {
      ReadKey(UpperCase(Trim(line.substr(0, equals))), Trim(line.substr(equals + 1)));
    } else {
      Problem("not a section, a KEY=value line or a comment");
    }
  }

  void ReadSection(std::string_view line) {
    // Any header resets the field, even an invalid one, so keys under a rejected header are
    // skipped without further problems.
    field_.reset();
    in_section_ = true;
    const std::optional<std::string_view> name = SectionName(line);
    if (!name) {
      Problem("a section name ends with \"]\"");
      return;
    }
    const std::optional<FieldIndex> field = FieldNamed(*name);
    if (!field) {
      Problem("no field has the caption or index \"" + std::string(*name) + "\"");
    } else if (IsPlaceholder(*field)) {
      Problem("field " + std::to_string(*field) + " is a placeholder that is never decoded");
    } else {
      field_ = field;
    }
  }

  void ReadKey(const std::string& key, std::string_view value) {
    if (!field_) {
      // A key of a section already named as a problem adds nothing to it.
      if (!in_section_) Problem(key + " comes before any section");
      return;
    }
    const auto i = static_cast<std::size_t>(*field_);
    FieldLimits& limits = content_.limits[i];
    if (const auto index = NumberKeyIndex(key)) {
      ReadLimit& limit = read_[i][*index];
      // A repeated key replaces the earlier read and its line; an empty value clears the limit
      // without a problem.
      limit = {std::nullopt, line_};
      if (value.empty()) return;
      limit.value = ReadNumber(value);
      if (!limit.value) Problem(key + " needs a number, not \"" + std::string(value) + "\"");
    } else if (key == kPersistence) {
      int count = 1;
      // from_chars accepts a '-' sign, so count < 1 rejects negatives; "3x" fails the end check
      // and leaves the earlier persistence in place.
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), count);
      if (value.empty()) {
        limits.persistence = 1;
      } else if (error != std::errc() || end != value.data() + value.size() || count < 1) {
        Problem("PERSISTENCE needs a whole number of 1 or more, not \"" + std::string(value) +
                "\"");
      } else {
        limits.persistence = count;
      }
    } else if (key == kYellowTexts || key == kRedTexts) {
      if (!presentation::ShowsText(*field_)) {
        Problem(key + " is for fields shown as text; \"" +
                std::string(decoding::FieldCaption(*field_)) + "\" shows a number");
        return;
      }
      (key == kYellowTexts ? limits.yellow_texts : limits.red_texts) = ReadTexts(value);
    } else {
      Problem("unknown key \"" + key + "\"");
    }
  }

  // Takes the numeric limits in the order of their lines; one out of order with a limit
  // taken before it is dropped.
  void CheckOrder(FieldIndex field) {
    const auto i = static_cast<std::size_t>(field);
    std::array<std::size_t, 4> order = {0, 1, 2, 3};
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return read_[i][a].line < read_[i][b].line; });
    FieldLimits& limits = content_.limits[i];
    for (const std::size_t k : order) {
      const ReadLimit& limit = read_[i][k];
      if (!limit.value) continue;
      std::string reason;
      for (std::size_t j = 0; j < kNumberKeys.size() && reason.empty(); ++j) {
        const std::optional<double>& taken = NumberLimit(limits, j);
        if (j == k || !taken) continue;
        // Strict on both sides: an equal value is out of order.
        const bool in_order = j < k ? *taken < *limit.value : *limit.value < *taken;
        if (!in_order) {
          reason = std::string(kNumberKeys[k]) + " " + presentation::LimitNumberText(*limit.value) +
                   (j < k ? " is not above " : " is not below ") + std::string(kNumberKeys[j]) +
                   " " + presentation::LimitNumberText(*taken);
        }
      }
      if (reason.empty()) {
        // A dropped limit is never taken, so later limits are checked only against accepted ones.
        NumberLimit(limits, k) = limit.value;
      } else {
        // Uses the limit's own line, since line_ now holds the last line of the file.
        content_.problems.push_back({limit.line, std::move(reason)});
      }
    }
  }

  LimitsFileContent content_;
  std::array<std::array<ReadLimit, 4>, FieldCount> read_{};
  std::optional<FieldIndex> field_;
  // Separates keys before any section, which are a problem, from keys under a rejected section,
  // which are not.
  bool in_section_ = false;
  int line_ = 0;
};

// Joins with the '|' that ReadTexts splits at.
std::string JoinTexts(const std::vector<std::string>& texts) {
  std::string joined;
  for (const std::string& text : texts) {
    if (!joined.empty()) joined += '|';
    joined += text;
  }
  return joined;
}

// Lines in the fixed key order; a persistence of 1, which an empty PERSISTENCE also reads as, is
// left out.
std::vector<std::string> KeyLines(const FieldLimits& limits) {
  std::vector<std::string> lines;
  for (std::size_t k = 0; k < kNumberKeys.size(); ++k) {
    const std::optional<double>& limit = NumberLimit(limits, k);
    if (limit) {
      lines.push_back(std::string(kNumberKeys[k]) + "=" + presentation::LimitNumberText(*limit));
    }
  }
  if (limits.persistence != 1) {
    lines.push_back(std::string(kPersistence) + "=" + std::to_string(limits.persistence));
  }
  if (!limits.yellow_texts.empty()) {
    lines.push_back(std::string(kYellowTexts) + "=" + JoinTexts(limits.yellow_texts));
  }
  if (!limits.red_texts.empty()) {
    lines.push_back(std::string(kRedTexts) + "=" + JoinTexts(limits.red_texts));
  }
  return lines;
}

std::string SectionLine(FieldIndex field) {
  const std::string_view caption = decoding::FieldCaption(field);
  std::string line = "[";
  // Falls back to the index when the caption is empty, which FieldNamed also accepts.
  line.append(caption.empty() ? std::to_string(field) : std::string(caption)).append("]");
  return line;
}

}  // namespace

LimitsFileRead ReadLimitsFile(const std::string& path) {
  LimitsFileRead read;
  struct stat info {};
  // Only ENOENT counts as not found; any other stat failure counts as found and leaves the reading
  // to report its reason.
  if (stat(path.c_str(), &info) != 0 && errno == ENOENT) return read;
  read.found = true;
  std::string text;
  // On a failed read content keeps its default and read.error holds the reason.
  if (ReadSmallFile(path, kLimitsFileMaxBytes, text, read.error))
    read.content = ParseLimitsFile(text);
  return read;
}

LimitsFileContent ParseLimitsFile(std::string_view text) {
  return Parser().Parse(text);
}

std::string LimitsProblemText(std::string_view file_name, const LimitsProblem& problem) {
  return std::string(file_name) + " line " + std::to_string(problem.line) + ": " + problem.reason;
}

std::string DefaultLimitsFileText() {
  static constexpr std::string_view kHead[] = {
      "; Limits of the ORVANTE-1 telemetry fields.",
      ";",
      "; A section names a field by its caption as the grid shows it, or by its index 0 to",
      "; 136. Its keys, each optional:",
      ";   RED_LOW, YELLOW_LOW, YELLOW_HIGH, RED_HIGH  numbers in the field's unit, rising",
      ";       in this order; a value that reaches a limit is in its range",
      ";   PERSISTENCE  how many samples in a row must fall in a new range before the",
      ";       field's state changes, both ways (default 1)",
      ";   YELLOW_TEXTS, RED_TEXTS  for fields shown as text: texts separated by \"|\"",
      "; Lines starting with \";\" or \"#\" are comments. No limits are set here: to set a",
      "; field's limits, remove the \";\" before its section and keys and write the values.",
  };
  std::string text;
  const auto line = [&text](std::string_view content) { text.append(content).append(kLineEnd); };
  for (const std::string_view head : kHead)
    line(head);
  for (FieldIndex field = 0; field < FieldCount; ++field) {
    if (IsPlaceholder(field)) continue;
    line("");
    // Sections start commented out with ';', in the form WithFieldLimits finds as the field's
    // commented section.
    line(std::string(";").append(SectionLine(field)));
    if (presentation::ShowsText(field)) {
      const std::vector<std::string_view> names = presentation::StateTexts(field);
      std::string known = ";; texts: ";
      // A text field without listed state texts gets this fixed hint instead.
      if (names.empty()) known += "command opcode names";
      for (std::size_t k = 0; k < names.size(); ++k)
        known.append(k > 0 ? "|" : "").append(names[k]);
      line(known);
      line(";YELLOW_TEXTS=");
      line(";RED_TEXTS=");
    } else {
      const std::string_view unit = decoding::UnitLabel(field);
      if (!unit.empty()) line(std::string(";; unit: ").append(unit));
      for (const std::string_view key : kNumberKeys)
        line(std::string(";").append(key).append("="));
    }
    line(";PERSISTENCE=1");
  }
  return text;
}

// Two passes: the first marks the field's key lines and sections, the second writes every kept
// line with CRLF and inserts the new keys.
std::string WithFieldLimits(std::string_view text, FieldIndex field, const FieldLimits& limits) {
  const std::vector<std::string_view> lines = Lines(text);
  std::vector<bool> dropped(lines.size(), false);
  std::optional<std::size_t> first_section, commented_section;
  // The sections of the field: header line and the line after their last.
  std::vector<std::pair<std::size_t, std::size_t>> sections;
  bool in_field = false;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string_view line = WithoutComment(lines[k]);
    if (line.empty()) {
      const std::string_view comment = Trim(lines[k]);
      if (!commented_section && !comment.empty()) {
        // substr(1) removes the first ';' or '#'; only the first commented header of the field is
        // recorded.
        const auto name = SectionName(Trim(comment.substr(1)));
        if (name && FieldNamed(*name) == field) commented_section = k;
      }
      continue;
    }
    if (line.front() == '[') {
      // A new header closes the field's previous section.
      if (in_field) sections.back().second = k;
      const auto name = SectionName(line);
      in_field = name && FieldNamed(*name) == field;
      if (in_field) {
        if (!first_section) first_section = k;
        // A section with no later header runs to the end of the text.
        sections.push_back({k, lines.size()});
      }
      continue;
    }
    const std::size_t equals = line.find('=');
    // Only the five known keys are dropped; unknown keys, comments and blanks stay.
    if (in_field && equals != std::string_view::npos &&
        IsFieldKey(UpperCase(Trim(line.substr(0, equals))))) {
      dropped[k] = true;
    }
  }
  const std::vector<std::string> keys = KeyLines(limits);
  // A section with nothing left but blank lines goes with its header, unless the keys
  // are written into it.
  for (const auto& [header, end] : sections) {
    // The first section is kept for the new keys. Example: with two [Temp] sections and new keys,
    // the second header goes if only blank or dropped lines remain in it.
    bool empty = keys.empty() || header != first_section;
    for (std::size_t k = header + 1; k < end && empty; ++k)
      empty = dropped[k] || Trim(lines[k]).empty();
    if (empty) dropped[header] = true;
  }

  std::string result;
  const auto append = [&result](std::string_view line) { result.append(line).append(kLineEnd); };
  const auto append_section = [&](bool blank_after) {
    append(SectionLine(field));
    for (const std::string& key : keys)
      append(key);
    if (blank_after) append("");
  };
  for (std::size_t k = 0; k < lines.size(); ++k) {
    // With no live section, the new section goes just above the commented one, with a blank line
    // after it.
    if (!first_section && !keys.empty() && commented_section == k) append_section(true);
    if (!dropped[k]) append(lines[k]);
    // Keys go right after the first header, ahead of any lines kept there.
    if (first_section == k && !dropped[k]) {
      for (const std::string& key : keys)
        append(key);
    }
  }
  if (!first_section && !commented_section && !keys.empty()) {
    // Otherwise the section is appended at the end, after a blank line when the text ends with a
    // non-blank one.
    if (!lines.empty() && !Trim(lines.back()).empty()) append("");
    append_section(false);
  }
  return result;
}

}  // namespace orvante::settings
