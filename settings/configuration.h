#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvante::settings {

// Where the live client connects; each part unset when "conf.ini" does not name it.
struct ServerSettings {
  std::optional<std::string> host;
  std::optional<int> port;
};

// One more KISS server of TCP_SERVERS: a host (upper-cased, as TCP_SERVER's) and its port.
struct ServerAddress {
  std::string host;
  int port = 0;
  friend bool operator==(const ServerAddress&, const ServerAddress&) = default;
};

// TCP_SERVERS="host:port,host:port": the entries that could be read, in the order written.
// A host in square brackets may hold colons ("[::1]:8100"). Only the service connects to
// them; the window keeps its one server of TCP_SERVER and TCP_PORT.
std::vector<ServerAddress> ParseServerList(std::string_view text, std::vector<std::string>& bad);

// The texts of the frame-sharing keys as written, each unset when "conf.ini" does not name
// it; CheckSharing in forwarding_settings.h judges them. SIDS_URL keeps its case.
struct SharingKeys {
  std::optional<std::string> sids;
  std::optional<std::string> url;
  std::optional<std::string> callsign;
  std::optional<std::string> latitude;
  std::optional<std::string> longitude;
  std::optional<std::string> norad_id;
};

// Where the SatNOGS database fetch asks, and the user's API token for it. The token is a
// secret: no text the program shows or logs ever holds it.
struct SatnogsDbSettings {
  static constexpr std::string_view kDefaultUrl = "https://db.satnogs.org/api/";
  std::string url = std::string(kDefaultUrl);  // SATNOGS_DB_URL, case kept
  std::optional<std::string> token;            // SATNOGS_DB_TOKEN, case kept; unset when empty
};

// The TNC on a serial line: its device and speed.
struct SerialSettings {
  static constexpr int kDefaultBaud = 9600;
  std::optional<std::string> port;  // SERIAL_PORT, case kept; unset when absent or empty
  int baud = kDefaultBaud;          // SERIAL_BAUD; a value below 1 or no number is ignored
};

// The station's read-only web page.
struct WebSettings {
  static constexpr std::string_view kDefaultListen = "127.0.0.1:8088";
  bool on = false;                                   // WEB=YES
  std::string listen = std::string(kDefaultListen);  // WEB_LISTEN as written: host:port
};

// What "conf.ini" sets at start-up.
struct Configuration {
  static constexpr int kDefaultDumpLines = 10000;

  ServerSettings server;
  // TCP_SERVERS: the servers beside TCP_SERVER; empty when absent.
  std::vector<ServerAddress> more_servers;
  // Prefix of snapshot file names: a folder only when it ends in the separator. Keeps the
  // case the user wrote, since file names here are case-sensitive.
  std::string image_path;
  bool image_path_set = false;  // IMAGE_PATH was given
  // CAPTURE_FOLDER as written (case kept); unset when absent or empty.
  std::optional<std::string> capture_folder;
  // "[SERVER:PORT]" after the last server or port line; unset when there was none.
  std::optional<std::string> address_label;
  bool show_snapshot_button = true;
  // RECONNECT=YES: the live road connects again by itself after a failed or lost connection.
  bool reconnect = false;
  // DUMP_LINES: the most lines the dump tab keeps; a value below 1 or no number is ignored.
  int dump_lines = kDefaultDumpLines;
  // ARCHIVE as written (case kept): unset for the archive beside the program, "NO" in any
  // case for none, otherwise the archive file's path.
  std::optional<std::string> archive;
  // LIMITS_FILE as written (case kept): the limits file's path (a relative one counts from
  // the folder of conf.ini); unset when absent or empty, for limits.ini beside conf.ini.
  std::optional<std::string> limits_file;
  // RESTORE_HISTORY=YES: the history starts with the newest records of the archive.
  bool restore_history = false;
  // ROLLING_HISTORY=YES: a live frame that finds the history full drops the oldest record.
  bool rolling_history = false;
  SharingKeys sharing;
  SatnogsDbSettings satnogs_db;
  SerialSettings serial;
  WebSettings web;
  // Lines the program did not use as written, in file order, each naming its line
  // ("conf.ini line 4: unknown key TCP_PROT"); the other lines are used all the same.
  std::vector<std::string> problems;
  // false when the file could not be read: every setting above has its default then, and
  // read_error says why.
  bool file_read = false;
  std::string read_error;
};

inline constexpr std::string_view kConfigurationFileName = "conf.ini";
// A longer file is taken for something else and not read.
inline constexpr std::size_t kConfigurationMaxBytes = 64 * 1024;

// Applies the settings of a configuration text on top of the defaults. Lines end at CR,
// CR LF or LF; empty lines, lines starting with "#" and lines without "=" are skipped; keys
// are case-insensitive and every value but IMAGE_PATH's, CAPTURE_FOLDER's, ARCHIVE's,
// LIMITS_FILE's, SIDS_URL's, SATNOGS_DB_URL's, SATNOGS_DB_TOKEN's and SERIAL_PORT's is
// upper-cased; the last value of a key wins. program_folder has no trailing separator.
Configuration ParseConfiguration(std::string_view text, const std::string& program_folder);

// Reads program_folder/conf.ini when it is a regular file (links followed) of at most
// kConfigurationMaxBytes; anything else (missing, a folder, a FIFO, a device, too long)
// gives the defaults, without waiting for a FIFO's writer.
Configuration LoadConfiguration(const std::string& program_folder);
// The same for a conf.ini named by its path (a command line's --config); relative paths in
// it count from base_folder.
Configuration LoadConfigurationFile(const std::string& path, const std::string& base_folder);

// Status line text for a configuration file that could not be read: its path and reason.
std::string ConfigurationMissingText(const std::string& program_folder, const std::string& reason);

}  // namespace orvante::settings
