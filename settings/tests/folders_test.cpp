/*
 * Tests how start-up finds its folders and settings. A conf.ini beside the program means portable
 * use: settings and captures both live in the program folder. Otherwise the XDG config and data
 * folders are used, or home-folder fallbacks, and a missing user conf.ini is first written with
 * the defaults. The tests also check the status line's wording for unknown keys and for folders or
 * files that cannot be made or read, as well as CreateFolder and ArchivePath. Each FoldersTest
 * works in a fresh temporary folder, with the program in "bin".
 */
#include "settings/folders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "tests/support/temp_folder.h"

namespace orvante::settings {
namespace {

namespace fs = std::filesystem;
using test_support::ReadFile;
using test_support::TempFolder;

// CRLF line ends, so the test that writes this text on a first start can check that the file holds
// exactly these bytes.
constexpr std::string_view kDefaults = "TCP_SERVER=127.0.0.1\r\nTCP_PORT=8001\r\n";

// A program folder, a home and the two XDG folders, all inside one temporary folder.
class FoldersTest : public testing::Test {
 protected:
  // Only the program folder is made. The config and data folders stay absent, so tests can check
  // that nothing is created there or put a file in their place.
  FoldersTest() { fs::create_directories(program_); }

  // Home first, then the config and data folders, all inside the temporary folder.
  UserEnvironment Environment() const {
    return {(dir_ / "home"), (dir_ / "config"), (dir_ / "data")};
  }
  // Runs both steps start-up takes: finding the folders, then loading the settings from the folder
  // found, with kDefaults for a first write.
  StartupConfiguration Start(const UserEnvironment& environment) {
    return LoadStartupConfiguration(FindProgramFolders(program_, environment), program_, kDefaults);
  }

  TempFolder dir_;
  // Declared after dir_ because members initialise in declaration order, and this path is built
  // from dir_.
  const std::string program_ = (dir_ / "bin");
};

// In portable use the capture folder is the program folder, and image_path is that folder with a
// trailing "/".
TEST_F(FoldersTest, ConfIniBesideTheProgramMeansPortableUse) {
  dir_.Write("bin/conf.ini", "TCP_PORT=9000\r\n");
  const ProgramFolders folders = FindProgramFolders(program_, Environment());
  EXPECT_TRUE(folders.portable);
  EXPECT_EQ(folders.configuration_file, program_ + "/conf.ini");
  EXPECT_EQ(folders.capture_folder, program_);

  const StartupConfiguration startup = Start(Environment());
  EXPECT_EQ(startup.status, "Settings read from " + program_ + "/conf.ini");
  EXPECT_EQ(startup.configuration.server.port, 9000);
  EXPECT_EQ(startup.capture_folder, program_);
  EXPECT_EQ(startup.configuration.image_path, program_ + "/");
  // Nothing is written in the user's folders.
  EXPECT_FALSE(fs::exists((dir_ / "config")));
  EXPECT_FALSE(fs::exists((dir_ / "data")));
}

// An unknown key is named with its line, and the known keys are still applied.
TEST_F(FoldersTest, TheFirstStatusLineNamesTheLinesNotUsed) {
  dir_.Write("bin/conf.ini", "TCP_PORT=9000\nTCP_PROT=1\n");
  const StartupConfiguration one = Start(Environment());
  EXPECT_EQ(one.status,
            "Settings read from " + program_ + "/conf.ini; conf.ini line 2: unknown key TCP_PROT");
  EXPECT_EQ(one.configuration.server.port, 9000);

  dir_.Write("bin/conf.ini", "A=1\nB=1\nC=1\nD=1\nE=1\n");
  const StartupConfiguration five = Start(Environment());
  EXPECT_EQ(five.status, "Settings read from " + program_ +
                             "/conf.ini; conf.ini line 1: unknown key A; conf.ini line 2: "
                             "unknown key B; conf.ini line 3: unknown key C; 2 more in the "
                             "station window");
  EXPECT_EQ(five.configuration.problems.size(), 5U);
}

// First start without a portable conf.ini: the user's conf.ini is written with kDefaults and then
// read back, so file_read is true.
TEST_F(FoldersTest, WithoutConfIniBesideTheProgramTheUsersFoldersAreUsed) {
  const StartupConfiguration first = Start(Environment());
  const std::string conf = (dir_ / "config/orvante/conf.ini");
  EXPECT_EQ(first.status,
            "Settings read from " + conf + " (written with the defaults at this first start)");
  EXPECT_EQ(ReadFile(conf), kDefaults);
  EXPECT_EQ(first.configuration.server.port, 8001);
  EXPECT_TRUE(first.configuration.file_read);
  EXPECT_EQ(first.capture_folder, (dir_ / "data/orvante/captures"));
  EXPECT_EQ(first.configuration.image_path, (dir_ / "data/orvante/captures") + "/");
  // Made when the first capture needs it, not at start-up.
  EXPECT_FALSE(fs::exists(first.capture_folder));

  // The user's own settings are read and never written over.
  dir_.Write("config/orvante/conf.ini", "TCP_PORT=8100\r\n");
  // An existing user file is read as it is and not rewritten.
  const StartupConfiguration second = Start(Environment());
  EXPECT_EQ(second.status, "Settings read from " + conf);
  EXPECT_EQ(second.configuration.server.port, 8100);
  EXPECT_EQ(ReadFile(conf), "TCP_PORT=8100\r\n");
}

// An empty XDG value and a relative one are treated alike: both fall back to .config and
// .local/share under the home folder.
TEST_F(FoldersTest, UnsetOrRelativeXdgFoldersFallBackToTheHomeFolder) {
  for (const std::string& unset : {std::string(), std::string("relative/config")}) {
    const UserEnvironment environment{(dir_ / "home"), unset, unset};
    const ProgramFolders folders = FindProgramFolders(program_, environment);
    EXPECT_FALSE(folders.portable);
    EXPECT_EQ(folders.configuration_file, (dir_ / "home/.config/orvante/conf.ini"));
    EXPECT_EQ(folders.capture_folder, (dir_ / "home/.local/share/orvante/captures"));
  }
}

// An absolute CAPTURE_FOLDER loses its trailing "/".
TEST_F(FoldersTest, CaptureFolderKeyOverridesTheCaptureFolderInBothUses) {
  dir_.Write("bin/conf.ini", "CAPTURE_FOLDER=/srv/Passes/\r\n");
  EXPECT_EQ(Start(Environment()).capture_folder, "/srv/Passes");
  // Relative to the folder of conf.ini.
  dir_.Write("bin/conf.ini", "CAPTURE_FOLDER=passes\r\n");
  EXPECT_EQ(Start(Environment()).capture_folder, program_ + "/passes");

  // Removing the portable conf.ini and starting once writes the user conf.ini with defaults, so
  // the following Write replaces that file.
  fs::remove((dir_ / "bin/conf.ini"));
  Start(Environment());
  dir_.Write("config/orvante/conf.ini", "CAPTURE_FOLDER=../../Passes\r\nIMAGE_PATH=/pics/\r\n");
  const StartupConfiguration installed = Start(Environment());
  // The relative value is joined to conf.ini's folder as written, with the ".." parts left in.
  EXPECT_EQ(installed.capture_folder, (dir_ / "config/orvante/../../Passes"));
  EXPECT_EQ(installed.configuration.image_path, "/pics/");
}

// A file named "config" blocks the folder, so the error text is ENOTDIR's. Defaults then apply,
// with file_read false and no port set.
TEST_F(FoldersTest, AConfIniThatCannotBeWrittenOrReadGivesDefaultsAndSaysWhy) {
  // The configuration folder's place is taken by a file.
  dir_.Write("config", "x");
  StartupConfiguration startup = Start(Environment());
  EXPECT_EQ(startup.status, (dir_ / "config/orvante/conf.ini") +
                                " could not be written: The folder " + (dir_ / "config/orvante") +
                                " could not be created: Not a directory; default settings");
  EXPECT_FALSE(startup.configuration.file_read);
  EXPECT_FALSE(startup.configuration.server.port.has_value());
  // Captures still have a folder of their own.
  EXPECT_EQ(startup.capture_folder, (dir_ / "data/orvante/captures"));

  // A conf.ini beside the program that is no readable file.
  fs::create_directory((dir_ / "bin/conf.ini"));
  startup = Start(Environment());
  EXPECT_EQ(startup.status,
            program_ + "/conf.ini could not be read: Is a directory; default settings");
  EXPECT_EQ(startup.configuration.image_path, program_ + "/");
}

TEST_F(FoldersTest, AFolderWithoutWriteAccessIsNamedWithTheReason) {
  // The superuser bypasses permission bits, so the denial could not happen.
  if (geteuid() == 0) GTEST_SKIP() << "the superuser may write into any folder";
  fs::create_directories((dir_ / "config"));
  // Owner read and search only, with no write bit, so creating "orvante" inside fails with EACCES.
  fs::permissions((dir_ / "config"), fs::perms::owner_read | fs::perms::owner_exec);
  const StartupConfiguration startup = Start(Environment());
  EXPECT_EQ(startup.status, (dir_ / "config/orvante/conf.ini") +
                                " could not be written: The folder " + (dir_ / "config/orvante") +
                                " could not be created: Permission denied; default settings");
}

// Parent folders are made as needed, and creating an existing folder again is no error.
TEST(CreateFolder, MakesParentsAndNamesTheFolderOnFailure) {
  TempFolder dir;
  EXPECT_EQ(CreateFolder((dir / "a/b/c")), "");
  EXPECT_TRUE(fs::is_directory((dir / "a/b/c")));
  EXPECT_EQ(CreateFolder((dir / "a/b/c")), "");
  const std::string file = dir.Write("f", "x");
  EXPECT_EQ(CreateFolder(file), "The folder " + file + " could not be created: Not a directory");
}

// No setting and an empty one both give orvante_archive.sqlite in the program folder. "NO" in any
// case gives an empty path. Other relative values join the program folder. "NOTES.sqlite" shows
// that only the whole word "no" counts, not a "NO" prefix.
TEST(ArchivePath, FollowsTheArchiveSetting) {
  const struct {
    std::optional<std::string> setting;
    const char* path;
  } cases[] = {
      {std::nullopt, "/opt/orvante/orvante_archive.sqlite"},
      {"", "/opt/orvante/orvante_archive.sqlite"},
      {"NO", ""},
      {"no", ""},
      {"/home/op/Frames.sqlite", "/home/op/Frames.sqlite"},
      {"data/frames.sqlite", "/opt/orvante/data/frames.sqlite"},
      {"NOTES.sqlite", "/opt/orvante/NOTES.sqlite"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ArchivePath(c.setting, "/opt/orvante"), c.path);
}

}  // namespace
}  // namespace orvante::settings
