#include <chrono>
#include <cstdint>
#include <span>
#include <string_view>

#include "decoding/beacon_decoder.h"
#include "intake/capture_file.h"
#include "intake/file_access.h"
#include "intake/satnogs_file.h"
#include "station/import_command.h"
#include "station/station.h"

namespace orvante::station {
namespace {

// A capture frame record holds the command byte and the 272 octets of a beacon.
constexpr std::size_t kBeaconRecordLength = decoding::BeaconLength + 1;

// How often a long import lets the window answer.
constexpr auto kImportTurnInterval = std::chrono::milliseconds(50);

// The position whose octet the KISS import lists: the first octet behind the 16-octet
// AX.25 header.
constexpr int kListedPosition = 17;

std::span<const std::uint8_t> Octets(std::string_view bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

std::string CannotRead(const std::string& path, const std::string& reason) {
  return "Cannot read " + path + ": " + reason;
}

}  // namespace

void Station::OpenKissFiles(FileDialog& dialog, presentation::MessageBox& messages) {
  if (ChooseImportFiles(dialog, messages, kKissFilter)) {
    // A copy: a command run in one of the import's event-loop turns may replace the list.
    const std::vector<std::string> files = ChosenFiles;
    ImportKissFiles(files);
  }
}

void Station::OpenSatnogsFiles(FileDialog& dialog, presentation::MessageBox& messages) {
  if (ChooseImportFiles(dialog, messages, kSatnogsFilter)) {
    const std::vector<std::string> files = ChosenFiles;
    ImportSatnogsFiles(files);
  }
}

bool Station::ChooseImportFiles(FileDialog& dialog, presentation::MessageBox& messages,
                                std::string_view filter) {
  // What is on screen stays until the dialog ends with files to read: a cancel with nothing
  // to read again keeps a live history.
  const FileDialog::Choice choice = dialog.ChooseFiles(filter, live_.capture_folder());
  const bool chosen = choice.outcome == FileDialog::Outcome::Chosen && !choice.paths.empty();
  const bool read_again = (choice.outcome == FileDialog::Outcome::Cancelled ||
                           choice.outcome == FileDialog::Outcome::Chosen) &&
                          !chosen && !ChosenFiles.empty();
  if (!chosen && !read_again) return false;

  FillCatalogue();
  ClearCells();
  history_.ResetHistory();
  view_.ClearDump();
  if (read_again) return true;

  const std::string text = NameBufferText(choice.paths);
  if (text.size() > kNameBufferSize) {
    messages.Show({}, kTooManyFiles);
    return false;
  }
  ChosenFiles = PathsFromNameBuffer(text);
  intake::SortPathsIgnoringCase(ChosenFiles);
  return true;
}

void Station::CloseImportedFile() {
  view_.SetBusy(false);
  view_.SetOptionSelected(0, true);
  SelectField(0);
  RefreshBrowser();
}

void Station::ImportKissFiles(const std::vector<std::string>& paths) {
  using SteadyClock = std::chrono::steady_clock;
  imported_files_ = paths;
  beyond_history_ = 0;
  // The import's own receive time: a live frame arriving in one of the import's event-loop
  // turns changes what the window shows, never the time of the import's next frames.
  std::string import_stamp = CurrentRxTimestamp;
  for (const std::string& path : paths) {
    CurrentInputPath = path;
    view_.SetStatus(path);
    view_.Flush();
    pump_.Turn();

    std::string error;
    view_.BeginImport();
    // A long file lets the window answer, at most twenty times a second.
    int records = 0;
    auto next_turn = SteadyClock::now() + kImportTurnInterval;
    const bool read =
        intake::ReadCaptureRecords(path, import_stamp, error, [&](std::string_view record) {
          // The clock is read every 1024th record only.
          if (++records % 1024 == 0 && SteadyClock::now() >= next_turn) {
            view_.Flush();
            pump_.Turn();
            next_turn = SteadyClock::now() + kImportTurnInterval;
          }
          // Record byte k goes to position k - 1: the command byte to position 0.
          frame_buffer_.StoreRun(Octets(record), 0);
          CurrentRxTimestamp = import_stamp;
          if (archive_) {
            archive_->AddImported(Octets(record).subspan(1), import_stamp,
                                  archive::Road::KissImport, path);
          }
          view_.AppendNumber(frame_buffer_.At(kListedPosition))
              .Append(":  | len:  | ")
              .AppendNumber(record.size())
              .EndLine();
          if (record.size() == kBeaconRecordLength) DecodeCurrentFrame();
        });
    CurrentRxTimestamp = import_stamp;
    view_.SettleImport();
    TellBeyondHistory();
    if (!read) view_.SetStatus(CannotRead(path, error));
    FinishArchiving();
    view_.Flush();
    CloseImportedFile();
  }
}

void Station::ImportSatnogsFiles(const std::vector<std::string>& paths) {
  imported_files_ = paths;
  beyond_history_ = 0;
  using SteadyClock = std::chrono::steady_clock;
  for (const std::string& path : paths) {
    CurrentInputPath = path;
    view_.SetStatus(path);
    intake::SatnogsFile file;
    // Between blocks of a long file the window answers, at most twenty times a second.
    auto next_turn = SteadyClock::now() + kImportTurnInterval;
    file.SetIdle([&] {
      if (SteadyClock::now() < next_turn) return;
      view_.Flush();
      pump_.Turn();
      next_turn = SteadyClock::now() + kImportTurnInterval;
    });
    std::string error;
    if (!file.Open(path, error)) {
      view_.SetStatus(CannotRead(path, error));
      return;
    }

    view_.SetBusy(true);
    view_.Flush();
    pump_.Turn();
    // The counter follows the line numbers at most ten times a second (a file of millions of
    // short lines would otherwise spend minutes redrawing it) and ends on the last one.
    auto next_counter = SteadyClock::now();
    int shown = 0;
    int examined = 0;
    const bool counted = file.RemoveRepeatedLines([&](int line_number) {
      examined = line_number;
      // The clock is read every 1024th line only.
      if (line_number % 1024 != 2 || SteadyClock::now() < next_counter) return;
      view_.SetCounter(std::to_string(line_number));
      shown = line_number;
      next_counter = SteadyClock::now() + std::chrono::milliseconds(100);
    });
    if (!counted) {
      view_.SetBusy(false);
      view_.SetStatus(CannotRead(path, file.error()));
      return;
    }
    if (examined != shown) view_.SetCounter(std::to_string(examined));
    view_.Append("records from SatNOGS: ").AppendNumber(file.LastLineNumber()).EndLine();
    view_.Append("after removing duplicates: ").AppendNumber(file.KeptLines()).EndLine();
    view_.EndLine();

    view_.BeginImport();
    while (const auto frame = file.Next()) {
      if (frame->line_number % 100 == 0) {
        view_.SetCounter(std::to_string(frame->line_number));
        view_.Flush();
        pump_.Turn();
      }
      CurrentRxTimestamp.assign(frame->rx_timestamp);
      frame_buffer_.StoreRun(frame->octets, 1);
      if (archive_) {
        archive_->AddImported(frame->octets, CurrentRxTimestamp, archive::Road::SatnogsImport,
                              path);
      }
      if (frame->octets.size() == static_cast<std::size_t>(decoding::BeaconLength)) {
        DecodeCurrentFrame();
      }
    }
    view_.SettleImport();
    TellBeyondHistory();
    if (!file.error().empty()) view_.SetStatus(CannotRead(path, file.error()));
    FinishArchiving();
    view_.Flush();
    CloseImportedFile();
  }
}

void Station::FinishArchiving() {
  if (!archive_) return;
  const std::string told = archive_->FinishImport();
  if (!told.empty()) view_.SetStatus(told);
}

}  // namespace orvante::station
