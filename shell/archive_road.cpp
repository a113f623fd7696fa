#include "shell/archive_road.h"

#include <filesystem>

namespace orvante::shell {

std::string ArchivePath(const std::optional<std::string>& setting,
                        const std::string& program_folder) {
  const std::filesystem::path folder(program_folder);
  if (!setting) return (folder / archive::kArchiveFileName).string();
  if (setting->size() == 2 && (setting->front() == 'N' || setting->front() == 'n') &&
      (setting->back() == 'O' || setting->back() == 'o')) {
    return {};
  }
  if (setting->empty()) return (folder / archive::kArchiveFileName).string();
  return (folder / *setting).string();
}

std::string ArchiveCountText(std::int64_t count, int capacity) {
  if (count == 0) return "No frames in this range";
  std::string text = std::to_string(count) + (count == 1 ? " frame" : " frames") + " in this range";
  if (count > capacity) text += ": the newest " + std::to_string(capacity) + " are loaded";
  return text;
}

ArchiveRoad::ArchiveRoad(const std::string& path, int busy_timeout_ms) {
  if (path.empty()) return;
  try {
    archive_ = std::make_unique<archive::Archive>(path, busy_timeout_ms);
    writer_ = std::make_unique<archive::ArchiveWriter>(*archive_, kImportBatch);
  } catch (const archive::ArchiveError& error) {
    archive_.reset();
    problem_ = std::string("Archive not in use: ") + error.what();
  }
}

ArchiveRoad::~ArchiveRoad() = default;

std::string ArchiveRoad::Failed(const archive::ArchiveError& error) {
  // The open batch is gone, and with it the import's frames so far.
  if (importing_) import_failed_ = true;
  const bool first = problem_.empty();
  problem_ = std::string("Frames not archived: ") + error.what();
  return first ? problem_ : std::string();
}

std::string ArchiveRoad::WriteLive(std::span<const std::uint8_t> octets, std::string_view rx_stamp,
                                   std::string_view server, bool to_outbox) {
  if (!writer_) return {};
  try {
    writer_->Add(octets, rx_stamp, archive::Road::Live, server, to_outbox);
    writer_->Commit();
  } catch (const archive::ArchiveError& error) {
    return Failed(error);
  }
  if (!import_failed_) problem_.clear();
  return {};
}

void ArchiveRoad::AddImported(std::span<const std::uint8_t> octets, std::string_view rx_stamp,
                              archive::Road road, std::string_view path) {
  if (!writer_ || import_failed_) return;
  importing_ = true;
  try {
    writer_->Add(octets, rx_stamp, road, path);
  } catch (const archive::ArchiveError& error) {
    import_problem_ = Failed(error);
  }
}

std::string ArchiveRoad::CommitBatch() {
  if (!writer_ || writer_->pending_frames() == 0) return {};
  try {
    writer_->Commit();
  } catch (const archive::ArchiveError& error) {
    return Failed(error);
  }
  return {};
}

std::string ArchiveRoad::FinishImport() {
  std::string status = std::move(import_problem_);
  const bool failed = import_failed_;
  import_problem_.clear();
  importing_ = false;
  import_failed_ = false;
  if (!writer_) return status;
  try {
    writer_->Commit();
    if (!failed) problem_.clear();
  } catch (const archive::ArchiveError& error) {
    status = Failed(error);
  }
  return status;
}

std::int64_t ArchiveRoad::Count(const archive::TimeRange& range) {
  if (!archive_) return 0;
  try {
    return archive_->CountDecodable(range);
  } catch (const archive::ArchiveError& error) {
    problem_ = std::string("Archive not readable: ") + error.what();
    return 0;
  }
}

std::vector<archive::StoredReception> ArchiveRoad::Newest(const archive::TimeRange& range,
                                                          std::int64_t limit) {
  if (!archive_) return {};
  try {
    return archive_->Newest(range, limit);
  } catch (const archive::ArchiveError& error) {
    problem_ = std::string("Archive not readable: ") + error.what();
    return {};
  }
}

}  // namespace orvante::shell
