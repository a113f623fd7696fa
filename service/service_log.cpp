/*
 * Formats log lines and writes them to a file descriptor. LogLine puts the syslog level digit in
 * front, turns control characters into spaces so the text stays on one line, masks URL passwords
 * and adds the newline. Log passes each finished line to its sink.
 */
#include "service/service_log.h"

#include <unistd.h>

#include <cerrno>

namespace orvante::service {
namespace {

// Hides the password of every "://user:password@" in line.
void HidePasswords(std::string& line) {
  std::size_t from = 0;
  while ((from = line.find("://", from)) != std::string::npos) {
    // The authority part ends at the first space, slash, '?' or '#' after the "://".
    from += 3;
    const std::size_t end = line.find_first_of(" /?#", from);
    const std::size_t authority_end = end == std::string::npos ? line.size() : end;
    const std::size_t at = line.rfind('@', authority_end);
    if (at == std::string::npos || at < from) continue;
    const std::size_t colon = line.find(':', from);
    if (colon == std::string::npos || colon > at) continue;
    // "://user:pw@host" becomes "://user:***@host". The search goes on from just after the "://"
    // that was handled.
    line.replace(colon + 1, at - colon - 1, "***");
  }
}

}  // namespace

std::string LogLine(LogLevel level, std::string_view text) {
  std::string line = "<";
  // Levels 3 to 7 each give one digit, so Warning becomes "<4>".
  line += static_cast<char>('0' + static_cast<int>(level));
  line += '>';
  const std::size_t start = line.size();
  line.append(text);
  for (std::size_t i = start; i < line.size(); ++i) {
    const auto octet = static_cast<unsigned char>(line[i]);
    if (octet < 0x20 || octet == 0x7F) line[i] = ' ';
  }
  HidePasswords(line);
  line += '\n';
  return line;
}

Log::Log(int fd)
    : sink_([fd](const std::string& line) {
        std::size_t done = 0;
        while (done < line.size()) {
          const ssize_t written = write(fd, line.data() + done, line.size() - done);
          // A write interrupted by a signal is retried. On any other error, or a write of zero
          // bytes, the rest of the line is dropped.
          if (written < 0 && errno == EINTR) continue;
          if (written <= 0) return;
          done += static_cast<std::size_t>(written);
        }
      }) {}

void Log::Write(LogLevel level, std::string_view text) {
  sink_(LogLine(level, text));
}

}  // namespace orvante::service
