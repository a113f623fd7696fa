// The archive on a file system that fills up: live frames written one a transaction until
// the disk is full, then 1.5 MB freed, then a restart. Prints what was written and how large
// the write-ahead log is at each step. FOLDER must be on a small file system of its own
// (bench/archive_full_disk.sh mounts one).
#include <sys/statvfs.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "archive/archive.h"
#include "archive/tests/archive_fixture.h"

namespace {

using orvante::archive::Archive;
using orvante::archive::ArchiveError;
using orvante::archive::ArchiveWriter;
using orvante::archive::Road;

long long FreeKiB(const std::string& folder) {
  struct statvfs info {};
  statvfs(folder.c_str(), &info);
  return static_cast<long long>(info.f_bavail * info.f_frsize / 1024);
}

long long SizeKiB(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return error ? 0 : static_cast<long long>(size / 1024);
}

// Tries frames first..first+count-1, one transaction each; gives how many were written.
int WriteFrames(Archive& archive, int first, int count, std::string& last_error) {
  ArchiveWriter writer(archive, 1);
  int written = 0;
  for (int n = first; n < first + count; ++n) {
    try {
      writer.Add(orvante::archive::Beacon(n), orvante::archive::Stamp(n), Road::Live, "s:1");
      ++written;
    } catch (const ArchiveError& e) {
      last_error = e.what();
    }
  }
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: archive_full_disk FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  const std::string path = folder + "/a.sqlite";
  const std::string filler = folder + "/filler";
  const auto report = [&](const char* step, int tried, int written, const std::string& error) {
    std::printf(
        "%-34s tried %5d written %5d  archive %6lld KiB  log %6lld KiB  free %6lld KiB%s%s\n", step,
        tried, written, SizeKiB(path), SizeKiB(path + "-wal"), FreeKiB(folder),
        error.empty() ? "" : "  last error: ", error.c_str());
    std::fflush(stdout);
  };
  int next = 1;
  {
    std::optional<Archive> archive(std::in_place, path);
    std::string error;
    int written = WriteFrames(*archive, next, 2000, error);
    next += 2000;
    report("2000 frames on an empty disk", 2000, written, error);
    // Everything else on the disk taken by another file.
    {
      std::ofstream fill(filler, std::ios::binary);
      const std::string block(64 * 1024, 'x');
      while (fill.write(block.data(), static_cast<std::streamsize>(block.size())))
        ;
    }
    error.clear();
    written = WriteFrames(*archive, next, 3000, error);
    next += 3000;
    report("3000 more on a full disk", 3000, written, error);
    // 1.5 MB made free.
    const auto filled = std::filesystem::file_size(filler);
    std::filesystem::resize_file(filler, filled > 1536 * 1024 ? filled - 1536 * 1024 : 0);
    report("1.5 MB freed", 0, 0, "");
    error.clear();
    written = WriteFrames(*archive, next, 300, error);
    next += 300;
    report("300 frames after 1.5 MB freed", 300, written, error);
  }
  {
    Archive archive(path);
    std::string error;
    const int written = WriteFrames(archive, next, 300, error);
    report("300 frames after a restart", 300, written, error);
  }
  std::filesystem::remove(filler);
  return 0;
}
