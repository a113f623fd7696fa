#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace orvante::service {

// The syslog levels the journal reads from a "<n>" at the start of a line on standard error.
enum class LogLevel { Error = 3, Warning = 4, Notice = 5, Info = 6, Debug = 7 };

// "<n>text\n": one line whatever text holds (line breaks and other control characters
// become spaces), with the password of any "scheme://user:password@" address replaced by
// "***", so that no line carries a secret a conf.ini address might hold.
std::string LogLine(LogLevel level, std::string_view text);

// The service's log: each event one line, written whole in one write.
class Log {
 public:
  using Sink = std::function<void(const std::string& line)>;

  // Lines go to the file descriptor (standard error: 2).
  explicit Log(int fd = 2);
  // Lines go to sink (tests).
  explicit Log(Sink sink) : sink_(std::move(sink)) {}

  void Write(LogLevel level, std::string_view text);
  void Error(std::string_view text) { Write(LogLevel::Error, text); }
  void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
  void Notice(std::string_view text) { Write(LogLevel::Notice, text); }
  void Info(std::string_view text) { Write(LogLevel::Info, text); }

 private:
  Sink sink_;
};

}  // namespace orvante::service
