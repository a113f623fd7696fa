#include "shell/imports.h"

#include <cstdint>
#include <span>
#include <string_view>

#include "decoding/beacon_decoder.h"
#include "intake/capture_file.h"
#include "intake/satnogs.h"
#include "shell/dump_buffer.h"

namespace orvante::shell {

using presentation::AppState;
using presentation::EventPump;

namespace {

// A capture frame record holds the command byte and the 272 octets of a beacon.
constexpr std::size_t kBeaconRecordLength = decoding::BeaconLength + 1;

// The position whose octet the KISS import lists: the first octet behind the 16-octet
// AX.25 header.
constexpr int kListedPosition = 17;

std::span<const std::uint8_t> Octets(std::string_view bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

std::string CannotRead(const std::string& path, const std::string& reason) {
  return "Cannot read " + path + ": " + reason;
}

// Busy pointer off, field 0 selected, browser refreshed: the end of every imported file.
void CloseFile(AppState& state) {
  state.view().SetBusy(false);
  state.view().SetOptionSelected(0, true);
  state.SelectField(0);
  state.RefreshBrowser();
}

}  // namespace

void ImportKissFiles(AppState& state, EventPump& pump, const std::vector<std::string>& paths) {
  presentation::View& view = state.view();
  DumpBuffer dump(view);
  for (const std::string& path : paths) {
    state.CurrentInputPath = path;
    view.SetStatus(path);
    dump.Flush();
    pump.Turn();

    std::string error;
    const bool read = intake::ReadCaptureRecords(
        path, state.CurrentRxTimestamp, error, [&state, &dump](std::string_view record) {
          // Record byte k goes to position k - 1: the command byte to position 0.
          state.frame_buffer.StoreRun(Octets(record), 0);
          dump.AppendNumber(state.frame_buffer.At(kListedPosition))
              .Append(":  | len:  | ")
              .AppendNumber(record.size())
              .EndLine();
          if (record.size() == kBeaconRecordLength) state.DecodeCurrentFrame();
        });
    if (!read) view.SetStatus(CannotRead(path, error));
    dump.Flush();
    CloseFile(state);
  }
}

void ImportSatnogsFiles(AppState& state, EventPump& pump, const std::vector<std::string>& paths) {
  presentation::View& view = state.view();
  DumpBuffer dump(view);
  for (const std::string& path : paths) {
    state.CurrentInputPath = path;
    view.SetStatus(path);
    std::string bytes, error;
    if (!intake::ReadWholeFile(path, bytes, error)) {
      view.SetStatus(CannotRead(path, error));
      return;
    }

    view.SetBusy(true);
    dump.Flush();
    pump.Turn();
    intake::SatnogsReader reader(std::move(bytes));
    dump.Append("records from SatNOGS: ").AppendNumber(reader.LastLineNumber()).EndLine();
    const int kept = reader.RemoveRepeatedLines(
        [&view](int line_number) { view.SetCounter(std::to_string(line_number)); });
    dump.Append("after removing duplicates: ").AppendNumber(kept).EndLine();
    dump.EndLine();

    while (const auto frame = reader.Next()) {
      if (frame->line_number % 100 == 0) {
        view.SetCounter(std::to_string(frame->line_number));
        dump.Flush();
        pump.Turn();
      }
      state.CurrentRxTimestamp.assign(frame->rx_timestamp);
      state.frame_buffer.StoreRun(frame->octets, 1);
      if (frame->octets.size() == static_cast<std::size_t>(decoding::BeaconLength)) {
        state.DecodeCurrentFrame();
      }
    }
    dump.Flush();
    CloseFile(state);
  }
}

}  // namespace orvante::shell
