/*
 * Tests the configuration writer. SetConfigurationKey replaces the line in force for a key, or
 * appends one, and keeps the text's line ends. WriteConfigurationFile keeps an existing file's
 * mode when no SATNOGS_DB_TOKEN is written, but leaves the file at 0600 when one is.
 */
#include "settings/configuration_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "settings/configuration.h"
#include "tests/support/temp_folder.h"

namespace orvante::settings {
namespace {

// Masks with 0777 so that only the permission bits are compared, not the file type. EXPECT rather
// than ASSERT lets a failed stat be reported and still return the zero mode of the zeroed struct.
mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0);
  return info.st_mode & 0777;
}

// Binary mode, so "\r\n" comes back unchanged and the written bytes can be compared exactly.
std::string Read(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// In the first case the key is matched whatever its case and blanks, and rewritten as "KEY=value"
// with the text's CRLF. A "#" line is not in force, so a line is appended, and the missing final
// newline is added first. Of two lines for one key, the last is replaced.
TEST(SetConfigurationKey, ReplacesTheLineInForceOrAddsOne) {
  EXPECT_EQ(
      SetConfigurationKey("A=1\r\n satnogs_db_token = old\r\nB=2\r\n", "SATNOGS_DB_TOKEN", "new"),
      "A=1\r\nSATNOGS_DB_TOKEN=new\r\nB=2\r\n");
  EXPECT_EQ(SetConfigurationKey("#SATNOGS_DB_TOKEN=\nA=1", "SATNOGS_DB_TOKEN", "t"),
            "#SATNOGS_DB_TOKEN=\nA=1\nSATNOGS_DB_TOKEN=t\n");
  EXPECT_EQ(SetConfigurationKey("X=1\nX=2\n", "x", "3"), "X=1\nX=3\n");
  EXPECT_EQ(SetConfigurationKey("", "SERIAL_PORT", "/dev/ttyUSB0"), "SERIAL_PORT=/dev/ttyUSB0\n");
}

TEST(WriteConfigurationFile, ATokenMakesTheFileTheOwnersAlone) {
  test_support::TempFolder folder;
  const std::string path = folder / "conf.ini";
  ASSERT_EQ(WriteConfigurationFile(path, "TCP_PORT=8001\n"), "");
  // Loosens the mode so the next write can show whether a token-free write keeps it.
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  ASSERT_EQ(WriteConfigurationFile(path, "TCP_PORT=8002\n"), "");
  EXPECT_EQ(ModeOf(path), 0644u) << "no token: the mode stays";
  EXPECT_EQ(Read(path), "TCP_PORT=8002\n");

  // With a token line in the text, even the 0644 file ends at 0600, and the token still reads back
  // through LoadConfigurationFile.
  ASSERT_EQ(WriteConfigurationFile(path, "TCP_PORT=8002\nSATNOGS_DB_TOKEN=abc\n"), "");
  EXPECT_EQ(ModeOf(path), 0600u);
  EXPECT_EQ(LoadConfigurationFile(path, folder.path().string()).satnogs_db.token, "abc");

  // A file that did not exist before is also created at 0600 when it holds a token.
  const std::string fresh = folder / "fresh.ini";
  ASSERT_EQ(WriteConfigurationFile(fresh, "SATNOGS_DB_TOKEN=abc\n"), "");
  EXPECT_EQ(ModeOf(fresh), 0600u);
}

}  // namespace
}  // namespace orvante::settings
