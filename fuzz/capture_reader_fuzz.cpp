// The capture file reader over any bytes, each frame record then stored and, at 273 bytes,
// decoded as the KISS import does.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

#include "fuzz/fuzz_support.h"
#include "intake/capture_file.h"
#include "intake/kiss.h"
#include "intake/received_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvante;
  // The history is emptied here, so decodes from earlier inputs cannot affect this one.
  fuzz::ImportState& state = fuzz::FreshState();

  intake::CaptureReader reader(std::string(fuzz::AsBytes(data, size)), "start");
  std::size_t records = 0;
  while (const auto frame = reader.Next()) {
    ++records;
    // A record is never empty and never begins with the timestamp mark.
    fuzz::Check(!frame->record.empty() && frame->record.front() != intake::kTimeStampMark);
    fuzz::Check(frame->record.size() < size);
    fuzz::Check(frame->rx_timestamp.size() <= 27);
    fuzz::Check(std::none_of(frame->rx_timestamp.begin(), frame->rx_timestamp.end(),
                             intake::IsUnsafeInReceiveTime));
    state.frame_buffer.StoreRun(
        {reinterpret_cast<const std::uint8_t*>(frame->record.data()), frame->record.size()}, 0);
    // Only records of 273 bytes are decoded; every record is stored.
    if (frame->record.size() == 273) {
      state.rx_timestamp.assign(frame->rx_timestamp);
      state.Decode();
    }
  }
  // Each record costs at least two input bytes, so an input of n bytes yields at most n/2 records.
  fuzz::Check(records <= size / 2);
  fuzz::Check(reader.rx_timestamp().size() <= 27);
  return 0;
}
