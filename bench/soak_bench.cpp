// A day of live reception at one frame a second, fed as fast as the station takes it: the
// resident memory once the history has filled, and every frame found again in the capture
// files. The view keeps the dump in the same bounded line store as the window's dump tab.
#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "intake/capture_file.h"
#include "intake/kiss.h"
#include "presentation/dump_lines.h"
#include "presentation/quiet_view.h"
#include "settings/configuration.h"
#include "station/station.h"
#include "tools/beacon_encoder.h"
#include "tools/beacon_simulation.h"

namespace {

using namespace orvante;

// Resident set size in kB, from /proc/self/statm.
long ResidentKb() {
  long pages = 0;
  long resident = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Keeps the dump as the window does: a bounded line store and the lines a box would show.
class BoundedDumpView : public presentation::QuietView {
 public:
  void AppendDump(std::string_view text) override {
    lines_.Append(text);
    const presentation::DumpLines::Update update = lines_.Take();
    shown_bytes_ += update.append.size();
  }
  void ClearDump() override { lines_.Clear(presentation::DumpLines::Origin::CaptureFile); }
  const presentation::DumpLines& lines() const { return lines_; }

 private:
  presentation::DumpLines lines_{settings::Configuration::kDefaultDumpLines};
  std::size_t shown_bytes_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const long frames = argc > 1 ? std::stol(argv[1]) : 86'400;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("orvante_soak_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);

  BoundedDumpView view;
  presentation::NoKeys keys;
  presentation::NoTurns pump;
  intake::ClockReading start;
  start.local = {2022, 2, 17, 0, 0, 0};
  intake::FakeClock clock(start);
  station::Station station(view, keys, pump, clock);
  station.SetCaptureFolder(folder.string());

  std::printf("frames  resident_kB  history  dump_lines_shown\n");
  long filled_kb = 0;
  for (long n = 1; n <= frames; ++n) {
    // Each frame reads the clock twice (stamp and capture record): one second per frame.
    clock.step_nanoseconds = 500'000'000;
    const tools::BeaconOctets octets =
        tools::EncodeBeacon(tools::SimulatedBeacon(7, static_cast<int>(n)));
    station.OnLiveBytes(intake::KissFrameOf(tools::AsBytes(octets)));
    if (n == 1'000) filled_kb = ResidentKb();
    if (n == 1'000 || n == 10'000 || n == 86'400 || n == frames) {
      std::printf("%6ld  %11ld  %7d  %16zu\n", n, ResidentKb(), station.history().Count(),
                  view.lines().shown());
    }
  }
  const long end_kb = ResidentKb();

  long captured = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream file(entry.path(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    intake::CaptureReader reader(bytes, "");
    while (reader.Next())
      ++captured;
  }
  const station::StationCounters counters = station.counters();
  std::printf("frames sent %ld, in the capture files %ld, decoded %llu, history full %llu\n",
              frames, captured, static_cast<unsigned long long>(counters.decoded),
              static_cast<unsigned long long>(counters.history_full));
  std::printf("resident growth after the history filled: %ld kB\n", end_kb - filled_kb);
  std::filesystem::remove_all(folder);
  return captured == frames && end_kb - filled_kb <= 5 * 1024 ? 0 : 1;
}
