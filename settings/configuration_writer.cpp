/*
 * Sets one key in a conf.ini text and writes such a text to disk. SetConfigurationKey finds the
 * key's last line through LastLineOf, which splits lines at CR, LF or CRLF and compares keys in
 * KeyOf's trimmed, upper-cased form. It then either replaces that line's content or appends a new
 * line. WriteConfigurationFile first asks HoldsToken, through ParseConfiguration, whether the text
 * sets a token. If so, it narrows the file's mode to 0600 before WriteFileSafely writes the text.
 */
#include "settings/configuration_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "export/safe_file.h"
#include "settings/configuration.h"

namespace orvante::settings {
namespace {

// Byte span of one line within the whole text, with end exclusive.
struct Line {
  std::size_t start = 0;
  std::size_t end = 0;  // before the line end
};

// Empty for a blank line, a '#' line, a line without '=' or a key of only spaces; trims spaces but
// not tabs, so " host = x" gives "HOST".
std::string KeyOf(std::string_view line) {
  if (line.empty() || line.front() == '#') return {};
  const auto equals = line.find('=');
  if (equals == std::string_view::npos) return {};
  std::string_view key = line.substr(0, equals);
  const auto first = key.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  key = key.substr(first, key.find_last_not_of(' ') - first + 1);
  std::string upper(key);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// The appended '=' lets KeyOf treat a bare key as a setting line, so both sides are compared in
// the same form.
std::string UpperKey(std::string_view key) {
  return KeyOf(std::string(key) + "=");
}

// The last line setting key, split as ParseConfiguration splits lines.
std::optional<Line> LastLineOf(std::string_view text, const std::string& key) {
  std::optional<Line> found;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    // Each later match overwrites found, so the last setting line wins.
    if (KeyOf(text.substr(start, end - start)) == key) found = Line{start, end};
    start = end + 1;
    // CRLF counts as one line end, not two: in "A=1\r\nB=2" end is 3 and start moves to 5.
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++start;
  }
  return found;
}

}  // namespace

std::string SetConfigurationKey(std::string_view text, std::string_view key,
                                std::string_view value) {
  const std::string upper = UpperKey(key);
  const std::string setting = upper + "=" + std::string(value);
  std::string result(text);
  if (const std::optional<Line> line = LastLineOf(text, upper)) {
    // Only the span before the line end is replaced, so the line's own ending and every other line
    // stay as they were.
    result.replace(line->start, line->end - line->start, setting);
    return result;
  }
  // Any CRLF anywhere makes the whole text count as CRLF.
  const std::string_view line_end = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
  // Starts the new setting on its own line when the text ends mid-line.
  if (!result.empty() && result.back() != '\n' && result.back() != '\r') result += line_end;
  result += setting;
  result += line_end;
  return result;
}

bool HoldsToken(std::string_view text) {
  return ParseConfiguration(text, ".").satnogs_db.token.has_value();
}

std::string WriteConfigurationFile(const std::string& path, std::string_view text) {
  if (HoldsToken(text)) {
    // The safe write's temporary file takes the mode of the file it replaces: narrow that
    // first, or make an empty one with the narrow mode.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) return std::strerror(errno);
    struct stat info {};
    // Only a regular file gets fchmod; otherwise changed stays 0 and the write goes ahead.
    const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    const int changed = regular ? fchmod(fd, 0600) : 0;
    // errno is saved before close, which may overwrite it.
    const int error = errno;
    close(fd);
    if (changed != 0) return std::strerror(error);
  }
  return exports::WriteFileSafely(path, text);
}

}  // namespace orvante::settings
