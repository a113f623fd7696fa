// Reading back from a large archive: "Open Archive..." of the newest 1000 records of a
// 1,000,000-frame archive (read and decoded into a history), and the size per frame.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/tests/archive_fixture.h"
#include "decoding/beacon_decoder.h"
#include "decoding/frame_history.h"

namespace orvante::archive {
namespace {

constexpr int kFrames = 1000000;

// One archive of kFrames distinct beacons, one a second, built once for every benchmark.
struct BigArchive {
  BigArchive() {
    {
      Archive archive(path);
      ArchiveWriter writer(archive, 10000);
      for (int n = 1; n <= kFrames; ++n)
        writer.Add(Beacon(n), Stamp(n), Road::Batch, "big.kss");
      writer.Commit();
    }
    // Closing the last connection folds the write-ahead log into the file.
    bytes = static_cast<double>(std::filesystem::file_size(path));
  }

  ArchiveFolder folder;
  std::string path = folder / "big.sqlite";
  double bytes = 0;
};

BigArchive& Big() {
  static BigArchive big;
  return big;
}

void BM_OpenArchiveNewest1000(benchmark::State& state) {
  const std::string& path = Big().path;
  auto history = std::make_unique<decoding::FrameHistory>();
  decoding::FrameBuffer frame;
  for (auto _ : state) {
    Archive archive(path);
    history->ResetHistory();
    for (const StoredReception& reception :
         archive.Newest({}, decoding::FrameHistory::HistoryCapacity)) {
      frame.StoreRun(reception.octets, 1);
      decoding::DecodeBeacon(frame, reception.rx_time, *history);
    }
    benchmark::DoNotOptimize(history->Count());
  }
  state.counters["bytes_per_frame"] = Big().bytes / kFrames;
  state.counters["frames"] = kFrames;
}
BENCHMARK(BM_OpenArchiveNewest1000)->Unit(benchmark::kMillisecond);

void BM_CountAWeek(benchmark::State& state) {
  Archive archive(Big().path);
  const TimeRange week{*ParseTimeBound("2022-02-16"), *ParseTimeBound("2022-02-23")};
  for (auto _ : state)
    benchmark::DoNotOptimize(archive.CountDecodable(week));
  state.counters["receptions"] = static_cast<double>(archive.CountDecodable(week));
}
BENCHMARK(BM_CountAWeek)->Unit(benchmark::kMillisecond);

// Writing an import into a fresh archive: 100,000 frames in import batches, of which
// state.range(0) are distinct (a capture repeats few frames, a long recording many).
void BM_WriteImport100k(benchmark::State& state) {
  constexpr int kImportFrames = 100000;
  const int distinct = static_cast<int>(state.range(0));
  std::vector<std::array<std::uint8_t, decoding::BeaconLength>> beacons;
  for (int n = 0; n < distinct; ++n)
    beacons.push_back(Beacon(n));
  std::vector<std::string> stamps;
  for (int n = 1; n <= kImportFrames; ++n)
    stamps.push_back(Stamp(n));
  for (auto _ : state) {
    state.PauseTiming();
    ArchiveFolder folder;
    auto archive = std::make_unique<Archive>(folder / "import.sqlite");
    state.ResumeTiming();
    {
      ArchiveWriter writer(*archive, 50000);
      for (int n = 0; n < kImportFrames; ++n)
        writer.Add(beacons[static_cast<std::size_t>(n % distinct)],
                   stamps[static_cast<std::size_t>(n)], Road::KissImport, "/home/user/pass.kss");
      writer.Commit();
    }
    state.PauseTiming();
    archive.reset();
    state.ResumeTiming();
  }
  state.counters["frames_per_s"] = benchmark::Counter(
      static_cast<double>(kImportFrames) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WriteImport100k)->Arg(251)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace orvante::archive
