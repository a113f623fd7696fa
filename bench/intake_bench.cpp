// Throughput of the frame intake: the KISS file import of a 100,000-frame capture file (dump
// lines included), the SatNOGS import of a 100,000-line export, and the stream deframer.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "intake/kiss.h"
#include "presentation/quiet_view.h"
#include "station/station.h"
#include "station/tests/station_test_access.h"
#include "tests/support/beacons.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace orvante;

// This is the frame count for both generated files. Because stamps advance one second a frame,
// 100,000 frames run past a day, so the hour wraps with % 24 and stamps repeat.
constexpr int kFrames = 100'000;

// A view that shows nothing and keeps only the size of the dump.
class NullView : public presentation::QuietView {
 public:
  // Only the byte count is kept, so BM_Import can report how much dump text an import produced
  // without holding it; ClearDump zeroes it before each run.
  void AppendDump(std::string_view text) override { dump_bytes += text.size(); }
  void ClearDump() override { dump_bytes = 0; }
  std::size_t dump_bytes = 0;
};

using presentation::NoKeys;

using presentation::NoTurns;

using test_support::BeaconOctets;
using test_support::Hex;

// Each frame is preceded by a FEND-delimited record that starts with byte 0x09 and holds the stamp
// text, then the beacon itself as a KISS frame.
std::string CaptureBytes() {
  std::string bytes;
  for (int i = 0; i < kFrames; ++i) {
    char stamp[40];
    // Milliseconds are i % 1000, so they change even where seconds repeat; for example, i = 3725
    // gives 01:02:05.725.
    std::snprintf(stamp, sizeof stamp, "2022-02-17 %02d:%02d:%02d.%03d UTC", i / 3600 % 24,
                  i / 60 % 60, i % 60, i % 1000);
    bytes += intake::FEND;
    bytes += '\x09';
    bytes += stamp;
    bytes += intake::FEND;
    bytes += intake::KissFrameOf(BeaconOctets(i));
  }
  return bytes;
}

// This builds a header line, then one line per frame: a stamp with whole seconds, a bar, the
// beacon in hex, and CRLF.
std::string SatnogsBytes() {
  std::string bytes = "timestamp|frame\r\n";
  for (int i = 0; i < kFrames; ++i) {
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "2022-02-17 %02d:%02d:%02d|", i / 3600 % 24, i / 60 % 60,
                  i % 60);
    bytes += stamp;
    bytes += Hex(BeaconOctets(i));
    bytes += "\r\n";
  }
  return bytes;
}

// One import command over a file of the given bytes, from an empty history each time.
template <void (station::Station::*Import)(const std::vector<std::string>&)>
void BM_Import(benchmark::State& bench, const char* name, const std::string& bytes) {
  const test_support::TempFolder folder;
  // The file is written once, outside the timed loop, so only the import itself is measured.
  const std::string path = folder.Write(name, bytes);
  NullView view;
  NoKeys keys;
  NoTurns pump;
  intake::FakeClock clock;
  station::Station station(view, keys, pump, clock);
  for (auto _ : bench) {
    // Emptying the history and the dump each time makes every iteration import the same file from
    // the same start, rather than adding to the last one's frames.
    station::History(station).ResetHistory();
    view.ClearDump();
    (station.*Import)({path});
    benchmark::DoNotOptimize(view.dump_bytes);
  }
  // Throughput counts the whole file size per iteration, so the two formats compare in file bytes
  // a second.
  bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations() * bytes.size()));
  bench.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
  // This figure comes from the last iteration alone, since the count is cleared before each one.
  bench.counters["dump_MB"] = static_cast<double>(view.dump_bytes) / 1e6;
}

void BM_KissImport(benchmark::State& bench) {
  BM_Import<&station::Station::ImportKissFiles>(bench, "orvante_bench_capture.kss", CaptureBytes());
}
BENCHMARK(BM_KissImport)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SatnogsImport(benchmark::State& bench) {
  BM_Import<&station::Station::ImportSatnogsFiles>(bench, "orvante_bench_satnogs.csv",
                                                   SatnogsBytes());
}
BENCHMARK(BM_SatnogsImport)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Deframer(benchmark::State& bench) {
  const auto read_size = static_cast<std::size_t>(bench.range(0));
  std::string stream;
  for (int i = 0; i < 10'000; ++i)
    stream += intake::KissFrameOf(BeaconOctets(i));
  for (auto _ : bench) {
    intake::KissDeframer deframer;
    std::size_t octets = 0;
    // Slices of read_size let frames straddle slice edges, so the deframer must carry partial
    // frames between Feed calls; substr shortens the last slice.
    for (std::size_t pos = 0; pos < stream.size(); pos += read_size) {
      deframer.Feed(std::string_view(stream).substr(pos, read_size),
                    [&octets](const intake::KissFrame& frame) { octets += frame.octets.size(); });
    }
    benchmark::DoNotOptimize(octets);
  }
  bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations() * stream.size()));
}
BENCHMARK(BM_Deframer)->Arg(276)->Arg(4096)->Arg(65536);

}  // namespace
