#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <system_error>

#include "station/station.h"

namespace orvante::station {
namespace {

constexpr const char* kNoArchive = "No frame archive (ARCHIVE=NO in conf.ini)";

std::string LoadedText(std::size_t loaded, std::int64_t in_range) {
  const std::string records = std::to_string(loaded) + " records from the archive";
  if (static_cast<std::int64_t>(loaded) >= in_range) return records;
  return "the newest " + records + " (" + std::to_string(in_range) + " in the range)";
}

}  // namespace

void Station::SetArchive(std::unique_ptr<ArchiveRoad> archive, std::string live_source) {
  archive_ = std::move(archive);
  live_source_ = live_source;
  live_.SetArchive(archive_.get(), std::move(live_source));
  serial_.SetArchive(archive_.get(), serial_.source());
  // An import waiting for the archive's thread lets the window answer, as a long import
  // does between its frames.
  if (archive_) {
    archive_->SetWhileWaiting([this] {
      view_.Flush();
      pump_.Turn();
    });
    archive_->SetOnNews(archive_notifier_);
  }
  if (!archive_problem().empty()) view_.SetStatus(archive_problem());
}

std::string Station::archive_problem() const {
  return archive_ ? archive_->problem() : std::string();
}

void Station::OnArchiveNews() {
  if (!archive_) return;
  const ArchiveNews news = archive_->TakeNews();
  if (!news.status.empty()) view_.SetStatus(news.status);
  if (news.queued) sharing_.FrameQueued();
}

void Station::SettleArchive() {
  if (!archive_) return;
  archive_->Settle();
  OnArchiveNews();
}

void Station::CatchUpFromCaptures() {
  live_.CatchUpFromCaptures();
}

std::string Station::archive_path() const {
  return archive_ && archive_->available() ? archive_->path() : std::string();
}

ArchiveFacts Station::archive_facts() {
  return ArchiveFactsOf(archive_.get());
}

std::unique_ptr<FetchSink> Station::MakeFetchSink() {
  if (!archive_ || !archive_->available()) {
    view_.SetStatus(archive_problem().empty() ? kNoArchive : archive_problem());
    return nullptr;
  }
  return std::make_unique<FetchSink>(*archive_);
}

void Station::FinishFetch(const fetch::FetchJob& job, const FetchSink& sink) {
  std::string outcome = job.text();
  // The counts wait for the last page's frames; a failure to write them is told.
  sink.counts();
  if (!sink.problem().empty()) outcome += "; " + sink.problem();
  if (job.frames() == 0) {
    view_.SetStatus(outcome);
    return;
  }
  LoadFromArchive(job.range(), outcome);
}

void Station::OpenArchive(ArchiveRangeDialog& dialog) {
  if (!archive_ || !archive_->available()) {
    view_.SetStatus(archive_problem().empty() ? kNoArchive : archive_problem());
    return;
  }
  const auto range =
      dialog.ChooseRange([this](const archive::TimeRange& r) { return archive_->Count(r); });
  if (range) LoadFromArchive(*range);
}

void Station::RestoreHistory(const std::string& startup_status) {
  if (!archive_ || !archive_->available() || !archive_->HasDecodable()) return;
  // A restart goes on where the station left off: the newest record, when following it.
  // The records the browser passes while the history fills are then not written to the
  // grid: only the newest is, once, at the end.
  records_held_ = follow_newest_;
  try {
    LoadFromArchive({}, startup_status);
  } catch (...) {
    records_held_ = false;
    throw;
  }
  records_held_ = false;
  if (follow_newest_ && history_.Count() > 0) MoveBrowser(history_.Count());
}

// Leaves the station as decoding the receptions one after another would: the history, the
// frame buffer and receive time of the newest, its address line, the dump lines and the
// browser's range (which the first record sets). Gives the count of receptions.
std::size_t Station::TakeDecoded(ArchiveRoad::DecodedNewest decoded) {
  const std::vector<archive::StoredReception>& receptions = decoded.receptions;
  if (receptions.empty()) return 0;
  // Every reception is a whole beacon stored from position 1: each run overwrites all that
  // the one before it wrote, and the newest's octets are what the runs would leave.
  frame_buffer_.StoreRun(receptions.back().octets, 1);
  CurrentRxTimestamp = receptions.back().rx_time;
  history_ = std::move(decoded.history);
  view_.AppendDumpLines(std::move(decoded.dump_lines));
  view_.ShowFrameAddress(decoded.address_line);
  SetBrowserMaximum(1);
  SetBrowserMaximum(history_.Count());
  return receptions.size();
}

void Station::LoadFromArchive(const archive::TimeRange& range, const std::string& status_before) {
  FillCatalogue();
  ClearCells();
  history_.ResetHistory();
  view_.ClearDump();
  if (!archive_) return;
  view_.SetBusy(true);
  const std::string problem_before = archive_->problem();
  const std::int64_t in_range = archive_->Count(range);
  constexpr int kLimit = decoding::FrameHistory::HistoryCapacity;
  // Decoded ahead (at start-up, while the window was made) as they would be decoded here,
  // into an empty history that never held a record; otherwise read and decoded now.
  auto decoded = history_.EverFilled() ? std::nullopt : archive_->TakeDecodedNewest(range, kLimit);
  std::size_t loaded = 0;
  if (decoded) {
    loaded = TakeDecoded(std::move(*decoded));
  } else {
    const auto receptions = archive_->Newest(range, kLimit);
    for (const archive::StoredReception& reception : receptions) {
      CurrentRxTimestamp = reception.rx_time;
      frame_buffer_.StoreRun(reception.octets, 1);
      AppendFrameLine(CurrentRxTimestamp, reception.octets);
      DecodeCurrentFrame();
    }
    loaded = receptions.size();
  }
  view_.Flush();
  CloseImportedFile();
  // A read that failed says so; an older write failure does not hide what was loaded.
  const std::string told = archive_->problem() != problem_before && !archive_->problem().empty()
                               ? archive_->problem()
                               : LoadedText(loaded, in_range);
  view_.SetStatus(status_before.empty() ? told : status_before + "; " + told);
}

}  // namespace orvante::station
