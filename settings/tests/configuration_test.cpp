/*
 * Tests ParseConfiguration on conf.ini text and LoadConfiguration on real files. It covers key
 * matching, how each value's case is kept or upper-cased, defaults, what a later or empty value
 * does, and the numbered problem texts for lines not used as written. It also covers ReadSmallFile
 * through LoadConfiguration: folders, FIFOs, devices and oversized files give defaults and a
 * reason.
 */
#include "settings/configuration.h"
#include "settings/small_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace orvante::settings {
namespace {

// Every parse gets this program folder. The default image_path is built from it with a trailing
// "/".
constexpr const char* kFolder = "/opt/orvante";

Configuration Parse(std::string_view text) {
  return ParseConfiguration(text, kFolder);
}

TEST(Configuration, KeysAreCaseInsensitiveAndValuesUpperCasedAndTrimmed) {
  // The key matches though lower-case and spaced. The value is trimmed and upper-cased, and with
  // no port the label ends in ":]".
  const Configuration c = Parse("tcp_server = localhost\r\n");
  EXPECT_EQ(c.server.host, "LOCALHOST");
  EXPECT_FALSE(c.server.port.has_value());
  EXPECT_EQ(c.address_label, "[LOCALHOST:]");
}

TEST(Configuration, AddressLabelShowsThePairReachedInEitherOrder) {
  EXPECT_EQ(Parse("tcp_server = localhost\r\nTCP_PORT=8100\r\n").address_label, "[LOCALHOST:8100]");
  EXPECT_EQ(Parse("TCP_PORT=8100\r\ntcp_server = localhost\r\n").address_label, "[LOCALHOST:8100]");
  EXPECT_EQ(Parse("TCP_PORT=8100\r\n").address_label, "[:8100]");
  // A file with neither TCP_SERVER nor TCP_PORT has no label at all, not an empty one.
  EXPECT_FALSE(Parse("SCREENSHOT=YES\r\n").address_label.has_value());
}

TEST(Configuration, ReconnectOnlyWithYes) {
  EXPECT_FALSE(Parse("").reconnect);
  EXPECT_TRUE(Parse("reconnect = yes\r\n").reconnect);
  EXPECT_FALSE(Parse("RECONNECT=NO\r\n").reconnect);
  // Only YES in any case turns it on. NO and "1" both leave it off.
  EXPECT_FALSE(Parse("RECONNECT=1\r\n").reconnect);
}

TEST(Configuration, DumpLinesTakesAPositiveWholeNumber) {
  const std::pair<const char*, int> cases[] = {
      {"", 10000},
      {"DUMP_LINES=250\r\n", 250},
      {"dump_lines = 1\r\n", 1},
      {"DUMP_LINES=0\r\n", 10000},
      {"DUMP_LINES=-5\r\n", 10000},
      {"DUMP_LINES=12ab\r\n", 10000},
      {"DUMP_LINES=99999999999\r\n", 10000},
  };
  for (const auto& [text, lines] : cases)
    EXPECT_EQ(Parse(text).dump_lines, lines) << text;
}

TEST(Configuration, LastValueOfAKeyWins) {
  const Configuration c = Parse("TCP_SERVER=a\r\nTCP_PORT=1\r\nTCP_SERVER=b\r\n");
  EXPECT_EQ(c.server.host, "B");
  EXPECT_EQ(c.server.port, 1);
  EXPECT_EQ(c.address_label, "[B:1]");
}

TEST(Configuration, PortKeepsItsTextInTheLabelAndRoundsHalfToEven) {
  struct Case {
    const char* line;
    std::optional<int> port;
    const char* label;
  };
  // The label shows the value text as upper-cased, while the port is rounded half to even: 8000.5
  // gives 8000 and 8001.5 gives 8002. 70000 and "kiss" give no port but still appear in the label.
  const Case cases[] = {
      {"TCP_PORT= 8001 ", 8001, "[:8001]"},         {"TCP_PORT=8000.5", 8000, "[:8000.5]"},
      {"TCP_PORT=8001.5", 8002, "[:8001.5]"},       {"TCP_PORT=kiss", std::nullopt, "[:KISS]"},
      {"TCP_PORT=70000", std::nullopt, "[:70000]"}, {"TCP_PORT=", std::nullopt, "[:]"},
  };
  for (const Case& c : cases) {
    const Configuration result = Parse(c.line);
    EXPECT_EQ(result.server.port, c.port) << c.line;
    EXPECT_EQ(result.address_label, c.label) << c.line;
  }
}

TEST(Configuration, ImagePathKeepsTheUsersCaseAndDefaultsToTheProgramFolder) {
  EXPECT_EQ(Parse("").image_path, "/opt/orvante/");
  EXPECT_EQ(Parse("image_path = /home/op/Pics/ \r\n").image_path, "/home/op/Pics/");
  EXPECT_EQ(Parse("IMAGE_PATH=/home/op/Pics").image_path, "/home/op/Pics");
  EXPECT_FALSE(Parse("").image_path_set);
  // image_path_set follows the key being written, even with the default's own value.
  EXPECT_TRUE(Parse("IMAGE_PATH=/opt/orvante/").image_path_set);
}

TEST(Configuration, CaptureFolderKeepsTheUsersCaseAndAnEmptyValueMeansTheDefault) {
  EXPECT_FALSE(Parse("").capture_folder.has_value());
  EXPECT_EQ(Parse("capture_folder = /srv/Passes \r\n").capture_folder, "/srv/Passes");
  // A later empty value undoes an earlier folder.
  EXPECT_FALSE(Parse("CAPTURE_FOLDER=/srv/a\r\nCAPTURE_FOLDER=\r\n").capture_folder.has_value());
}

TEST(Configuration, ArchiveKeepsTheUsersCaseAndHistoryIsRestoredOnlyForYes) {
  EXPECT_FALSE(Parse("").archive.has_value());
  EXPECT_EQ(Parse("archive = /home/op/Frames.sqlite \r\n").archive, "/home/op/Frames.sqlite");
  // The parse keeps "no" as written; it is not turned into an absent archive here.
  EXPECT_EQ(Parse("ARCHIVE=no").archive, "no");
  EXPECT_FALSE(Parse("").restore_history);
  EXPECT_TRUE(Parse("restore_history=yes").restore_history);
  // The last value "1" is not YES, so the earlier YES is lost.
  EXPECT_FALSE(Parse("RESTORE_HISTORY=YES\r\nRESTORE_HISTORY=1").restore_history);
}

TEST(Configuration, SnapshotButtonShownOnlyForYes) {
  EXPECT_TRUE(Parse("").show_snapshot_button);
  EXPECT_TRUE(Parse("SCREENSHOT=yes").show_snapshot_button);
  EXPECT_FALSE(Parse("SCREENSHOT=NO").show_snapshot_button);
  // An empty value or "Y" hides the button, since anything but YES does.
  EXPECT_FALSE(Parse("SCREENSHOT=").show_snapshot_button);
  EXPECT_FALSE(Parse("SCREENSHOT=YES\r\nSCREENSHOT=Y").show_snapshot_button);
}

TEST(Configuration, CommentsUnknownKeysAndLinesWithoutEqualsChangeNothing) {
  const Configuration c = Parse(
      "#TCP_PORT=1\r\n"
      " #TCP_SERVER=X\r\n"  // not a comment: a key " #TCP_SERVER"
      "COLOR=RED\r\n"
      "TCP_SERVER\r\n"
      "   \r\n"
      "\r\n");
  EXPECT_FALSE(c.server.host.has_value());
  EXPECT_FALSE(c.server.port.has_value());
  EXPECT_FALSE(c.address_label.has_value());
  EXPECT_TRUE(c.show_snapshot_button);
  // file_read is true after parsing text, even when nothing in it applies.
  EXPECT_TRUE(c.file_read);
}

TEST(Configuration, BlankBeforeHashIsASettingLine) {
  // The value keeps its "#", upper-cased with the rest.
  EXPECT_EQ(Parse(" TCP_SERVER=#host").server.host, "#HOST");
}

TEST(Configuration, LinesEndAtCrCrLfOrLfAndAValueMayHoldEquals) {
  // The lone CR ends the first line, and the value splits at the first "=" only.
  const Configuration c = Parse("TCP_SERVER=a=b\rTCP_PORT=2\nSCREENSHOT=no");
  EXPECT_EQ(c.server.host, "A=B");
  EXPECT_EQ(c.server.port, 2);
  EXPECT_FALSE(c.show_snapshot_button);
}

TEST(Configuration, MissingFileGivesDefaults) {
  const auto folder = std::filesystem::temp_directory_path() / "orvante_no_such_folder";
  const Configuration c = LoadConfiguration(folder.string());
  EXPECT_FALSE(c.file_read);
  EXPECT_EQ(c.image_path, folder.string() + "/");
  EXPECT_TRUE(c.show_snapshot_button);
  EXPECT_FALSE(c.server.host.has_value());
  EXPECT_NE(ConfigurationMissingText(folder.string(), c.read_error).find("conf.ini"),
            std::string::npos);
  // The text joins the folder, conf.ini and the system's error text for a missing file, here
  // ENOENT's.
  EXPECT_EQ(ConfigurationMissingText(folder.string(), c.read_error),
            folder.string() + "/conf.ini could not be read: No such file or directory; " +
                "default settings");
}

// Whatever stands at conf.ini, start-up goes on with the defaults and says why: nothing
// blocks (a FIFO without a writer), aborts (a folder) or reads without end (/dev/zero).
TEST(Configuration, OnlyASmallRegularFileIsRead) {
  namespace fs = std::filesystem;
  // The line is 15 bytes. "too long" pads to 65536 + 1 bytes, while "longest" pads to exactly
  // 65536, which is still read.
  const std::string settings = "TCP_PORT=8001\r\n";
  struct Case {
    const char* name;
    std::function<void(const fs::path& conf)> make;
    const char* reason;  // empty: read
  };
  const Case cases[] = {
      {"folder", [](const fs::path& conf) { fs::create_directory(conf); }, "Is a directory"},
      {"fifo", [](const fs::path& conf) { mkfifo(conf.c_str(), 0644); }, "not a regular file"},
      {"link to /dev/zero", [](const fs::path& conf) { fs::create_symlink("/dev/zero", conf); },
       "not a regular file"},
      {"too long",
       [&](const fs::path& conf) {
         std::ofstream(conf, std::ios::binary)
             << settings << std::string(kConfigurationMaxBytes - settings.size() + 1, '#');
       },
       "larger than 65536 bytes"},
      {"longest",
       [&](const fs::path& conf) {
         std::ofstream(conf, std::ios::binary)
             << settings << std::string(kConfigurationMaxBytes - settings.size(), '#');
       },
       ""},
      {"link to a file",
       [&](const fs::path& conf) {
         std::ofstream(conf.parent_path() / "real.ini", std::ios::binary) << settings;
         fs::create_symlink("real.ini", conf);
       },
       ""},
  };
  for (const Case& c : cases) {
    std::string pattern = (fs::temp_directory_path() / "orvante_conf_XXXXXX").string();
    // mkdtemp gives each case a fresh folder, so no case sees another's conf.ini.
    const fs::path folder = mkdtemp(pattern.data());
    c.make(folder / "conf.ini");
    const Configuration read = LoadConfiguration(folder.string());
    EXPECT_EQ(read.read_error, c.reason) << c.name;
    // The file counts as read exactly when no reason is expected, and only then is the port 8001.
    EXPECT_EQ(read.file_read, *c.reason == '\0') << c.name;
    EXPECT_EQ(read.server.port, read.file_read ? std::optional<int>(8001) : std::nullopt) << c.name;
    EXPECT_EQ(read.image_path, folder.string() + "/") << c.name;
    fs::remove_all(folder);
  }
}

// A file longer than the size it gave when looked at (a file of /proc gives 0, a file that
// grew since gives less) is read to its end, or refused once it is larger than allowed.
TEST(Configuration, AFileLongerThanItsSizeSaidIsReadToItsEndOrRefused) {
  std::string content;
  std::string error;
  // stat reports a size of 0 here, so the buffer starts at 1 byte and doubles until the read ends.
  // The trailing newline shows the whole file arrived.
  ASSERT_TRUE(ReadSmallFile("/proc/self/status", kConfigurationMaxBytes, content, error)) << error;
  EXPECT_NE(content.find("\nVmRSS:"), std::string::npos);
  EXPECT_EQ(content.back(), '\n');
  // With 100 allowed, the buffer grows to 101 bytes. Once those are filled the read stops and
  // refuses the file.
  EXPECT_FALSE(ReadSmallFile("/proc/self/status", 100, content, error));
  EXPECT_EQ(error, "larger than 100 bytes");
}

TEST(Configuration, DatabaseAndSerialKeysKeepTheirCaseAndHaveDefaults) {
  const Configuration defaults = Parse("");
  EXPECT_EQ(defaults.satnogs_db.url, "https://db.satnogs.org/api/");
  EXPECT_FALSE(defaults.satnogs_db.token);
  EXPECT_FALSE(defaults.serial.port);
  EXPECT_EQ(defaults.serial.baud, 9600);

  const Configuration c = Parse(
      "satnogs_db_url=http://127.0.0.1:8080/Api/\nSATNOGS_DB_TOKEN= abcDEF12 \n"
      "serial_port=/dev/ttyUSB0\nSERIAL_BAUD=19200\nNORAD_ID=99999\n");
  EXPECT_EQ(c.satnogs_db.url, "http://127.0.0.1:8080/Api/");
  // The token keeps its case but is trimmed. NORAD_ID is kept as text under sharing.
  EXPECT_EQ(c.satnogs_db.token, "abcDEF12");
  EXPECT_EQ(c.serial.port, "/dev/ttyUSB0");
  EXPECT_EQ(c.serial.baud, 19200);
  EXPECT_EQ(c.sharing.norad_id, "99999");

  const Configuration emptied =
      Parse("SATNOGS_DB_TOKEN=x\nSATNOGS_DB_TOKEN=\nSATNOGS_DB_URL=\nSERIAL_BAUD=fast\n");
  EXPECT_FALSE(emptied.satnogs_db.token);
  EXPECT_EQ(emptied.satnogs_db.url, "https://db.satnogs.org/api/");
  EXPECT_EQ(emptied.serial.baud, 9600);
}

TEST(Configuration, ReadsTheFileInTheProgramFolder) {
  const auto folder = std::filesystem::temp_directory_path() / "orvante_configuration_test";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "conf.ini", std::ios::binary)
      << "TCP_SERVER=127.0.0.1\r\nTCP_PORT=8001\r\n";
  const Configuration c = LoadConfiguration(folder.string());
  EXPECT_TRUE(c.file_read);
  EXPECT_EQ(c.address_label, "[127.0.0.1:8001]");
  EXPECT_EQ(c.server.port, 8001);
  std::filesystem::remove_all(folder);
}

TEST(Configuration, ShippedDefaultNamesALocalKissServerAndShowsTheSnapshotButton) {
  // The shipped default lies beside the window sources, found relative to the test data folder.
  std::ifstream file(std::string(ORVANTE_TEST_DATA_DIR) + "/../../window/conf.ini.default",
                     std::ios::binary);
  ASSERT_TRUE(file.is_open());
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  const Configuration c = Parse(text);
  EXPECT_EQ(c.server.host, "127.0.0.1");
  EXPECT_EQ(c.server.port, 8001);
  EXPECT_EQ(c.address_label, "[127.0.0.1:8001]");
  EXPECT_EQ(c.image_path, "/opt/orvante/");
  EXPECT_FALSE(c.capture_folder.has_value());
  EXPECT_TRUE(c.show_snapshot_button);
  EXPECT_FALSE(c.archive.has_value()) << "the archive beside the program";
  EXPECT_TRUE(c.restore_history);
  EXPECT_FALSE(c.satnogs_db.token) << "no token until the user gives one";
  EXPECT_EQ(c.satnogs_db.url, "https://db.satnogs.org/api/");
  EXPECT_FALSE(c.serial.port);
  EXPECT_EQ(c.serial.baud, 9600);
  // front() is only streamed when the check fails, that is when a problem exists.
  EXPECT_TRUE(c.problems.empty()) << c.problems.front();
}

TEST(Configuration, LinesNotUsedAsWrittenAreNamedWithTheirNumbersAndTheRestIsUsed) {
  const Configuration c = Parse(
      "# station\r\n"
      "TCP_SERVER=10.0.0.2\n"
      "\r\n"
      "TCP_PROT=9999\r"
      "RECONECT=NO\r\n"
      "DUMP_LINES=abc\r\n"
      "DUMP_LINES=-1\r\n"
      "RECONNECT=maybe\r\n"
      "TCP_PORT=80a\r\n"
      "SCREENSHOT=\r\n"
      "just words\r\n"
      "   \r\n"
      "=5\r\n"
      "restore_history = yes\r\n"
      "SIDS=YES\r\n"
      "DUMP_LINES=500");
  const std::vector<std::string> expected = {
      "conf.ini line 4: unknown key TCP_PROT",
      "conf.ini line 5: unknown key RECONECT",
      "conf.ini line 6: cannot read DUMP_LINES=abc (a whole number of 1 or more); 10000 kept",
      "conf.ini line 7: cannot read DUMP_LINES=-1 (a whole number of 1 or more); 10000 kept",
      "conf.ini line 8: cannot read RECONNECT=maybe (YES or NO); NO taken",
      "conf.ini line 9: cannot read TCP_PORT=80a (a port from 0 to 65535); no port",
      "conf.ini line 10: cannot read SCREENSHOT= (YES or NO); NO taken",
      "conf.ini line 11: no KEY=VALUE, line skipped",
      "conf.ini line 13: no key before \"=\", line skipped",
  };
  EXPECT_EQ(c.problems, expected);
  // The lines around them are used, and the known keys keep their meaning.
  EXPECT_EQ(c.server.host, "10.0.0.2");
  // TCP_PORT=80a leaves no port, and the later DUMP_LINES=500 replaces the kept default.
  EXPECT_FALSE(c.server.port.has_value());
  EXPECT_FALSE(c.reconnect);
  EXPECT_FALSE(c.show_snapshot_button);
  EXPECT_TRUE(c.restore_history);
  EXPECT_EQ(c.sharing.sids, "YES");
  EXPECT_EQ(c.dump_lines, 500);
}

TEST(Configuration, EveryKnownKeyWithAGoodValueIsNoProblem) {
  // Every known key appears once. The empty CAPTURE_FOLDER is not a problem either.
  const Configuration c = Parse(
      "IMAGE_PATH=/tmp/\nCAPTURE_FOLDER=\nARCHIVE=NO\nSIDS_URL=http://x/\nSIDS=NO\n"
      "CALLSIGN=AB1CD\nLATITUDE=1\nLONGITUDE=2\nNORAD_ID=3\nTCP_SERVER=h\nTCP_PORT=1\n"
      "SCREENSHOT=no\nRECONNECT=Yes\nDUMP_LINES=7\nRESTORE_HISTORY=NO\nROLLING_HISTORY=YES\n"
      "TCP_SERVERS=h:2\n");
  EXPECT_TRUE(c.problems.empty()) << c.problems.front();
  EXPECT_TRUE(c.rolling_history);
  EXPECT_TRUE(c.reconnect);
}

TEST(Configuration, ServerListKeepsReadableEntriesAndNamesTheOthers) {
  const Configuration c = Parse(
      "TCP_SERVERS= modem1:8001 ,, [::1]:8101,nohost,:9,h:0,h:70000,a b:1,::1:5,Modem2:8002\n");
  EXPECT_EQ(c.more_servers,
            (std::vector<ServerAddress>{{"MODEM1", 8001}, {"::1", 8101}, {"MODEM2", 8002}}));
  // Six entries are refused: nohost, :9, h:0, h:70000, "a b:1" and the unbracketed ::1:5.
  ASSERT_EQ(c.problems.size(), 6u);
  EXPECT_EQ(c.problems.front(),
            "conf.ini line 1: cannot read NOHOST in TCP_SERVERS (host:port); entry skipped");
  EXPECT_EQ(c.problems.back(),
            "conf.ini line 1: cannot read ::1:5 in TCP_SERVERS (host:port); entry skipped");
  EXPECT_TRUE(Parse("TCP_SERVERS=\n").more_servers.empty());
  EXPECT_TRUE(Parse("TCP_SERVERS=\n").problems.empty());
}

TEST(Configuration, TheWebPageIsOffAndOnLoopbackUnlessNamed) {
  const Configuration none = Parse("TCP_PORT=1\n");
  EXPECT_FALSE(none.web.on);
  // Without WEB the page is off, listening only on loopback port 8088.
  EXPECT_EQ(none.web.listen, "127.0.0.1:8088");
  const Configuration on = Parse("web=yes\nWEB_LISTEN=[::]:9000\n");
  EXPECT_TRUE(on.problems.empty()) << on.problems.front();
  EXPECT_TRUE(on.web.on);
  EXPECT_EQ(on.web.listen, "[::]:9000");
  // An empty WEB_LISTEN gives back the default address.
  EXPECT_EQ(Parse("WEB=YES\nWEB_LISTEN=\n").web.listen, "127.0.0.1:8088");
  EXPECT_FALSE(Parse("WEB=1\n").web.on);
}

}  // namespace
}  // namespace orvante::settings
