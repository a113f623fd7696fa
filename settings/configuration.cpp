/*
 * Turns the text of conf.ini into a Configuration, starting from its defaults and applying each
 * KEY=VALUE line in order, so the last value of a key wins. Each line is split at its first "=",
 * its key trimmed and upper-cased, and the keys whose value keeps its case are dispatched before
 * the value is upper-cased for the rest. Lines or values that cannot be used as written add a
 * message naming their line to problems. LoadConfigurationFile reads the file with a byte cap and,
 * when that fails, returns the defaults with read_error instead of parsing; ParseServerList splits
 * the TCP_SERVERS value into host and port pairs.
 */
#include "settings/configuration.h"

#include "settings/small_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "decoding/conversions.h"

namespace orvante::settings {
namespace {

constexpr char kSeparator = '/';

// Only spaces are trimmed, not tabs; a text of spaces alone becomes empty.
std::string_view TrimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// A port written as a number, fractions rounded half to even; nullopt when the text is no
// number or names no TCP port.
std::optional<int> PortNumber(std::string_view text) {
  double value = 0.0;
  // The whole text must be a number: "80x" or a leading "+" fails. Rounded half to even, "8100.5"
  // gives 8100 and "8101.5" gives 8102.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  const std::optional<int> port = decoding::RoundHalfEven<int>(value);
  if (!port || *port < 0 || *port > 65535) return std::nullopt;
  return port;
}

// A whole number of 1 or more written in decimal digits; nullopt otherwise.
std::optional<int> PositiveCount(std::string_view text) {
  int count = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  // "0", "-3" and "12abc" give nullopt, as does a number too large for int, which from_chars
  // reports as out of range.
  if (error != std::errc() || end != text.data() + text.size() || count < 1) return std::nullopt;
  return count;
}

// YES and NO are the words of the on/off keys; any other value counts as NO but is named.
bool IsYesOrNo(std::string_view value) {
  return value == "YES" || value == "NO";
}

// Returns a pointer into keys for the key's field, or nullptr for any other key; SIDS_URL is not
// here, as its case is kept.
std::optional<std::string>* SharingKey(SharingKeys& keys, std::string_view key) {
  if (key == "SIDS") return &keys.sids;
  if (key == "CALLSIGN") return &keys.callsign;
  if (key == "LATITUDE") return &keys.latitude;
  if (key == "LONGITUDE") return &keys.longitude;
  if (key == "NORAD_ID") return &keys.norad_id;
  return nullptr;
}

std::string ConfigurationPath(const std::string& program_folder) {
  return program_folder + kSeparator + std::string(kConfigurationFileName);
}

}  // namespace

std::vector<ServerAddress> ParseServerList(std::string_view text, std::vector<std::string>& bad) {
  std::vector<ServerAddress> servers;
  std::size_t start = 0;
  // Runs once past the last comma, so the text after it is read; start becomes size + 1 after the
  // final entry. Empty entries, as in "a:1,,b:2" or an empty text, are skipped silently.
  while (start <= text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view entry = TrimBlanks(text.substr(start, end - start));
    start = end + 1;
    if (entry.empty()) continue;
    // The last colon splits off the port: in "[::1]:8100" the host "[::1]" loses its brackets,
    // giving "::1"; "::1:8100" leaves host "::1", which holds a colon and is cleared, so the entry
    // is bad.
    const std::size_t colon = entry.rfind(':');
    std::string_view host = colon == std::string_view::npos ? entry : entry.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
      host = host.substr(1, host.size() - 2);
    } else if (host.find(':') != std::string_view::npos) {
      host = {};  // an IPv6 address needs its brackets
    }
    // A missing colon, an unreadable port and an explicit 0 all end up as port 0 and mark the
    // entry bad.
    const int port =
        colon == std::string_view::npos ? 0 : PortNumber(entry.substr(colon + 1)).value_or(0);
    if (host.empty() || host.find(' ') != std::string_view::npos || port == 0) {
      bad.emplace_back(entry);
      continue;
    }
    servers.push_back(ServerAddress{std::string(host), port});
  }
  return servers;
}

Configuration ParseConfiguration(std::string_view text, const std::string& program_folder) {
  Configuration configuration;
  configuration.image_path = program_folder + kSeparator;
  std::string server_text;
  std::string port_text;

  std::size_t start = 0;
  int line_number = 0;
  // line_number is captured by reference, so each message names the line being read when it is
  // raised.
  const auto problem = [&configuration, &line_number](const std::string& text_of_problem) {
    configuration.problems.push_back(std::string(kConfigurationFileName) + " line " +
                                     std::to_string(line_number) + ": " + text_of_problem);
  };
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // A CR LF pair ends one line, not two, keeping line numbers right; a lone CR or LF also ends a
    // line, and a last line without an ending is read too.
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++start;
    ++line_number;

    // Only a "#" in the first column makes a comment; "  # x" without "=" is reported as no
    // KEY=VALUE.
    if (line.empty() || line.front() == '#') continue;
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) {
      if (!TrimBlanks(line).empty()) problem("no KEY=VALUE, line skipped");
      continue;
    }
    const std::string key = UpperCase(TrimBlanks(line.substr(0, equals)));
    const std::string_view raw_value = TrimBlanks(line.substr(equals + 1));
    const auto unreadable = [&](std::string_view wanted, std::string_view taken) {
      problem("cannot read " + key + "=" + std::string(raw_value) + " (" + std::string(wanted) +
              "); " + std::string(taken));
    };
    // Called only with upper-cased values, so "yes" counts as YES; any other text gives false and
    // a problem.
    const auto on_off = [&](const std::string& value) {
      if (!IsYesOrNo(value)) unreadable("YES or NO", "NO taken");
      return value == "YES";
    };

    if (key == "IMAGE_PATH") {
      configuration.image_path = raw_value;
      configuration.image_path_set = true;
      continue;
    }
    if (key == "CAPTURE_FOLDER") {
      if (raw_value.empty()) {
        configuration.capture_folder.reset();
      } else {
        configuration.capture_folder = std::string(raw_value);
      }
      continue;
    }
    if (key == "ARCHIVE") {
      // An empty ARCHIVE= leaves an empty text set rather than unset, unlike LIMITS_FILE and the
      // keys below it.
      configuration.archive = raw_value;
      continue;
    }
    if (key == "LIMITS_FILE") {
      configuration.limits_file.reset();
      if (!raw_value.empty()) configuration.limits_file = std::string(raw_value);
      continue;
    }
    if (key == "SIDS_URL") {
      configuration.sharing.url = raw_value;
      continue;
    }
    if (key == "SATNOGS_DB_URL") {
      configuration.satnogs_db.url =
          raw_value.empty() ? std::string(SatnogsDbSettings::kDefaultUrl) : std::string(raw_value);
      continue;
    }
    if (key == "SATNOGS_DB_TOKEN") {
      configuration.satnogs_db.token.reset();
      if (!raw_value.empty()) configuration.satnogs_db.token = std::string(raw_value);
      continue;
    }
    if (key == "SERIAL_PORT") {
      configuration.serial.port.reset();
      if (!raw_value.empty()) configuration.serial.port = std::string(raw_value);
      continue;
    }
    if (key == "WEB_LISTEN") {
      configuration.web.listen =
          raw_value.empty() ? std::string(WebSettings::kDefaultListen) : std::string(raw_value);
      continue;
    }
    // From here on values are upper-cased, the sharing keys' included.
    const std::string value = UpperCase(raw_value);
    if (std::optional<std::string>* sharing_key = SharingKey(configuration.sharing, key)) {
      *sharing_key = value;
      continue;
    }
    if (key == "TCP_SERVER") {
      server_text = value;
      configuration.server.host = value;
    } else if (key == "TCP_PORT") {
      port_text = value;
      // An unreadable port leaves the port unset, so an earlier TCP_PORT line's value is lost as
      // well.
      configuration.server.port = PortNumber(value);
      if (!configuration.server.port) unreadable("a port from 0 to 65535", "no port");
    } else if (key == "TCP_SERVERS") {
      std::vector<std::string> bad;
      // The list replaces any earlier TCP_SERVERS line; bad entries are reported one by one while
      // the readable ones are kept.
      configuration.more_servers = ParseServerList(value, bad);
      for (const std::string& entry : bad) {
        problem("cannot read " + entry + " in TCP_SERVERS (host:port); entry skipped");
      }
      continue;
    } else if (key == "SCREENSHOT") {
      configuration.show_snapshot_button = on_off(value);
      continue;
    } else if (key == "RECONNECT") {
      configuration.reconnect = on_off(value);
      continue;
    } else if (key == "DUMP_LINES") {
      if (const std::optional<int> lines = PositiveCount(value)) {
        configuration.dump_lines = *lines;
      } else {
        // The value kept is the one before this line, which may come from an earlier DUMP_LINES
        // line.
        unreadable("a whole number of 1 or more",
                   std::to_string(configuration.dump_lines) + " kept");
      }
      continue;
    } else if (key == "SERIAL_BAUD") {
      if (const std::optional<int> baud = PositiveCount(value)) {
        configuration.serial.baud = *baud;
      } else {
        unreadable("a whole number of 1 or more",
                   std::to_string(configuration.serial.baud) + " kept");
      }
      continue;
    } else if (key == "RESTORE_HISTORY") {
      configuration.restore_history = on_off(value);
      continue;
    } else if (key == "ROLLING_HISTORY") {
      configuration.rolling_history = on_off(value);
      continue;
    } else if (key == "WEB") {
      configuration.web.on = on_off(value);
      continue;
    } else {
      problem(key.empty() ? std::string("no key before \"=\", line skipped")
                          : "unknown key " + key);
      continue;
    }
    // Only TCP_SERVER and TCP_PORT reach this line; the label is rebuilt after each, with an empty
    // part for one not yet given: TCP_SERVER=a alone gives "[A:]".
    configuration.address_label = "[" + server_text + ":" + port_text + "]";
  }
  // Set even when problems were found: the file was read and its usable lines applied.
  configuration.file_read = true;
  return configuration;
}

Configuration LoadConfiguration(const std::string& program_folder) {
  return LoadConfigurationFile(ConfigurationPath(program_folder), program_folder);
}

// On a failed read no line is parsed, so problems stays empty and file_read false; image_path
// still gets its folder default.
Configuration LoadConfigurationFile(const std::string& path, const std::string& base_folder) {
  std::string content;
  std::string error;
  if (!ReadSmallFile(path, kConfigurationMaxBytes, content, error)) {
    Configuration defaults;
    defaults.image_path = base_folder + kSeparator;
    defaults.read_error = error;
    return defaults;
  }
  return ParseConfiguration(content, base_folder);
}

std::string ConfigurationMissingText(const std::string& program_folder, const std::string& reason) {
  return ConfigurationPath(program_folder) + " could not be read: " + reason + "; default settings";
}

}  // namespace orvante::settings
