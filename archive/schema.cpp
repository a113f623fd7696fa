#include "archive/schema.h"

#include <string>

#include "archive/frame_filter.h"

namespace orvante::archive {
namespace {

// Version 1.
// frames: each distinct frame once. hash is Fnv1a64 of the octets, the key frames are
// looked up by (two frames with one hash are told apart by their octets); decodable is 1
// for a frame of exactly 272 octets.
// sources: where receptions came from: road (1 live, 2 capture file import, 3 SatNOGS
// export import, 4 command-line load, 5 SatNOGS database fetch) and name (server:port, file
// path, or the observer of a fetched frame). Road 5 came after version 2 without a schema
// step: it is a value, not a column, and older programs merely never write it.
// receptions: each reception of a frame, kept in receive-time order; rx_time is the kept
// stamp form ("" when unknown); a frame received twice at one time is one reception.
// decodable repeats the frame's flag so that time-range counts need not read the frames.
constexpr SchemaStep kSteps[] = {
    {1, R"sql(
CREATE TABLE frames (
  id INTEGER PRIMARY KEY,
  hash INTEGER NOT NULL,
  octets BLOB NOT NULL,
  decodable INTEGER NOT NULL
);
CREATE INDEX frames_hash ON frames (hash);
CREATE TABLE sources (
  id INTEGER PRIMARY KEY,
  road INTEGER NOT NULL,
  name TEXT NOT NULL,
  UNIQUE (road, name)
);
CREATE TABLE receptions (
  rx_time TEXT NOT NULL,
  frame_id INTEGER NOT NULL REFERENCES frames (id),
  source_id INTEGER NOT NULL REFERENCES sources (id),
  decodable INTEGER NOT NULL,
  PRIMARY KEY (rx_time, frame_id)
) WITHOUT ROWID;
)sql"},
    // Version 2.
    // outbox: live receptions waiting to be shared, written in the reception's transaction
    // and deleted once the server took them. status is 0 while waiting, or the HTTP status
    // of the server's final refusal, with the start of its answer.
    {2, R"sql(
CREATE TABLE outbox (
  id INTEGER PRIMARY KEY,
  rx_time TEXT NOT NULL,
  frame_id INTEGER NOT NULL REFERENCES frames (id),
  status INTEGER NOT NULL DEFAULT 0,
  answer TEXT NOT NULL DEFAULT ''
);
CREATE INDEX outbox_waiting ON outbox (status, id);
)sql"},
    // Version 3.
    // frame_hashes and recent_frame_hashes: the key frames are looked up by, in place of the
    // index frames_hash. Every frame has its row in one of them, written in the frame's
    // transaction. A writer stores new frames in the order they came (their ids keep that
    // order) and their hashes in recent_frame_hashes, a group at a time in hash order; once
    // that table holds a 32nd of the frames, a commit moves its rows into frame_hashes in one
    // ordered pass. New hashes thus change a small table that stays in the page cache, and
    // the large one is rewritten once per 32nd of its size, not once per batch.
    // totals: figures every writer keeps up to date in the transaction that changes them,
    // so that reading them costs the same at any size of the archive:
    // 'decodable_receptions', the rows of receptions with decodable set; 'frame_hashes' and
    // 'recent_frame_hashes', the rows of those tables. The step counts them once.
    {3, R"sql(
CREATE TABLE frame_hashes (
  hash INTEGER NOT NULL,
  frame_id INTEGER NOT NULL REFERENCES frames (id),
  PRIMARY KEY (hash, frame_id)
) WITHOUT ROWID;
CREATE TABLE recent_frame_hashes (
  hash INTEGER NOT NULL,
  frame_id INTEGER NOT NULL REFERENCES frames (id),
  PRIMARY KEY (hash, frame_id)
) WITHOUT ROWID;
INSERT INTO frame_hashes (hash, frame_id) SELECT hash, id FROM frames ORDER BY hash, id;
DROP INDEX frames_hash;
CREATE TABLE totals (
  name TEXT PRIMARY KEY,
  value INTEGER NOT NULL
) WITHOUT ROWID;
INSERT INTO totals (name, value)
  SELECT 'decodable_receptions', count(*) FROM receptions WHERE decodable;
INSERT INTO totals (name, value) SELECT 'frame_hashes', count(*) FROM frame_hashes;
INSERT INTO totals (name, value) VALUES ('recent_frame_hashes', 0);
)sql"},
    // Version 4.
    // limit_events: each change of a field's limit state raised by a live frame. time is the
    // frame's receive time in the kept stamp form; field the FieldIndex; old_state and
    // new_state the LimitState numbers; value the value that completed the change (NULL
    // for a NaN).
    {4, R"sql(
CREATE TABLE limit_events (
  id INTEGER PRIMARY KEY,
  time TEXT NOT NULL,
  field INTEGER NOT NULL,
  old_state INTEGER NOT NULL,
  new_state INTEGER NOT NULL,
  value REAL
);
CREATE INDEX limit_events_time ON limit_events (time);
)sql"},
    // Version 5.
    // frame_filter: a filter that tells which hashes frame_hashes (and, from version 6 on,
    // middle_frame_hashes) surely lacks (FrameFilter
    // says how its blocks are read). The step builds it from frame_hashes; the writer that
    // moves recent hashes into frame_hashes sets their bits in that transaction.
    {5, R"sql(
CREATE TABLE frame_filter (
  block INTEGER PRIMARY KEY,
  bits BLOB NOT NULL
);
)sql"},
    // Version 6.
    // middle_frame_hashes: a level between the two others. A move takes the recent hashes
    // into it, and once it holds a quarter of all hashes, a move takes its rows into
    // frame_hashes: the large table is rewritten once per quarter of its size, the middle
    // one once per 32nd of all. Its rows are in the filter as frame_hashes' are; its total
    // is kept as 'middle_frame_hashes'.
    {6, R"sql(
CREATE TABLE middle_frame_hashes (
  hash INTEGER NOT NULL,
  frame_id INTEGER NOT NULL REFERENCES frames (id),
  PRIMARY KEY (hash, frame_id)
) WITHOUT ROWID;
INSERT INTO totals (name, value) VALUES ('middle_frame_hashes', 0);
)sql"},
};

}  // namespace

std::span<const SchemaStep> SchemaSteps() {
  return kSteps;
}

int CurrentSchemaVersion() {
  return SchemaSteps().back().version;
}

void MigrateSchema(Connection& connection) {
  connection.Execute("BEGIN IMMEDIATE");
  try {
    const std::int64_t version = connection.QueryInteger("PRAGMA user_version");
    if (version < CurrentSchemaVersion()) {
      for (const SchemaStep& step : SchemaSteps()) {
        if (step.version > version) connection.Execute(step.sql);
      }
      if (version < 5) FrameFilter().Rebuild(connection, MovedHashes(connection));
      // Pragmas take no bound parameters; both values are our own constants.
      connection.Execute(("PRAGMA user_version = " + std::to_string(CurrentSchemaVersion()) +
                          "; PRAGMA application_id = " + std::to_string(kApplicationId))
                             .c_str());
    }
    connection.Execute("COMMIT");
  } catch (...) {
    if (connection.InTransaction())
      sqlite3_exec(connection.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

}  // namespace orvante::archive
