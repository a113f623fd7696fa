// Throughput of the frame intake: the KISS file import of a 100,000-frame capture file (dump
// lines included), the SatNOGS import of a 100,000-line export, and the stream deframer.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "intake/kiss.h"
#include "presentation/tests/quiet_view.h"
#include "shell/station.h"
#include "shell/tests/station_test_access.h"

namespace {

using namespace orvante;

constexpr int kFrames = 100'000;

// A view that shows nothing and keeps only the size of the dump.
class NullView : public presentation::QuietView {
 public:
  void AppendDump(std::string_view text) override { dump_bytes += text.size(); }
  void ClearDump() override { dump_bytes = 0; }
  std::size_t dump_bytes = 0;
};

using presentation::NoKeys;

using presentation::NoTurns;

std::string Beacon(int seed) {
  std::string octets(272, '\0');
  for (std::size_t i = 0; i < octets.size(); ++i) {
    octets[i] = static_cast<char>((i * 31 + static_cast<std::size_t>(seed)) & 0xFF);
  }
  return octets;
}

std::string Hex(const std::string& octets) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : octets) {
    hex.push_back(kDigits[static_cast<unsigned char>(c) >> 4]);
    hex.push_back(kDigits[static_cast<unsigned char>(c) & 0x0F]);
  }
  return hex;
}

// A file in the temporary folder, removed at the end of the program.
class TempFile {
 public:
  TempFile(const std::string& name, const std::string& bytes)
      : path_((std::filesystem::temp_directory_path() / name).string()) {
    std::ofstream(path_, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
  }
  ~TempFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }
  std::size_t size() const { return std::filesystem::file_size(path_); }

 private:
  std::string path_;
};

std::string CaptureBytes() {
  std::string bytes;
  for (int i = 0; i < kFrames; ++i) {
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "2022-02-17 %02d:%02d:%02d.%03d UTC", i / 3600 % 24,
                  i / 60 % 60, i % 60, i % 1000);
    bytes += intake::FEND;
    bytes += '\x09';
    bytes += stamp;
    bytes += intake::FEND;
    bytes += intake::KissFrameOf(Beacon(i));
  }
  return bytes;
}

std::string SatnogsBytes() {
  std::string bytes = "timestamp|frame\r\n";
  for (int i = 0; i < kFrames; ++i) {
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "2022-02-17 %02d:%02d:%02d|", i / 3600 % 24, i / 60 % 60,
                  i % 60);
    bytes += stamp;
    bytes += Hex(Beacon(i));
    bytes += "\r\n";
  }
  return bytes;
}

// One import command over a file of the given bytes, from an empty history each time.
template <void (shell::Station::*Import)(const std::vector<std::string>&)>
void BM_Import(benchmark::State& bench, const char* name, const std::string& bytes) {
  const TempFile file(name, bytes);
  NullView view;
  NoKeys keys;
  NoTurns pump;
  intake::FakeClock clock;
  shell::Station station(view, keys, pump, clock);
  for (auto _ : bench) {
    shell::History(station).ResetHistory();
    view.ClearDump();
    (station.*Import)({file.path()});
    benchmark::DoNotOptimize(view.dump_bytes);
  }
  bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations() * file.size()));
  bench.counters["file_MB"] = static_cast<double>(file.size()) / 1e6;
  bench.counters["dump_MB"] = static_cast<double>(view.dump_bytes) / 1e6;
}

void BM_KissImport(benchmark::State& bench) {
  BM_Import<&shell::Station::ImportKissFiles>(bench, "orvante_bench_capture.kss", CaptureBytes());
}
BENCHMARK(BM_KissImport)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SatnogsImport(benchmark::State& bench) {
  BM_Import<&shell::Station::ImportSatnogsFiles>(bench, "orvante_bench_satnogs.csv",
                                                 SatnogsBytes());
}
BENCHMARK(BM_SatnogsImport)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Deframer(benchmark::State& bench) {
  const auto read_size = static_cast<std::size_t>(bench.range(0));
  std::string stream;
  for (int i = 0; i < 10'000; ++i)
    stream += intake::KissFrameOf(Beacon(i));
  for (auto _ : bench) {
    intake::KissDeframer deframer;
    std::size_t octets = 0;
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
