/*
 * Runs the station's import commands. Choosing files first resets the catalogue, cells, history
 * and dump, then sorts the chosen paths. KISS capture files and SatNOGS exports are read record by
 * record into the frame buffer, listed in the dump and decoded when beacon-sized. Records are also
 * archived when an archive exists. Every file ends by finishing the archive, flushing the dump and
 * selecting field 0 with a refreshed browser. Event-loop turns between and within files let other
 * commands run, which is why the path list is copied before importing.
 */
#include <cstdint>
#include <span>
#include <string_view>

#include "decoding/beacon_decoder.h"
#include "intake/capture_file.h"
#include "intake/satnogs.h"
#include "shell/import_command.h"
#include "shell/station.h"

namespace orvante::shell {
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

}  // namespace

void Station::OpenKissFiles(FileDialog& dialog, MessageBox& messages) {
  if (ChooseImportFiles(dialog, messages, kKissFilter)) {
    // A copy: a command run in one of the import's event-loop turns may replace the list.
    const std::vector<std::string> files = ChosenFiles;
    ImportKissFiles(files);
  }
}

void Station::OpenSatnogsFiles(FileDialog& dialog, MessageBox& messages) {
  if (ChooseImportFiles(dialog, messages, kSatnogsFilter)) {
    const std::vector<std::string> files = ChosenFiles;
    ImportSatnogsFiles(files);
  }
}

bool Station::ChooseImportFiles(FileDialog& dialog, MessageBox& messages, std::string_view filter) {
  FillCatalogue();
  ClearCells();
  history_.ResetHistory();
  dump_.Discard();
  view_.ClearDump();

  const FileDialog::Choice choice = dialog.ChooseFiles(filter);
  // A choice with no paths is treated like a cancel: it returns true and leaves ChosenFiles
  // unchanged.
  if (choice.outcome == FileDialog::Outcome::Chosen && choice.paths.empty()) return true;
  switch (choice.outcome) {
    case FileDialog::Outcome::Cancelled:
      return true;
    case FileDialog::Outcome::Failed:
      return false;
    case FileDialog::Outcome::Chosen:
      break;
  }
  const std::string text = NameBufferText(choice.paths);
  // If the joined names exceed kNameBufferSize, a message is shown and the command stops.
  if (text.size() > kNameBufferSize) {
    messages.Show(kTooManyFiles);
    return false;
  }
  ChosenFiles = PathsFromNameBuffer(text);
  // Sorting ignores case, so "a.kss" comes before "B.kss", although byte order would put "B"
  // first.
  SortPathsIgnoringCase(ChosenFiles);
  return true;
}

void Station::CloseImportedFile() {
  view_.SetBusy(false);
  // The radio button is checked explicitly, since selecting field 0 is done separately.
  view_.SetOptionSelected(0, true);
  SelectField(0);
  RefreshBrowser();
}

void Station::ImportKissFiles(const std::vector<std::string>& paths) {
  // The output commands name their files from imported_files_.
  imported_files_ = paths;
  for (const std::string& path : paths) {
    CurrentInputPath = path;
    view_.SetStatus(path);
    // The path in the status line and any earlier dump text are painted before reading starts.
    dump_.Flush();
    pump_.Turn();

    std::string error;
    const bool read = intake::ReadCaptureRecords(
        path, CurrentRxTimestamp, error, [this, &path](std::string_view record) {
          // Record byte k goes to position k - 1: the command byte to position 0.
          frame_buffer_.StoreRun(Octets(record), 0);
          if (archive_) {
            // Dropping the command byte gives the archive only the frame octets, as the SatNOGS
            // road does.
            archive_->AddImported(Octets(record).subspan(1), CurrentRxTimestamp,
                                  archive::Road::KissImport, path);
          }
          // Position 17 holds the record's eighteenth byte, because the command byte took position
          // 0.
          dump_.AppendNumber(frame_buffer_.At(kListedPosition))
              .Append(":  | len:  | ")
              .AppendNumber(record.size())
              .EndLine();
          if (record.size() == kBeaconRecordLength) DecodeCurrentFrame();
        });
    // A failed read still runs the closing steps below.
    if (!read) view_.SetStatus(CannotRead(path, error));
    FinishArchiving();
    dump_.Flush();
    CloseImportedFile();
  }
}

void Station::ImportSatnogsFiles(const std::vector<std::string>& paths) {
  imported_files_ = paths;
  for (const std::string& path : paths) {
    CurrentInputPath = path;
    view_.SetStatus(path);
    std::string bytes, error;
    if (!intake::ReadWholeFile(path, bytes, error)) {
      view_.SetStatus(CannotRead(path, error));
      // Returning ends the whole command, so no later path is read.
      return;
    }

    view_.SetBusy(true);
    dump_.Flush();
    pump_.Turn();
    intake::SatnogsReader reader(std::move(bytes));
    dump_.Append("records from SatNOGS: ").AppendNumber(reader.LastLineNumber()).EndLine();
    // The counter shows each line number while repeated lines are removed.
    const int kept = reader.RemoveRepeatedLines(
        [this](int line_number) { view_.SetCounter(std::to_string(line_number)); });
    dump_.Append("after removing duplicates: ").AppendNumber(kept).EndLine();
    dump_.EndLine();

    while (const auto frame = reader.Next()) {
      if (frame->line_number % 100 == 0) {
        view_.SetCounter(std::to_string(frame->line_number));
        dump_.Flush();
        pump_.Turn();
      }
      CurrentRxTimestamp.assign(frame->rx_timestamp);
      // Position 0 is skipped and keeps its old value, because these lines carry no command byte.
      frame_buffer_.StoreRun(frame->octets, 1);
      if (archive_) {
        archive_->AddImported(frame->octets, CurrentRxTimestamp, archive::Road::SatnogsImport,
                              path);
      }
      // SatNOGS frames have no command byte, so a beacon is 272 octets here, not 273.
      if (frame->octets.size() == static_cast<std::size_t>(decoding::BeaconLength)) {
        DecodeCurrentFrame();
      }
    }
    FinishArchiving();
    dump_.Flush();
    CloseImportedFile();
  }
}

void Station::FinishArchiving() {
  if (!archive_) return;
  const std::string told = archive_->FinishImport();
  // A message from the archive replaces the status line, including a "Cannot read" line set just
  // before.
  if (!told.empty()) view_.SetStatus(told);
}

}  // namespace orvante::shell
