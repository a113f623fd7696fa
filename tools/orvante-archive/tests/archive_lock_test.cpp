// orvante-archive writes no archive of which another program is the station.
#include <QProcess>
#include <QStringList>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "archive/archive.h"
#include "archive/tests/archive_fixture.h"
#include "settings/station_lock.h"

namespace orvante::archive {
namespace {

// status stays -1 when the tool does not finish within 60 s.
struct Outcome {
  int status = -1;
  std::string err;
};

Outcome RunTool(const QStringList& arguments) {
  QProcess tool;
  tool.start(QStringLiteral(ORVANTE_ARCHIVE_TOOL), arguments);
  // Only the exit code and standard error are kept; a tool still running after 60 s gives the
  // default Outcome.
  if (!tool.waitForFinished(60000)) return {};
  return {tool.exitCode(), tool.readAllStandardError().toStdString()};
}

// This process takes the station lock of the archive's folder as the window would. While the lock
// is held, load exits 1 and leaves 0 receptions, and summary still succeeds. Once the lock is
// released at the end of the scope, the same load adds all 5 frames.
TEST(ArchiveToolLock, LoadWritesNothingWhileTheWindowIsTheStation) {
  ArchiveFolder folder;
  const std::string path = folder / "a.sqlite";
  const std::string capture = folder / "day.kss";
  std::ofstream(capture, std::ios::binary) << CaptureOf(1, 5);
  const QStringList load{QStringLiteral("-a"), QString::fromStdString(path), QStringLiteral("load"),
                         QString::fromStdString(capture)};
  {
    // The window, as this test's process.
    const auto window =
        settings::TakeStationLock({std::filesystem::path(path).parent_path().string()});
    ASSERT_TRUE(window->held());
    const Outcome refused = RunTool(load);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find(" is the station folder of "), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find(": load writes nothing while it runs"), std::string::npos)
        << refused.err;
    EXPECT_EQ(Archive(path).GetSummary().receptions, 0);
    // Reading needs no lock.
    EXPECT_EQ(
        RunTool({QStringLiteral("-a"), QString::fromStdString(path), QStringLiteral("summary")})
            .status,
        0);
  }
  EXPECT_EQ(RunTool(load).status, 0) << "the window has ended";
  EXPECT_EQ(Archive(path).GetSummary().receptions, 5);
}

}  // namespace
}  // namespace orvante::archive
