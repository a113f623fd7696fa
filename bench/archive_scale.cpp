// The archive's costs at large sizes, for bench/archive_scale_figures.sh. Only the archive's
// long-standing interface is used, so that the same harness measures an earlier build too.
//   archive_scale make ARCHIVE N            an archive of beacons 1..N, one every 10 s from
//                                           1 January 2019 on, written straight to its tables
//   archive_scale capture FILE FIRST COUNT  a capture file of beacons FIRST.. at their times
//   archive_scale load ARCHIVE FILE BATCH   loads FILE as "orvante-archive load" does, in
//                                           batches of BATCH frames: CPU and bytes written
//   archive_scale week ARCHIVE              counts and reads the archive's last week as
//                                           "Open Archive..." does, and the whole archive as
//                                           start-up with the history restored does
//   archive_scale floor ARCHIVE N           the rows N new frames need (frame, hash and
//                                           reception, many rows a statement, in batches as a
//                                           load's) written straight into a new archive, with
//                                           nothing looked up and nothing read from a file:
//                                           the least a new frame can cost in SQLite
#include <sys/resource.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/archive_loader.h"
#include "archive/tests/archive_fixture.h"
#include "decoding/frame_history.h"
#include "intake/kiss.h"

namespace {

using namespace orvante::archive;

// Receive time of beacon n: 10 n seconds after 1 January 2019 00:00:00 UTC.
std::string ScaleStamp(long long n) {
  using namespace std::chrono;
  const sys_seconds at = sys_days(year{2019} / January / 1) + seconds(10 * n);
  const year_month_day day(floor<days>(at));
  const hh_mm_ss time(at - floor<days>(at));
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d-%02u-%02u %02lld:%02lld:%02lld.000",
                static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                static_cast<unsigned>(day.day()), static_cast<long long>(time.hours().count()),
                static_cast<long long>(time.minutes().count()),
                static_cast<long long>(time.seconds().count()));
  return stamp;
}

long long CpuMicroseconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto us = [](const timeval& t) { return t.tv_sec * 1000000LL + t.tv_usec; };
  return us(usage.ru_utime) + us(usage.ru_stime);
}

long long WriteBytes() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long long value = 0;
  while (io >> key >> value) {
    if (key == "write_bytes:") return value;
  }
  return -1;
}

long long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

int Make(const std::string& path, long long frames) {
  Archive archive(path);
  Connection& db = archive.connection();
  // Rows in key order, the hash index built once at the end: minutes, not hours, at 10 M.
  db.Execute(
      "PRAGMA journal_mode = DELETE; PRAGMA synchronous = OFF; PRAGMA cache_size = -262144; "
      "DROP INDEX frames_hash; BEGIN");
  db.Execute("INSERT INTO sources (id, road, name) VALUES (1, 4, 'scale.kss')");
  Statement frame(db, "INSERT INTO frames (id, hash, octets, decodable) VALUES (?1, ?2, ?3, 1)");
  Statement reception(
      db, "INSERT INTO receptions (rx_time, frame_id, source_id, decodable) VALUES (?1, ?2, 1, 1)");
  for (std::int64_t n = 1; n <= frames; ++n) {
    const auto octets = Beacon(static_cast<int>(n));
    frame.Reset()
        .Bind(1, n)
        .Bind(2, std::bit_cast<std::int64_t>(Fnv1a64(octets)))
        .Bind(3, std::span<const std::uint8_t>(octets));
    frame.Step();
    const std::string stamp = ScaleStamp(n);
    reception.Reset().Bind(1, stamp).Bind(2, n);
    reception.Step();
    if (n % 1000000 == 0) db.Execute("COMMIT; BEGIN");
  }
  db.Execute("COMMIT; CREATE INDEX frames_hash ON frames (hash); PRAGMA journal_mode = WAL");
  return 0;
}

int MakeCapture(const std::string& path, long long first, long long count) {
  std::ofstream file(path, std::ios::binary);
  std::string bytes;
  for (long long n = first; n < first + count; ++n) {
    bytes.append("\xC0\x09").append(ScaleStamp(n)).append(" UTC\xC0");
    const auto octets = Beacon(static_cast<int>(n));
    bytes +=
        orvante::intake::KissFrameOf({reinterpret_cast<const char*>(octets.data()), octets.size()});
    if (bytes.size() > (1u << 20)) {
      file << bytes;
      bytes.clear();
    }
  }
  file << bytes;
  return file ? 0 : 1;
}

int Load(const std::string& path, const std::string& capture, int batch) {
  const auto wall = std::chrono::steady_clock::now();
  const long long cpu = CpuMicroseconds();
  const long long written = WriteBytes();
  WriteCounts counts;
  {
    Archive archive(path);
    ArchiveWriter writer(archive, batch);
    std::string rx_timestamp, error;
    if (!LoadCaptureFile(writer, capture, Road::Batch, rx_timestamp, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    writer.Commit();
    counts = writer.committed();
  }
  // The archive closed: its log folded into the file, as when the program ends.
  const double frames = static_cast<double>(counts.new_frames + counts.known_frames);
  std::printf(
      "new %lld known %lld wall_s %.2f cpu_us_per_frame %.2f write_bytes_per_frame %.0f "
      "peak_MB %.1f\n",
      static_cast<long long>(counts.new_frames), static_cast<long long>(counts.known_frames),
      Seconds(wall), static_cast<double>(CpuMicroseconds() - cpu) / frames,
      static_cast<double>(WriteBytes() - written) / frames,
      static_cast<double>(PeakKilobytes()) / 1024);
  return 0;
}

// Many-row inserts of `rows` rows of `values`.
std::string Rows(const char* head, const char* values, int rows) {
  std::string sql(head);
  for (int row = 0; row < rows; ++row)
    sql.append(row == 0 ? " " : ", ").append(values);
  return sql;
}

int Floor(const std::string& path, long long count) {
  constexpr int kRows = 64;
  constexpr long long kBatch = 50000;
  count -= count % kRows;
  std::vector<std::array<std::uint8_t, orvante::decoding::BeaconLength>> beacons;
  std::vector<std::string> stamps;
  std::vector<std::int64_t> hashes;
  for (long long n = 1; n <= count; ++n) {
    beacons.push_back(Beacon(static_cast<int>(n)));
    stamps.push_back(ScaleStamp(n));
    hashes.push_back(std::bit_cast<std::int64_t>(Fnv1a64(beacons.back())));
  }
  Archive archive(path);
  Connection& db = archive.connection();
  db.Execute("INSERT INTO sources (id, road, name) VALUES (1, 4, 'floor.kss')");
  Statement frames(db, Rows("INSERT OR IGNORE INTO frames (id, hash, octets, decodable) VALUES",
                            "(?, ?, ?, 1)", kRows)
                           .c_str());
  Statement frame_hashes(
      db, Rows("INSERT OR IGNORE INTO recent_frame_hashes (hash, frame_id) VALUES", "(?, ?)", kRows)
              .c_str());
  Statement receptions(db, Rows("INSERT OR IGNORE INTO receptions (rx_time, frame_id, source_id, "
                                "decodable) VALUES",
                                "(?, ?, 1, 1)", kRows)
                               .c_str());
  std::vector<std::size_t> by_hash(kRows);
  // The first pass stores every row; the second finds every one of them there already, as
  // the receptions of known frames are.
  for (const char* pass : {"new", "again"}) {
    const auto wall = std::chrono::steady_clock::now();
    const long long cpu = CpuMicroseconds();
    const long long written = WriteBytes();
    for (long long first = 0; first < count; first += kRows) {
      if (first % kBatch == 0)
        db.Execute(first == 0 ? "BEGIN IMMEDIATE" : "COMMIT; BEGIN IMMEDIATE");
      frames.Reset();
      frame_hashes.Reset();
      receptions.Reset();
      for (int row = 0; row < kRows; ++row) {
        const std::size_t n = static_cast<std::size_t>(first + row);
        const std::int64_t id = first + row + 1;
        frames.Bind(3 * row + 1, id)
            .Bind(3 * row + 2, hashes[n])
            .Bind(3 * row + 3, std::span<const std::uint8_t>(beacons[n]));
        receptions.Bind(2 * row + 1, stamps[n]).Bind(2 * row + 2, id);
        by_hash[static_cast<std::size_t>(row)] = n;
      }
      std::sort(by_hash.begin(), by_hash.end(),
                [&](std::size_t a, std::size_t b) { return hashes[a] < hashes[b]; });
      for (int row = 0; row < kRows; ++row) {
        const std::size_t n = by_hash[static_cast<std::size_t>(row)];
        frame_hashes.Bind(2 * row + 1, hashes[n])
            .Bind(2 * row + 2, static_cast<std::int64_t>(n + 1));
      }
      frames.Step();
      frame_hashes.Step();
      receptions.Step();
    }
    db.Execute("COMMIT");
    std::printf(
        "%s frames %lld cpu_us_per_frame %.2f write_bytes_per_frame %.0f wall_s %.2f\n", pass,
        count, static_cast<double>(CpuMicroseconds() - cpu) / static_cast<double>(count),
        static_cast<double>(WriteBytes() - written) / static_cast<double>(count), Seconds(wall));
  }
  return 0;
}

int Week(const std::string& path) {
  Archive archive(path);
  TimeRange week;
  week.to = "~";
  {
    Statement last(archive.connection(), "SELECT max(rx_time) FROM receptions");
    last.Step();
    std::string newest(last.Text(0));
    // Seven days before the newest reception.
    using namespace std::chrono;
    const year_month_day day(
        year{std::atoi(newest.substr(0, 4).c_str())},
        month{static_cast<unsigned>(std::atoi(newest.substr(5, 2).c_str()))},
        std::chrono::day{static_cast<unsigned>(std::atoi(newest.substr(8, 2).c_str()))});
    const year_month_day before(sys_days(day) - days(7));
    char from[64];
    std::snprintf(from, sizeof from, "%04d-%02u-%02u%s", static_cast<int>(before.year()),
                  static_cast<unsigned>(before.month()), static_cast<unsigned>(before.day()),
                  newest.substr(10).c_str());
    week.from = from;
  }
  // The first time after opening, and the best of three.
  const auto time = [&](const char* name, const TimeRange& range) {
    double first_ms = 0, best_ms = 0;
    long long count = 0;
    std::size_t read = 0;
    for (int round = 0; round < 3; ++round) {
      const auto wall = std::chrono::steady_clock::now();
      count = archive.CountDecodable(range);
      read = archive.Newest(range, orvante::decoding::FrameHistory::HistoryCapacity).size();
      const double ms = Seconds(wall) * 1000;
      if (round == 0) first_ms = best_ms = ms;
      best_ms = std::min(best_ms, ms);
    }
    std::printf("%s count %lld newest %zu first %.1f ms best %.1f ms\n", name, count, read,
                first_ms, best_ms);
  };
  time("week", week);
  time("whole", TimeRange{});
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  const std::string command = argc > 1 ? argv[1] : "";
  try {
    if (command == "make" && argc == 4) return Make(argv[2], std::atoll(argv[3]));
    if (command == "capture" && argc == 5)
      return MakeCapture(argv[2], std::atoll(argv[3]), std::atoll(argv[4]));
    if (command == "load" && argc == 5) return Load(argv[2], argv[3], std::atoi(argv[4]));
    if (command == "week" && argc == 3) return Week(argv[2]);
    if (command == "floor" && argc == 4) return Floor(argv[2], std::atoll(argv[3]));
  } catch (const ArchiveError& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  std::fprintf(stderr, "usage: see the head of bench/archive_scale.cpp\n");
  return 2;
}
