#include "archive/archive.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <compare>
#include <functional>
#include <optional>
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

// A hash as the tables keep it: the same 64 bits as a signed integer.
std::int64_t StoredHash(std::uint64_t hash) {
  return std::bit_cast<std::int64_t>(hash);
}

// `rows` rows of `values` after `head`, for statements that write many rows at once.
std::string ManyRows(const char* head, const char* values, std::size_t rows) {
  std::string sql(head);
  for (std::size_t row = 0; row < rows; ++row)
    sql.append(row == 0 ? " " : ", ").append(values);
  return sql;
}

// The frame of a hash in table (recent_frame_hashes, middle_frame_hashes or frame_hashes).
std::string FindFrameSql(const char* table) {
  return std::string("SELECT f.id, f.octets FROM ") + table +
         " h JOIN frames f ON f.id = h.frame_id WHERE h.hash = ?1";
}

// The frames of up to `rows` hashes, bound as ?1 to ?rows, in table.
std::string FindFramesSql(const char* table, std::size_t rows) {
  std::string sql = std::string("SELECT h.hash, f.id, f.octets FROM ") + table +
                    " h JOIN frames f ON f.id = h.frame_id WHERE h.hash IN (";
  for (std::size_t row = 1; row <= rows; ++row)
    sql.append(row == 1 ? "?" : ", ?").append(std::to_string(row));
  return sql.append(")");
}

// The writes of many rows are OR IGNORE although no row can meet another (each hash is in
// one of the two tables, new frames take ids after the last under the write lock): a
// statement that may stop half-way keeps a copy of every page it changes, to take back
// what it did; one that cannot stop writes each page once. The frame inserts check that
// every row went in.
std::string InsertFramesSql(std::size_t rows) {
  return ManyRows("INSERT OR IGNORE INTO frames (id, hash, octets, decodable) VALUES",
                  "(?, ?, ?, ?)", rows);
}

std::string InsertFrameHashesSql(std::size_t rows) {
  return ManyRows("INSERT OR IGNORE INTO recent_frame_hashes (hash, frame_id) VALUES", "(?, ?)",
                  rows);
}

// Moves every row of the frame hash table `from` into the table `to`, in key order, and
// their count in the kept totals. Both names are this file's own.
void MoveHashes(Connection& connection, const std::string& from, const std::string& to) {
  connection.Execute(
      ("INSERT OR IGNORE INTO " + to + " (hash, frame_id) SELECT hash, frame_id FROM " + from +
       " ORDER BY hash, frame_id; DELETE FROM " + from +
       "; UPDATE totals SET value = value + (SELECT value FROM totals WHERE name = '" + from +
       "') WHERE name = '" + to + "'; UPDATE totals SET value = 0 WHERE name = '" + from + "'")
          .c_str());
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

std::array<std::uint64_t, 4> Fnv1a64Four(
    const std::array<std::span<const std::uint8_t>, 4>& octets) {
  std::array<std::uint64_t, 4> hashes;
  hashes.fill(0xcbf29ce484222325u);
  std::size_t common = octets[0].size();
  for (const auto& lane : octets)
    common = std::min(common, lane.size());
  for (std::size_t i = 0; i < common; ++i) {
    for (std::size_t lane = 0; lane < 4; ++lane)
      hashes[lane] = (hashes[lane] ^ octets[lane][i]) * 0x100000001b3u;
  }
  for (std::size_t lane = 0; lane < 4; ++lane) {
    for (std::size_t i = common; i < octets[lane].size(); ++i)
      hashes[lane] = (hashes[lane] ^ octets[lane][i]) * 0x100000001b3u;
  }
  return hashes;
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
  if (range.from.empty() && range.to == TimeRange{}.to) {
    return connection_.QueryInteger("SELECT value FROM totals WHERE name = 'decodable_receptions'");
  }
  Statement count(connection_,
                  "SELECT count(*) FROM receptions WHERE rx_time >= ?1 AND rx_time < ?2 "
                  "AND decodable");
  count.Bind(1, range.from).Bind(2, range.to);
  return count.Step() ? count.Integer(0) : 0;
}

bool Archive::HasDecodable() {
  return CountDecodable({}) > 0;
}

std::int64_t Archive::CountNotDecodable(const TimeRange& range) {
  Statement count(connection_,
                  "SELECT count(*) FROM receptions WHERE rx_time >= ?1 AND rx_time < ?2 "
                  "AND NOT decodable");
  count.Bind(1, range.from).Bind(2, range.to);
  return count.Step() ? count.Integer(0) : 0;
}

std::pair<std::string, std::string> Archive::DecodableTimeBounds() {
  // Two look-ups along the receive-time key, from either end.
  std::pair<std::string, std::string> bounds;
  Statement first(connection_,
                  "SELECT rx_time FROM receptions WHERE rx_time > '' AND decodable "
                  "ORDER BY rx_time LIMIT 1");
  if (first.Step()) bounds.first.assign(first.Text(0));
  Statement last(connection_,
                 "SELECT rx_time FROM receptions WHERE rx_time > '' AND decodable "
                 "ORDER BY rx_time DESC LIMIT 1");
  if (last.Step()) bounds.second.assign(last.Text(0));
  return bounds;
}

std::vector<StoredReception> Archive::Newest(const TimeRange& range, std::int64_t limit) {
  Statement newest(connection_,
                   "SELECT r.rx_time, f.octets FROM receptions r JOIN frames f ON f.id = "
                   "r.frame_id WHERE r.rx_time >= ?1 AND r.rx_time < ?2 AND r.decodable "
                   "ORDER BY r.rx_time DESC, r.frame_id DESC LIMIT ?3");
  newest.Bind(1, range.from).Bind(2, range.to).Bind(3, limit);
  // Room for a history's worth at once: 1000 receptions are 300 KB, and a vector grown by
  // doubling would copy them and free the smaller blocks on the way.
  std::vector<StoredReception> receptions;
  receptions.reserve(static_cast<std::size_t>(
      std::clamp<std::int64_t>(limit, 0, decoding::FrameHistory::HistoryCapacity)));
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
      find_frame_(archive.connection(), FindFrameSql("frame_hashes").c_str()),
      insert_frame_(archive.connection(),
                    "INSERT INTO frames (hash, octets, decodable) VALUES (?1, ?2, ?3)"),
      find_recent_frame_(archive.connection(), FindFrameSql("recent_frame_hashes").c_str()),
      find_middle_frame_(archive.connection(), FindFrameSql("middle_frame_hashes").c_str()),
      insert_frame_hash_(archive.connection(),
                         "INSERT INTO recent_frame_hashes (hash, frame_id) VALUES (?1, ?2)"),
      insert_source_(archive.connection(),
                     "INSERT OR IGNORE INTO sources (road, name) VALUES (?1, ?2)"),
      find_source_(archive.connection(), "SELECT id FROM sources WHERE road = ?1 AND name = ?2"),
      insert_reception_(archive.connection(), kInsertReception),
      insert_receptions_(archive.connection(), InsertReceptions(kReceptionRows)),
      find_recent_frames_(archive.connection(), FindFramesSql("recent_frame_hashes", kLookupRows)),
      find_middle_frames_(archive.connection(), FindFramesSql("middle_frame_hashes", kLookupRows)),
      find_folded_frames_(archive.connection(), FindFramesSql("frame_hashes", kLookupRows)),
      read_moved_total_(archive.connection(), kMovedHashesSql),
      insert_frames_(archive.connection(), InsertFramesSql(kInsertRows)),
      insert_frame_hashes_(archive.connection(), InsertFrameHashesSql(kInsertRows)),
      insert_outbox_(archive.connection(),
                     "INSERT INTO outbox (rx_time, frame_id) VALUES (?1, ?2)"),
      add_to_total_(archive.connection(), "UPDATE totals SET value = value + ?2 WHERE name = ?1"),
      known_frames_(kKnownFrameSlots) {
  for (auto& queue : receptions_)
    queue.reserve(kReceptionRows);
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
  if (!decodable) ++pending_.not_decodable;
  NormaliseStampInto(rx_stamp, stamp_);
  const std::int64_t source_id = SourceId(road, source);
  KnownFrameSlot& slot = known_frames_[SlotHash(octets) % kKnownFrameSlots];
  const bool met = (slot.id != 0 || slot.group_index != kNoGroupFrame) &&
                   std::equal(slot.octets.begin(), slot.octets.end(), octets.begin(), octets.end());
  if (met && decodable) ++pending_.known_frames;

  if (!to_outbox) {
    std::array<char, kStampLength> stamp{};
    const std::size_t stamp_length = stamp_.copy(stamp.data(), stamp.size());
    if (met && slot.id != 0) {
      QueueReception(stamp, stamp_length, slot.id, source_id, decodable);
      return;
    }
    // Not met lately, or met in the group: it waits for the group to be written. Its
    // receptions wait too, so that every reception is written in the order it came. The
    // group takes its room once, not twice its size as a growing vector would.
    if (group_.capacity() < kGroupFrames) {
      group_.reserve(kGroupFrames);
      group_octets_.reserve(kGroupBytes + decoding::BeaconLength);
    }
    GroupFrame& frame = group_.emplace_back();
    frame.stamp = stamp;
    frame.stamp_length = stamp_length;
    frame.source_id = source_id;
    frame.decodable = decodable;
    if (met) {
      frame.same_as = slot.group_index;
    } else {
      frame.octets_begin = group_octets_.size();
      frame.octets_size = octets.size();
      group_octets_.insert(group_octets_.end(), octets.begin(), octets.end());
      slot.id = 0;
      slot.group_index = group_.size() - 1;
      slot.octets.assign(octets.begin(), octets.end());
    }
    if (group_.size() >= kGroupFrames || group_octets_.size() >= kGroupBytes) WriteGroup();
    return;
  }

  // Whether the reception is new decides the outbox entry: the frames and receptions before
  // it first.
  WriteGroup();
  WriteReceptions();
  std::int64_t frame_id = 0;
  if (met) {
    frame_id = slot.id;
  } else {
    const std::uint64_t hash = Fnv1a64(octets);
    frame_id = FindFrame(octets, hash);
    const bool stored = frame_id == 0;
    if (stored) {
      frame_id = InsertFrame(octets, hash, decodable);
      InsertFrameHash(hash, frame_id);
    }
    if (decodable) ++(stored ? pending_.new_frames : pending_.known_frames);
    slot.id = frame_id;
    slot.group_index = kNoGroupFrame;
    slot.octets.assign(octets.begin(), octets.end());
  }
  insert_reception_.Reset()
      .Bind(1, stamp_)
      .Bind(2, frame_id)
      .Bind(3, source_id)
      .Bind(4, std::int64_t{decodable});
  insert_reception_.Step();
  if (sqlite3_changes(archive_.connection().get()) == 0) return;
  ++pending_.new_receptions;
  if (decodable) ++decodable_receptions_;
  insert_outbox_.Reset().Bind(1, stamp_).Bind(2, frame_id).Step();
}

std::int64_t ArchiveWriter::FindFrame(std::span<const std::uint8_t> octets, std::uint64_t hash) {
  std::int64_t id = 0;
  for (Statement* find : {&find_recent_frame_, &find_middle_frame_, &find_frame_}) {
    find->Reset().Bind(1, std::bit_cast<std::int64_t>(hash));
    while (id == 0 && find->Step()) {
      const auto stored = find->Blob(1);
      if (std::equal(stored.begin(), stored.end(), octets.begin(), octets.end())) {
        id = find->Integer(0);
      }
    }
    find->Reset();
    if (id != 0) break;
  }
  return id;
}

std::int64_t ArchiveWriter::InsertFrame(std::span<const std::uint8_t> octets, std::uint64_t hash,
                                        bool decodable) {
  insert_frame_.Reset()
      .Bind(1, std::bit_cast<std::int64_t>(hash))
      .Bind(2, octets)
      .Bind(3, std::int64_t{decodable});
  insert_frame_.Step();
  return sqlite3_last_insert_rowid(archive_.connection().get());
}

void ArchiveWriter::InsertFrameHash(std::uint64_t hash, std::int64_t frame_id) {
  insert_frame_hash_.Reset().Bind(1, std::bit_cast<std::int64_t>(hash)).Bind(2, frame_id).Step();
  ++recent_hashes_;
}

void ArchiveWriter::WriteGroup() {
  if (group_.empty()) return;
  const auto octets_of = [this](const GroupFrame& frame) {
    return std::span<const std::uint8_t>(group_octets_)
        .subspan(frame.octets_begin, frame.octets_size);
  };
  group_order_.clear();
  for (std::size_t k = 0; k < group_.size(); ++k) {
    if (group_[k].same_as == kNoGroupFrame) group_order_.push_back(k);
  }
  HashGroupFrames();
  // Equal frames next to each other, the first to come first: it is looked up, and the
  // others are known. Hashes in the order of the tables' key (as signed integers).
  std::sort(group_order_.begin(), group_order_.end(), [&](std::size_t a, std::size_t b) {
    const GroupFrame& x = group_[a];
    const GroupFrame& y = group_[b];
    if (x.hash != y.hash) return StoredHash(x.hash) < StoredHash(y.hash);
    const auto xs = octets_of(x);
    const auto ys = octets_of(y);
    const auto order =
        std::lexicographical_compare_three_way(xs.begin(), xs.end(), ys.begin(), ys.end());
    return order != 0 ? order < 0 : a < b;
  });
  std::size_t first = kNoGroupFrame;
  std::size_t distinct = 0;
  for (const std::size_t k : group_order_) {
    GroupFrame& frame = group_[k];
    if (first != kNoGroupFrame && group_[first].hash == frame.hash &&
        std::ranges::equal(octets_of(group_[first]), octets_of(frame))) {
      frame.same_as = first;
      if (frame.decodable) ++pending_.known_frames;
      continue;
    }
    first = k;
    group_order_[distinct++] = k;
  }
  group_order_.resize(distinct);
  FindGroupFrames(group_order_, HashTable::Recent);
  // Those not among the recent hashes are looked up among the moved ones only when the
  // filter cannot rule them out.
  const std::int64_t moved = read_moved_total_.Reset().Step() ? read_moved_total_.Integer(0) : 0;
  read_moved_total_.Reset();
  if (!filter_.LoadedFor(moved)) filter_.Load(archive_.connection(), moved);
  probe_.clear();
  for (const std::size_t k : group_order_) {
    if (group_[k].frame_id == 0 && filter_.MayHold(group_[k].hash)) probe_.push_back(k);
  }
  FindGroupFrames(probe_, HashTable::Middle);
  FindGroupFrames(probe_, HashTable::Folded);
  // New frames take the ids after the last one, in the order they came, so that those of
  // one receive time keep it; their hashes are stored in hash order.
  std::int64_t next_id = archive_.connection().QueryInteger("SELECT max(id) FROM frames") + 1;
  new_frames_.clear();
  for (std::size_t k = 0; k < group_.size(); ++k) {
    GroupFrame& frame = group_[k];
    if (frame.same_as != kNoGroupFrame) continue;
    if (frame.frame_id != 0) {
      if (frame.decodable) ++pending_.known_frames;
      continue;
    }
    frame.is_new = true;
    frame.frame_id = next_id++;
    if (frame.decodable) ++pending_.new_frames;
    new_frames_.push_back(k);
  }
  InsertGroupFrames();
  new_frames_.clear();
  for (const std::size_t k : group_order_) {
    if (group_[k].is_new) new_frames_.push_back(k);
  }
  InsertGroupFrameHashes();
  // Every frame that stands for an earlier one of the group comes after it.
  for (GroupFrame& frame : group_) {
    if (frame.same_as != kNoGroupFrame) frame.frame_id = group_[frame.same_as].frame_id;
    QueueReception(frame.stamp, frame.stamp_length, frame.frame_id, frame.source_id,
                   frame.decodable);
  }
  // The slots of the group's frames learn their ids.
  for (KnownFrameSlot& slot : known_frames_) {
    if (slot.group_index == kNoGroupFrame) continue;
    slot.id = group_[slot.group_index].frame_id;
    slot.group_index = kNoGroupFrame;
  }
  group_.clear();
  group_octets_.clear();
}

void ArchiveWriter::HashGroupFrames() {
  // Four frames at a time: FNV-1a waits for each multiply before the next octet, and four
  // chains of them run side by side in the processor.
  const std::size_t count = group_order_.size();
  std::size_t k = 0;
  for (; k + 4 <= count; k += 4) {
    std::array<std::span<const std::uint8_t>, 4> octets;
    for (std::size_t lane = 0; lane < 4; ++lane) {
      const GroupFrame& frame = group_[group_order_[k + lane]];
      octets[lane] = std::span<const std::uint8_t>(group_octets_)
                         .subspan(frame.octets_begin, frame.octets_size);
    }
    const auto hashes = Fnv1a64Four(octets);
    for (std::size_t lane = 0; lane < 4; ++lane)
      group_[group_order_[k + lane]].hash = hashes[lane];
  }
  for (; k < count; ++k) {
    GroupFrame& frame = group_[group_order_[k]];
    frame.hash = Fnv1a64(std::span<const std::uint8_t>(group_octets_)
                             .subspan(frame.octets_begin, frame.octets_size));
  }
}

void ArchiveWriter::FindGroupFrames(const std::vector<std::size_t>& frames, HashTable table) {
  // Those an earlier table gave an id drop out; the order of hashes stays.
  std::vector<std::size_t> wanted;
  for (const std::size_t k : frames) {
    if (group_[k].frame_id == 0) wanted.push_back(k);
  }
  for (std::size_t begin = 0; begin < wanted.size(); begin += kLookupRows)
    FindGroupFrames(wanted, begin, std::min(wanted.size(), begin + kLookupRows), table);
}

void ArchiveWriter::FindGroupFrames(const std::vector<std::size_t>& frames, std::size_t begin,
                                    std::size_t end, HashTable table) {
  const std::size_t rows = end - begin;
  static constexpr const char* kNames[] = {"recent_frame_hashes", "middle_frame_hashes",
                                           "frame_hashes"};
  StatementOnUse* const full[] = {&find_recent_frames_, &find_middle_frames_, &find_folded_frames_};
  const auto which = static_cast<std::size_t>(table);
  std::optional<Statement> fewer;
  if (rows != kLookupRows)
    fewer.emplace(archive_.connection(), FindFramesSql(kNames[which], rows).c_str());
  Statement& find = fewer ? *fewer : **full[which];
  find.Reset();
  for (std::size_t k = begin; k < end; ++k)
    find.Bind(static_cast<int>(k - begin + 1), StoredHash(group_[frames[k]].hash));
  const auto first = frames.begin() + static_cast<std::ptrdiff_t>(begin);
  const auto last = frames.begin() + static_cast<std::ptrdiff_t>(end);
  // A frame takes the first row whose octets are its own.
  while (find.Step()) {
    const std::int64_t hash = find.Integer(0);
    const auto stored = find.Blob(2);
    auto k = std::lower_bound(first, last, hash, [this](std::size_t index, std::int64_t value) {
      return StoredHash(group_[index].hash) < value;
    });
    for (; k != last && StoredHash(group_[*k].hash) == hash; ++k) {
      GroupFrame& frame = group_[*k];
      if (frame.frame_id != 0) continue;
      if (std::ranges::equal(stored, std::span<const std::uint8_t>(group_octets_)
                                         .subspan(frame.octets_begin, frame.octets_size))) {
        frame.frame_id = find.Integer(1);
      }
    }
  }
  find.Reset();
}

void ArchiveWriter::InsertGroupFrames() {
  std::size_t done = 0;
  const std::size_t count = new_frames_.size();
  while (done < count) {
    const std::size_t rows = std::min(kInsertRows, count - done);
    std::optional<Statement> fewer;
    if (rows != kInsertRows) fewer.emplace(archive_.connection(), InsertFramesSql(rows).c_str());
    Statement& insert = fewer ? *fewer : *insert_frames_;
    insert.Reset();
    int parameter = 1;
    for (std::size_t k = done; k < done + rows; ++k) {
      const GroupFrame& frame = group_[new_frames_[k]];
      insert.Bind(parameter, frame.frame_id)
          .Bind(parameter + 1, StoredHash(frame.hash))
          .Bind(parameter + 2, std::span<const std::uint8_t>(group_octets_)
                                   .subspan(frame.octets_begin, frame.octets_size))
          .Bind(parameter + 3, std::int64_t{frame.decodable});
      parameter += 4;
    }
    insert.Step();
    insert.Reset();
    if (static_cast<std::size_t>(sqlite3_changes(archive_.connection().get())) != rows)
      throw ArchiveError(ErrorKind::Other, archive_.path(), "found a new frame stored already");
    done += rows;
  }
}

void ArchiveWriter::InsertGroupFrameHashes() {
  std::size_t done = 0;
  const std::size_t count = new_frames_.size();
  while (done < count) {
    const std::size_t rows = std::min(kInsertRows, count - done);
    std::optional<Statement> fewer;
    if (rows != kInsertRows) {
      fewer.emplace(archive_.connection(), InsertFrameHashesSql(rows).c_str());
    }
    Statement& insert = fewer ? *fewer : *insert_frame_hashes_;
    insert.Reset();
    int parameter = 1;
    for (std::size_t k = done; k < done + rows; ++k) {
      const GroupFrame& frame = group_[new_frames_[k]];
      insert.Bind(parameter, StoredHash(frame.hash)).Bind(parameter + 1, frame.frame_id);
      parameter += 2;
    }
    insert.Step();
    insert.Reset();
    if (static_cast<std::size_t>(sqlite3_changes(archive_.connection().get())) != rows)
      throw ArchiveError(ErrorKind::Other, archive_.path(), "found a new frame stored already");
    done += rows;
  }
  recent_hashes_ += static_cast<std::int64_t>(count);
}

void ArchiveWriter::QueueReception(const std::array<char, kStampLength>& stamp,
                                   std::size_t stamp_length, std::int64_t frame_id,
                                   std::int64_t source_id, bool decodable) {
  auto& queue = receptions_[decodable ? 1 : 0];
  WaitingReception& waiting = queue.emplace_back();
  waiting.stamp = stamp;
  waiting.stamp_length = stamp_length;
  waiting.frame_id = frame_id;
  waiting.source_id = source_id;
  waiting.decodable = decodable;
  if (queue.size() == kReceptionRows) WriteReceptions(decodable);
}

void ArchiveWriter::WriteReceptions() {
  WriteReceptions(false);
  WriteReceptions(true);
}

void ArchiveWriter::WriteReceptions(bool decodable) {
  auto& queue = receptions_[decodable ? 1 : 0];
  if (queue.empty()) return;
  sqlite3* const db = archive_.connection().get();
  const auto bind = [](Statement& statement, int first, const WaitingReception& waiting) {
    statement.Bind(first, std::string_view(waiting.stamp.data(), waiting.stamp_length))
        .Bind(first + 1, waiting.frame_id)
        .Bind(first + 2, waiting.source_id)
        .Bind(first + 3, std::int64_t{waiting.decodable});
  };
  std::int64_t added = 0;
  if (queue.size() == kReceptionRows) {
    insert_receptions_->Reset();
    int first = 1;
    for (const WaitingReception& waiting : queue) {
      bind(*insert_receptions_, first, waiting);
      first += 4;
    }
    insert_receptions_->Step();
    added = sqlite3_changes(db);
  } else {
    for (const WaitingReception& waiting : queue) {
      bind(insert_reception_.Reset(), 1, waiting);
      insert_reception_.Step();
      added += sqlite3_changes(db);
    }
  }
  pending_.new_receptions += added;
  if (decodable) decodable_receptions_ += added;
  queue.clear();
}

void ArchiveWriter::WriteTotals() {
  if (decodable_receptions_ != 0) {
    add_to_total_.Reset().Bind(1, std::string_view("decodable_receptions"));
    add_to_total_.Bind(2, decodable_receptions_).Step();
    decodable_receptions_ = 0;
  }
  if (recent_hashes_ != 0) {
    add_to_total_.Reset().Bind(1, std::string_view("recent_frame_hashes"));
    add_to_total_.Bind(2, recent_hashes_).Step();
    recent_hashes_ = 0;
    FoldRecentHashes();
  }
}

void ArchiveWriter::FoldRecentHashes() {
  Connection& connection = archive_.connection();
  const std::int64_t recent =
      connection.QueryInteger("SELECT value FROM totals WHERE name = 'recent_frame_hashes'");
  const std::int64_t middle =
      connection.QueryInteger("SELECT value FROM totals WHERE name = 'middle_frame_hashes'");
  const std::int64_t folded =
      connection.QueryInteger("SELECT value FROM totals WHERE name = 'frame_hashes'");
  const std::int64_t all = recent + middle + folded;
  if (recent < kFoldAtLeast || recent * kFoldShare < all) return;
  if (!filter_.LoadedFor(middle + folded)) filter_.Load(connection, middle + folded);
  const bool filtered = filter_.AddRecent(connection, all);
  // Each move walks its target in key order; the large table is walked once per quarter of
  // its size, not once per 32nd.
  MoveHashes(connection, "recent_frame_hashes", "middle_frame_hashes");
  if ((middle + recent) * kMiddleShare >= all)
    MoveHashes(connection, "middle_frame_hashes", "frame_hashes");
  if (!filtered) filter_.Rebuild(connection, all);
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
    WriteGroup();
    WriteReceptions();
    WriteTotals();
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
    WriteGroup();
    WriteReceptions();
    WriteTotals();
  } catch (const ArchiveError&) {
    RollBack();
    throw;
  }
}

void ArchiveWriter::RollBack() {
  Connection& connection = archive_.connection();
  find_frame_.Reset();
  find_recent_frame_.Reset();
  find_middle_frame_.Reset();
  find_recent_frames_.Reset();
  find_middle_frames_.Reset();
  find_folded_frames_.Reset();
  read_moved_total_.Reset();
  insert_frames_.Reset();
  insert_frame_hashes_.Reset();
  find_source_.Reset();
  if (connection.InTransaction()) {
    sqlite3_exec(connection.get(), "ROLLBACK", nullptr, nullptr, nullptr);
  }
  // After a full disk the log keeps the space the failed batch took in it.
  connection.ShrinkLog();
  // Sources and frames written in the batch are gone with it, and so may be a change of the
  // filter.
  sources_.clear();
  filter_.Forget();
  for (KnownFrameSlot& slot : known_frames_) {
    slot.id = 0;
    slot.group_index = kNoGroupFrame;
  }
  last_source_id_ = 0;
  for (auto& queue : receptions_)
    queue.clear();
  group_.clear();
  group_octets_.clear();
  decodable_receptions_ = 0;
  recent_hashes_ = 0;
  pending_ = {};
  pending_frames_ = 0;
}

}  // namespace orvante::archive
