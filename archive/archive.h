#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "archive/archive_error.h"
#include "archive/frame_filter.h"
#include "archive/sqlite_handle.h"
#include "archive/stamp.h"
#include "decoding/beacon_decoder.h"

namespace orvante::archive {

// The file name of the archive in the folder the program keeps it in.
inline constexpr const char* kArchiveFileName = "orvante_archive.sqlite";

// The way a frame came in.
enum class Road : std::int64_t {
  Live = 1,           // from the KISS server; the source is "server:port"
  KissImport = 2,     // a capture file imported in the window; the source is its path
  SatnogsImport = 3,  // a SatNOGS export imported in the window; the source is its path
  Batch = 4,          // a file loaded from the command line; the source is its path
  SatnogsDb = 5,      // fetched from the SatNOGS database; the source is the observer
};

// 64-bit FNV-1a of the octets, the key frames are looked up by. Stored in every archive,
// so it must never change.
std::uint64_t Fnv1a64(std::span<const std::uint8_t> octets);
// Fnv1a64 of four octet strings at once.
std::array<std::uint64_t, 4> Fnv1a64Four(
    const std::array<std::span<const std::uint8_t>, 4>& octets);

// A reception of a decodable frame, read back.
struct StoredReception {
  std::string rx_time;  // kept stamp form
  std::array<std::uint8_t, decoding::BeaconLength> octets{};
};

struct DayCount {
  std::string day;  // yyyy-MM-dd
  std::int64_t receptions = 0;
};

struct Summary {
  std::int64_t frames = 0;
  std::int64_t not_decodable_frames = 0;
  std::int64_t receptions = 0;
  std::int64_t unknown_time_receptions = 0;
  std::string first;  // earliest and latest known receive time; empty without any
  std::string last;
  std::vector<DayCount> days;  // receptions of known time per UTC day, in day order
};

// The frame archive in one SQLite file: each distinct frame once, each reception of it.
// Every failure throws ArchiveError naming the file.
class Archive {
 public:
  static constexpr int kBusyTimeoutMs = 5000;

  // Opens the archive at path, creating the file when it does not exist, and brings an
  // older schema up to date. Refuses a file that is not SQLite, is an SQLite file of
  // another program, is damaged, or has a schema newer than this program knows.
  explicit Archive(const std::string& path, int busy_timeout_ms = kBusyTimeoutMs);

  const std::string& path() const { return connection_.path(); }
  Connection& connection() { return connection_; }

  // Receptions of decodable frames in the range; for the whole range (TimeRange{}), the
  // kept total, without counting.
  std::int64_t CountDecodable(const TimeRange& range);
  // Whether the archive holds any reception of a decodable frame, without counting.
  bool HasDecodable();
  // Receptions of frames of another length than 272 octets in the range.
  std::int64_t CountNotDecodable(const TimeRange& range);
  // The earliest and latest known receive time of a decodable frame, in the kept form; empty
  // texts when there is none.
  std::pair<std::string, std::string> DecodableTimeBounds();
  // The newest `limit` receptions of decodable frames in the range, oldest first.
  std::vector<StoredReception> Newest(const TimeRange& range, std::int64_t limit);
  // Calls on_reception(rx_time, octets) for each reception of a decodable frame in the
  // range, oldest first; frames received at one time in the order they were first stored.
  void ForEachDecodable(
      const TimeRange& range,
      const std::function<void(std::string_view, std::span<const std::uint8_t>)>& on_reception);
  Summary GetSummary();

 private:
  Connection connection_;
};

// What has been written, counted once the batch holding it is committed.
struct WriteCounts {
  std::int64_t new_frames = 0;      // decodable frames not in the archive before
  std::int64_t known_frames = 0;    // decodable frames already there
  std::int64_t not_decodable = 0;   // frames of another length than 272 octets
  std::int64_t new_receptions = 0;  // receptions added (a reception already kept is not)

  WriteCounts& operator+=(const WriteCounts& other);
};

// Writes frames in batched transactions: a batch is committed every batch_size frames and
// on Commit(). A failure rolls the open batch back and throws; the counts then hold only
// what is committed, and the next Add() begins a new batch.
//
// Frames not met lately wait in a group of up to kGroupFrames (or kGroupBytes of octets).
// They are looked up, and their hashes stored, in the order of their hash: a group walks the
// frames' hashes from one end to the other, reading and changing each of their pages once,
// where frames taken as they come would fetch a page for nearly every frame once the hashes
// outgrow the page cache. The new frames themselves are stored in the order they came.
class ArchiveWriter {
 public:
  ArchiveWriter(Archive& archive, int batch_size);
  // Commits the open batch; a failure is swallowed (call Commit() to learn of it).
  ~ArchiveWriter();
  ArchiveWriter(const ArchiveWriter&) = delete;
  ArchiveWriter& operator=(const ArchiveWriter&) = delete;

  // One received frame; rx_stamp as the road gives it (see NormaliseStamp). An empty
  // frame is not kept. With to_outbox, a new reception also enters the outbox (outbox.h),
  // in the same transaction.
  void Add(std::span<const std::uint8_t> octets, std::string_view rx_stamp, Road road,
           std::string_view source, bool to_outbox = false);
  void Commit();
  // Writes what this writer holds back into the open batch, the kept totals too, so that
  // reads on the archive's connection see every frame added; a failure rolls the batch back
  // and throws.
  void Flush();

  static constexpr std::size_t kGroupFrames = 4096;
  static constexpr std::size_t kGroupBytes = 1u << 20;
  // The recent frame hashes are moved into the middle ones once they are this many and a
  // 32nd of all; the middle ones into frame_hashes once they are a quarter of all.
  static constexpr std::int64_t kFoldAtLeast = 65536;
  static constexpr std::int64_t kFoldShare = 32;
  static constexpr std::int64_t kMiddleShare = 4;
  // Frames of a group looked up, and new frames and hashes stored, per statement.
  static constexpr std::size_t kLookupRows = 256;
  static constexpr std::size_t kInsertRows = 64;

  const WriteCounts& committed() const { return committed_; }
  // Frames added to the open batch, not yet committed.
  int pending_frames() const { return pending_frames_; }

 private:
  void AddInTransaction(std::span<const std::uint8_t> octets, std::string_view rx_stamp, Road road,
                        std::string_view source, bool to_outbox);
  std::int64_t SourceId(Road road, std::string_view source);
  // Moves the recent frame hashes into middle_frame_hashes once there are enough of them,
  // and those into frame_hashes once there are enough of them.
  void FoldRecentHashes();
  // The id of the frame with these octets and hash; 0 when the archive lacks it.
  std::int64_t FindFrame(std::span<const std::uint8_t> octets, std::uint64_t hash);
  // Stores a frame and gives its id; its row of frame_hashes is InsertFrameHash's.
  std::int64_t InsertFrame(std::span<const std::uint8_t> octets, std::uint64_t hash,
                           bool decodable);
  void InsertFrameHash(std::uint64_t hash, std::int64_t frame_id);
  // Looks up and stores the frames of the group, and queues their receptions in the order
  // the frames came.
  void WriteGroup();
  // Sets the hash of each frame in group_order_.
  void HashGroupFrames();
  // The tables of frame hashes, in the order a frame is looked up in them (and the order of
  // the statements kept for each).
  enum class HashTable { Recent, Middle, Folded };
  // Sets the ids of the frames frames[begin, end) (indexes into group_, in hash order) that
  // the table holds, in one statement.
  void FindGroupFrames(const std::vector<std::size_t>& frames, std::size_t begin, std::size_t end,
                       HashTable table);
  // Looks up, kLookupRows at a time, the frames of `frames` without an id.
  void FindGroupFrames(const std::vector<std::size_t>& frames, HashTable table);
  // Stores the frames of the group listed in new_frames_, and their hashes.
  void InsertGroupFrames();
  void InsertGroupFrameHashes();
  // Writes the receptions waiting in one queue, and in both.
  void WriteReceptions(bool decodable);
  void WriteReceptions();
  // Queues a reception; a full queue is written.
  void QueueReception(const std::array<char, kStampLength>& stamp, std::size_t stamp_length,
                      std::int64_t frame_id, std::int64_t source_id, bool decodable);
  // Adds the decodable receptions written since the last call to the kept total.
  void WriteTotals();
  void RollBack();

  // A frame this writer has met and its id (0: none), or the frame of the group it is
  // (group_index, while id is 0). Frames are never removed, so an id once known stays right,
  // unless the batch that wrote the frame is rolled back.
  struct KnownFrameSlot {
    std::int64_t id = 0;
    std::size_t group_index = kNoGroupFrame;
    std::vector<std::uint8_t> octets;
  };
  static constexpr std::size_t kNoGroupFrame = static_cast<std::size_t>(-1);

  Archive& archive_;
  int batch_size_;
  Statement find_frame_;
  Statement insert_frame_;
  Statement find_recent_frame_;
  Statement find_middle_frame_;
  Statement insert_frame_hash_;
  Statement insert_source_;
  Statement find_source_;
  Statement insert_reception_;
  StatementOnUse insert_receptions_;   // kReceptionRows rows at once
  StatementOnUse find_recent_frames_;  // kLookupRows hashes at once
  StatementOnUse find_middle_frames_;  // kLookupRows hashes at once
  StatementOnUse find_folded_frames_;  // kLookupRows hashes at once
  Statement read_moved_total_;
  StatementOnUse insert_frames_;        // kInsertRows rows at once
  StatementOnUse insert_frame_hashes_;  // kInsertRows rows at once
  Statement insert_outbox_;
  Statement add_to_total_;
  std::map<std::pair<Road, std::string>, std::int64_t> sources_;
  // The source of the last frame, looked up again for nearly every frame.
  std::pair<Road, std::string> last_source_;
  std::int64_t last_source_id_ = 0;
  // Frames met lately, one slot per hash remainder: a capture repeats a few frames many
  // times, and each found here spares the archive a look-up.
  std::vector<KnownFrameSlot> known_frames_;
  std::string stamp_;
  // Receptions not bound for the outbox wait here until kReceptionRows of them go into the
  // archive in one statement, a fraction of the cost of a statement each: those of
  // decodable frames in receptions_[1], the others in receptions_[0], so that the rows a
  // statement adds tell the change to the kept total.
  struct WaitingReception {
    std::array<char, kStampLength> stamp{};
    std::size_t stamp_length = 0;
    std::int64_t frame_id = 0;
    std::int64_t source_id = 0;
    bool decodable = false;
  };
  static constexpr std::size_t kReceptionRows = 256;
  std::array<std::vector<WaitingReception>, 2> receptions_;
  // Receptions of decodable frames, and frame hashes, written and not yet added to the
  // kept totals.
  std::int64_t decodable_receptions_ = 0;
  std::int64_t recent_hashes_ = 0;
  // A frame of the group: its octets in group_octets_, and its frame's id once known
  // (same_as: another frame of the group, with equal octets, gives it).
  struct GroupFrame {
    std::size_t octets_begin = 0;
    std::size_t octets_size = 0;
    std::uint64_t hash = 0;
    std::size_t same_as = kNoGroupFrame;
    bool is_new = false;  // not in the archive: stored by the group
    std::int64_t frame_id = 0;
    std::int64_t source_id = 0;
    std::array<char, kStampLength> stamp{};
    std::size_t stamp_length = 0;
    bool decodable = false;
  };
  std::vector<GroupFrame> group_;
  std::vector<std::uint8_t> group_octets_;
  std::vector<std::size_t> group_order_;
  std::vector<std::size_t> new_frames_;
  std::vector<std::size_t> probe_;  // frames of the group that the moved hashes may hold
  FrameFilter filter_;
  WriteCounts pending_;
  WriteCounts committed_;
  int pending_frames_ = 0;
};

}  // namespace orvante::archive
