// A fetch from the SatNOGS database as the window runs it, without the network: the pages go
// through the archive road's thread, then the newest records of the range are loaded.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "archive/tests/archive_fixture.h"
#include "station/tests/station_fixture.h"

namespace orvante::station {
namespace {

// Two lowercase hex digits per octet, high nibble first: 0xA5 gives "a5". An empty span gives an
// empty string.
std::string LowerHex(std::span<const std::uint8_t> octets) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const std::uint8_t octet : octets) {
    hex.push_back(kDigits[octet >> 4]);
    hex.push_back(kDigits[octet & 0x0F]);
  }
  return hex;
}

// Beacon n as the database lists it.
fetch::DbRecord Record(int n, std::string observer) {
  // The first 19 characters of the stamp, date and time to the second, with the space turned into
  // 'T' and 'Z' added after.
  std::string stamp = archive::Stamp(n).substr(0, 19);
  stamp[10] = 'T';
  return {stamp + "Z", LowerHex(archive::Beacon(n)), std::move(observer)};
}

// A 200 answer holding the records; next is the following page's URL, and nullopt marks the last
// page.
fetch::DbAnswer Page(std::vector<fetch::DbRecord> records, std::optional<std::string> next) {
  fetch::DbAnswer answer;
  answer.status = 200;
  answer.records = std::move(records);
  answer.body_next = std::move(next);
  return answer;
}

class StationFetchTest : public StationFixture {
 protected:
  StationFetchTest() : StationFixture(Noon()) {
    station.SetCaptureFolder(dir.path().string());
    station.SetArchive(std::make_unique<ArchiveRoad>(path), "127.0.0.1:8001");
    // The token is checked below never to appear in the status line.
    request.base_url = "https://db.example.org/api/";
    request.norad_id = "99999";
    request.token = "0123456789abcdef";
    request.range = {"2022-02-14 00:00:00.000", "2022-02-15 00:00:00.000"};
  }

  // Receptions another connection sees, once they reach count or a few seconds passed.
  std::int64_t ReceptionsOnceAt(std::int64_t count) {
    std::int64_t seen = 0;
    for (int wait = 0; wait < 300; ++wait) {
      seen = archive::Archive(path).GetSummary().receptions;
      if (seen >= count) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return seen;
  }

  std::string path = dir / "a.sqlite";
  fetch::FetchRequest request;
};

TEST_F(StationFetchTest, PagesAreKeptByTheArchiveThreadThenTheNewestOfTheRangeLoaded) {
  {
    // Beacon 1 is kept beforehand at Stamp(1), so the fetched Record(1) counts as already known.
    // The scope closes this connection before the fetch writes.
    archive::Archive archive(path);
    archive::ArchiveWriter writer(archive, 10);
    writer.Add(archive::Beacon(1), archive::Stamp(1), archive::Road::Batch, "x.kss");
  }
  const std::unique_ptr<FetchSink> sink = station.MakeFetchSink();
  ASSERT_NE(sink, nullptr);
  fetch::FetchJob job(request, *sink);
  // The first step asks for the first page.
  ASSERT_EQ(job.Start().kind, fetch::FetchStep::Kind::Get);

  fetch::FetchStep step = job.OnAnswer(Page({Record(1, "alpha"), Record(2, "beta")},
                                            "https://db.example.org/api/telemetry/?cursor=2"));
  ASSERT_EQ(step.kind, fetch::FetchStep::Kind::Get);
  // Committed by the thread while the caller went on: another connection sees the page.
  EXPECT_EQ(ReceptionsOnceAt(2), 2);

  fetch::DbRecord short_frame = Record(4, "gamma");
  // 128 hex digits are 64 octets, short of the 272 octets (544 digits) a frame needs, so this
  // frame is kept as not decodable.
  short_frame.frame_hex.resize(128);
  // No next page, so this answer ends the job.
  step = job.OnAnswer(Page({Record(3, "alpha"), short_frame}, std::nullopt));
  ASSERT_EQ(job.state(), fetch::FetchState::Finished);
  EXPECT_EQ(job.text(),
            "SatNOGS DB: fetched 4 frames in 2 pages: 2 new, 1 already known, 1 not decodable "
            "(not 272 octets)");

  // Loads the newest records of the range into the history: the decodable beacons 1 to 3, beacon 3
  // last.
  station.FinishFetch(job, *sink);
  ASSERT_EQ(station.history().Count(), 3);
  EXPECT_EQ(station.history().RecordAt(3).RxTimestamp, archive::Stamp(3));
  EXPECT_EQ(view.status, job.text() + "; 3 records from the archive");
  EXPECT_EQ(view.status.find(request.token), std::string::npos);
  const archive::Summary summary = archive::Archive(path).GetSummary();
  EXPECT_EQ(summary.receptions, 4) << "beacon 1 at the same time is the reception kept before";
  EXPECT_EQ(summary.not_decodable_frames, 1);
}

TEST_F(StationFetchTest, ACancelledFetchKeepsWhatCameAndAFetchWithNothingLoadsNothing) {
  const std::unique_ptr<FetchSink> sink = station.MakeFetchSink();
  {
    fetch::FetchJob job(request, *sink);
    job.Start();
    job.OnAnswer(Page({Record(7, "alpha")}, "https://db.example.org/api/telemetry/?cursor=2"));
    // Cancelling after one page keeps that page's frame, which FinishFetch then loads.
    job.Cancel();
    EXPECT_EQ(job.text(),
              "SatNOGS DB: fetch cancelled; kept 1 frame in 1 page: 1 new, 0 already known, 0 "
              "not decodable (not 272 octets)");
    station.FinishFetch(job, *sink);
    EXPECT_EQ(station.history().Count(), 1);
  }
  // A refused token: the history keeps its one record and the status starts with the reason.
  fetch::DbAnswer refused;
  refused.status = 401;
  const std::unique_ptr<FetchSink> again = station.MakeFetchSink();
  fetch::FetchJob job(request, *again);
  job.Start();
  job.OnAnswer(refused);
  station.FinishFetch(job, *again);
  EXPECT_EQ(station.history().Count(), 1) << "the history stays as it was";
  EXPECT_EQ(view.status.rfind("SatNOGS DB refused the API token (HTTP 401)", 0), 0u) << view.status;
}

TEST_F(StationFetchTest, WithoutAnArchiveThereIsNothingToFetchInto) {
  // An archive road with an empty path: no sink is made, and the status explains why.
  station.SetArchive(std::make_unique<ArchiveRoad>(""), "");
  EXPECT_EQ(station.MakeFetchSink(), nullptr);
  EXPECT_EQ(view.status, "No frame archive (ARCHIVE=NO in conf.ini)");
}

}  // namespace
}  // namespace orvante::station
