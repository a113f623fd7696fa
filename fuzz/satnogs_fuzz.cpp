// The SatNOGS line import over any bytes: counts, import order and octet counts, each line
// then stored and, at 272 octets, decoded as the import does.
#include <algorithm>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "intake/received_text.h"
#include "intake/satnogs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvante;
  fuzz::ImportState& state = fuzz::FreshState();

  intake::SatnogsReader reader(std::string(fuzz::AsBytes(data, size)));
  const int k = reader.LastLineNumber();
  int last_progress = 1;
  const int a = reader.RemoveRepeatedLines([&](int line) {
    fuzz::Check(line == last_progress + 1);
    last_progress = line;
  });
  fuzz::Check(k >= -1 && a <= k && (k < 1 ? a == k : a >= 1));
  fuzz::Check(k < 1 || last_progress == k);

  int previous = a + 1;
  while (const auto frame = reader.Next()) {
    fuzz::Check(frame->line_number >= 1 && frame->line_number < previous);
    previous = frame->line_number;
    fuzz::Check(frame->rx_timestamp.size() <= 19);
    fuzz::Check(std::none_of(frame->rx_timestamp.begin(), frame->rx_timestamp.end(),
                             intake::IsUnsafeInReceiveTime));
    state.rx_timestamp.assign(frame->rx_timestamp);
    state.frame_buffer.StoreRun(frame->octets, 1);
    if (frame->octets.size() == 272) state.Decode();
  }
  return 0;
}
