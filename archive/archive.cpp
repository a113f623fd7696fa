#include "archive/archive.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <functional>
#include <string_view>
#include <thread>

#include "archive/schema.h"

namespace orvante::archive {
namespace {

constexpr std::size_t kKnownFrameSlots = 1024;

constexpr const char* kInsertReception =
    "INSERT OR IGNORE INTO receptions (rx_time, frame_id, source_id, decodable) VALUES "
    "(?, ?, ?, ?)";

// The reception insert with `rows` rows of values.
std::string InsertReceptions(std::size_t rows) {
  std::string sql(kInsertReception);
  for (std::size_t row = 1; row < rows; ++row)
    sql.append(", (?, ?, ?, ?)");
  return sql;
}

// Picks the slot of a frame among those met lately: eight octets a step, where the
// archive's hash takes one.
std::size_t SlotHash(std::span<const std::uint8_t> octets) {
  return std::hash<std::string_view>{}(
      std::string_view(reinterpret_cast<const char*>(octets.data()), octets.size()));
}

// page_size counts only while the file is still empty: 16 KiB pages take a quarter of the
// system calls of the default. synchronous = NORMAL: in WAL mode a commit survives the
// program being killed, only a power cut may take the last commits back. The page cache
// (a negative cache_size counts KiB) bounds the memory the archive takes; there is no memory
// map (mmap_size 0): every page of the file read through a map stays counted in the
// program's resident memory, hundreds of MB after a large import. The write-ahead log is
// folded into the file every 256 pages (4 MiB) and cut back to 4 MiB when it starts over:
// left alone it keeps the size of its largest stretch between checkpoints for good (16 MiB
// and more), space a nearly full disk needs.
constexpr const char* kPragmas =
    "PRAGMA page_size = 16384; PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; "
    "PRAGMA cache_size = -8192; PRAGMA mmap_size = 0; PRAGMA wal_autocheckpoint = 256; "
    "PRAGMA journal_size_limit = 4194304";

void CheckOwnFile(Connection& connection) {
  // The first reads of the file: they fail for a file that is not SQLite or is damaged.
  // One read transaction: another program may be making the file an archive meanwhile.
  connection.Execute("BEGIN");
  std::int64_t application_id = 0, version = 0, objects = 0;
  try {
    application_id = connection.QueryInteger("PRAGMA application_id");
    version = connection.QueryInteger("PRAGMA user_version");
    objects = connection.QueryInteger("SELECT count(*) FROM sqlite_schema");
  } catch (const ArchiveError&) {
    sqlite3_exec(connection.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  connection.Execute("COMMIT");
  const bool ours = application_id == kApplicationId;
  const bool empty = application_id == 0 && version == 0 && objects == 0;
  if (!ours && !empty) {
    throw ArchiveError(ErrorKind::Foreign, connection.path(),
                       "is an SQLite database of another program, not a frame archive");
  }
  if (version > CurrentSchemaVersion()) {
    throw ArchiveError(ErrorKind::TooNew, connection.path(),
                       "was written by a newer version of the program (archive version " +
                           std::to_string(version) + ", this program knows up to " +
                           std::to_string(CurrentSchemaVersion()) + ")");
  }
}

}  // namespace

std::uint64_t Fnv1a64(std::span<const std::uint8_t> octets) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (const std::uint8_t octet : octets) {
    hash ^= octet;
    hash *= 0x100000001b3u;
  }
  return hash;
}

Archive::Archive(const std::string& path, int busy_timeout_ms) : connection_(path, true) {
  connection_.SetBusyTimeout(busy_timeout_ms);
  // While another program is making the file an archive (switching it to WAL, recovering
  // its log), SQLite may answer "locked" at once instead of waiting: the opening steps are
  // tried again until the busy timeout has passed.
  const auto give_up =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(busy_timeout_ms);
  for (;;) {
    try {
      CheckOwnFile(connection_);
      connection_.Execute(kPragmas);
      if (connection_.QueryInteger("PRAGMA user_version") < CurrentSchemaVersion()) {
        MigrateSchema(connection_);
      }
      // A log left large by an earlier run (a full disk, a reader that held it) gives its
      // space back now.
      connection_.ShrinkLog();
      return;
    } catch (const ArchiveError& error) {
      if (error.kind() != ErrorKind::Locked || std::chrono::steady_clock::now() >= give_up) throw;
      if (connection_.InTransaction()) {
        sqlite3_exec(connection_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
}

std::int64_t Archive::CountDecodable(const TimeRange& range) {
  Statement count(connection_,
                  "SELECT count(*) FROM receptions WHERE rx_time >= ?1 AND rx_time < ?2 "
                  "AND decodable");
  count.Bind(1, range.from).Bind(2, range.to);
  return count.Step() ? count.Integer(0) : 0;
}

std::vector<StoredReception> Archive::Newest(const TimeRange& range, std::int64_t limit) {
  Statement newest(connection_,
                   "SELECT r.rx_time, f.octets FROM receptions r JOIN frames f ON f.id = "
                   "r.frame_id WHERE r.rx_time >= ?1 AND r.rx_time < ?2 AND r.decodable "
                   "ORDER BY r.rx_time DESC, r.frame_id DESC LIMIT ?3");
  newest.Bind(1, range.from).Bind(2, range.to).Bind(3, limit);
  std::vector<StoredReception> receptions;
  while (newest.Step()) {
    const auto octets = newest.Blob(1);
    if (octets.size() != decoding::BeaconLength) continue;
    StoredReception& reception = receptions.emplace_back();
    reception.rx_time.assign(newest.Text(0));
    std::copy(octets.begin(), octets.end(), reception.octets.begin());
  }
  std::reverse(receptions.begin(), receptions.end());
  return receptions;
}

void Archive::ForEachDecodable(
    const TimeRange& range,
    const std::function<void(std::string_view, std::span<const std::uint8_t>)>& on_reception) {
  Statement each(connection_,
                 "SELECT r.rx_time, f.octets FROM receptions r JOIN frames f ON f.id = "
                 "r.frame_id WHERE r.rx_time >= ?1 AND r.rx_time < ?2 AND r.decodable "
                 "ORDER BY r.rx_time, r.frame_id");
  each.Bind(1, range.from).Bind(2, range.to);
  while (each.Step()) {
    const auto octets = each.Blob(1);
    if (octets.size() == decoding::BeaconLength) on_reception(each.Text(0), octets);
  }
}

Summary Archive::GetSummary() {
  Summary summary;
  // One read transaction, so that the figures belong together.
  connection_.Execute("BEGIN");
  try {
    summary.frames = connection_.QueryInteger("SELECT count(*) FROM frames");
    summary.not_decodable_frames =
        connection_.QueryInteger("SELECT count(*) FROM frames WHERE NOT decodable");
    summary.receptions = connection_.QueryInteger("SELECT count(*) FROM receptions");
    summary.unknown_time_receptions =
        connection_.QueryInteger("SELECT count(*) FROM receptions WHERE rx_time = ''");
    Statement days(connection_,
                   "SELECT substr(rx_time, 1, 10), count(*) FROM receptions "
                   "WHERE rx_time > '' GROUP BY 1 ORDER BY 1");
    while (days.Step())
      summary.days.push_back({std::string(days.Text(0)), days.Integer(1)});
    Statement bounds(connection_,
                     "SELECT min(rx_time), max(rx_time) FROM receptions WHERE rx_time > ''");
    if (bounds.Step() && !bounds.IsNull(0)) {
      summary.first.assign(bounds.Text(0));
      summary.last.assign(bounds.Text(1));
    }
  } catch (...) {
    sqlite3_exec(connection_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  connection_.Execute("COMMIT");
  return summary;
}

WriteCounts& WriteCounts::operator+=(const WriteCounts& other) {
  new_frames += other.new_frames;
  known_frames += other.known_frames;
  not_decodable += other.not_decodable;
  new_receptions += other.new_receptions;
  return *this;
}

ArchiveWriter::ArchiveWriter(Archive& archive, int batch_size)
    : archive_(archive),
      batch_size_(std::max(batch_size, 1)),
      find_frame_(archive.connection(), "SELECT id, octets FROM frames WHERE hash = ?1"),
      insert_frame_(archive.connection(),
                    "INSERT INTO frames (hash, octets, decodable) VALUES (?1, ?2, ?3)"),
      insert_source_(archive.connection(),
                     "INSERT OR IGNORE INTO sources (road, name) VALUES (?1, ?2)"),
      find_source_(archive.connection(), "SELECT id FROM sources WHERE road = ?1 AND name = ?2"),
      insert_reception_(archive.connection(), kInsertReception),
      insert_receptions_(archive.connection(), InsertReceptions(kReceptionRows).c_str()),
      insert_outbox_(archive.connection(),
                     "INSERT INTO outbox (rx_time, frame_id) VALUES (?1, ?2)"),
      known_frames_(kKnownFrameSlots) {
  receptions_.reserve(kReceptionRows);
}

ArchiveWriter::~ArchiveWriter() {
  try {
    Commit();
  } catch (const ArchiveError&) {
  }
}

void ArchiveWriter::Add(std::span<const std::uint8_t> octets, std::string_view rx_stamp, Road road,
                        std::string_view source, bool to_outbox) {
  if (octets.empty()) return;
  Connection& connection = archive_.connection();
  try {
    if (!connection.InTransaction()) connection.Execute("BEGIN IMMEDIATE");
    AddInTransaction(octets, rx_stamp, road, source, to_outbox);
  } catch (const ArchiveError&) {
    RollBack();
    throw;
  }
  if (++pending_frames_ >= batch_size_) Commit();
}

void ArchiveWriter::AddInTransaction(std::span<const std::uint8_t> octets,
                                     std::string_view rx_stamp, Road road, std::string_view source,
                                     bool to_outbox) {
  const bool decodable = octets.size() == decoding::BeaconLength;
  KnownFrameSlot& slot = known_frames_[SlotHash(octets) % kKnownFrameSlots];
  std::int64_t frame_id = 0;
  if (slot.id != 0 &&
      std::equal(slot.octets.begin(), slot.octets.end(), octets.begin(), octets.end())) {
    frame_id = slot.id;
    if (decodable) ++pending_.known_frames;
  } else {
    // The archive's own hash, a byte at a time, is only worked out for a frame not met lately.
    const std::uint64_t hash = Fnv1a64(octets);
    find_frame_.Reset().Bind(1, std::bit_cast<std::int64_t>(hash));
    while (find_frame_.Step()) {
      const auto stored = find_frame_.Blob(1);
      if (std::equal(stored.begin(), stored.end(), octets.begin(), octets.end())) {
        frame_id = find_frame_.Integer(0);
        break;
      }
    }
    find_frame_.Reset();
    if (frame_id == 0) {
      insert_frame_.Reset()
          .Bind(1, std::bit_cast<std::int64_t>(hash))
          .Bind(2, octets)
          .Bind(3, std::int64_t{decodable});
      insert_frame_.Step();
      frame_id = sqlite3_last_insert_rowid(archive_.connection().get());
      if (decodable) ++pending_.new_frames;
    } else if (decodable) {
      ++pending_.known_frames;
    }
    slot.id = frame_id;
    slot.octets.assign(octets.begin(), octets.end());
  }
  if (!decodable) ++pending_.not_decodable;

  NormaliseStampInto(rx_stamp, stamp_);
  const std::int64_t source_id = SourceId(road, source);
  if (!to_outbox) {
    WaitingReception& waiting = receptions_.emplace_back();
    waiting.stamp_length = stamp_.copy(waiting.stamp.data(), waiting.stamp.size());
    waiting.frame_id = frame_id;
    waiting.source_id = source_id;
    waiting.decodable = decodable;
    if (receptions_.size() == kReceptionRows) WriteReceptions();
    return;
  }
  // Whether the reception is new decides the outbox entry: the receptions before it first.
  WriteReceptions();
  insert_reception_.Reset()
      .Bind(1, stamp_)
      .Bind(2, frame_id)
      .Bind(3, source_id)
      .Bind(4, std::int64_t{decodable});
  insert_reception_.Step();
  if (sqlite3_changes(archive_.connection().get()) == 0) return;
  ++pending_.new_receptions;
  insert_outbox_.Reset().Bind(1, stamp_).Bind(2, frame_id).Step();
}

void ArchiveWriter::WriteReceptions() {
  if (receptions_.empty()) return;
  sqlite3* const db = archive_.connection().get();
  const auto bind = [](Statement& statement, int first, const WaitingReception& waiting) {
    statement.Bind(first, std::string_view(waiting.stamp.data(), waiting.stamp_length))
        .Bind(first + 1, waiting.frame_id)
        .Bind(first + 2, waiting.source_id)
        .Bind(first + 3, std::int64_t{waiting.decodable});
  };
  if (receptions_.size() == kReceptionRows) {
    insert_receptions_.Reset();
    int first = 1;
    for (const WaitingReception& waiting : receptions_) {
      bind(insert_receptions_, first, waiting);
      first += 4;
    }
    insert_receptions_.Step();
    pending_.new_receptions += sqlite3_changes(db);
  } else {
    for (const WaitingReception& waiting : receptions_) {
      bind(insert_reception_.Reset(), 1, waiting);
      insert_reception_.Step();
      pending_.new_receptions += sqlite3_changes(db);
    }
  }
  receptions_.clear();
}

std::int64_t ArchiveWriter::SourceId(Road road, std::string_view source) {
  if (last_source_id_ != 0 && last_source_.first == road && last_source_.second == source) {
    return last_source_id_;
  }
  std::pair<Road, std::string> key(road, source);
  auto known = sources_.find(key);
  if (known == sources_.end()) {
    insert_source_.Reset().Bind(1, static_cast<std::int64_t>(road)).Bind(2, source).Step();
    find_source_.Reset().Bind(1, static_cast<std::int64_t>(road)).Bind(2, source);
    if (!find_source_.Step()) {
      throw ArchiveError(ErrorKind::Other, archive_.path(), "lost a source it just wrote");
    }
    known = sources_.emplace(key, find_source_.Integer(0)).first;
    find_source_.Reset();
  }
  last_source_ = std::move(key);
  last_source_id_ = known->second;
  return last_source_id_;
}

void ArchiveWriter::Commit() {
  Connection& connection = archive_.connection();
  if (!connection.InTransaction()) return;
  try {
    WriteReceptions();
    connection.Execute("COMMIT");
  } catch (const ArchiveError&) {
    RollBack();
    throw;
  }
  committed_ += pending_;
  pending_ = {};
  pending_frames_ = 0;
}

void ArchiveWriter::Flush() {
  try {
    WriteReceptions();
  } catch (const ArchiveError&) {
    RollBack();
    throw;
  }
}

void ArchiveWriter::RollBack() {
  Connection& connection = archive_.connection();
  find_frame_.Reset();
  find_source_.Reset();
  if (connection.InTransaction()) {
    sqlite3_exec(connection.get(), "ROLLBACK", nullptr, nullptr, nullptr);
  }
  // After a full disk the log keeps the space the failed batch took in it.
  connection.ShrinkLog();
  // Sources and frames written in the batch are gone with it.
  sources_.clear();
  for (KnownFrameSlot& slot : known_frames_)
    slot.id = 0;
  last_source_id_ = 0;
  receptions_.clear();
  pending_ = {};
  pending_frames_ = 0;
}

}  // namespace orvante::archive
