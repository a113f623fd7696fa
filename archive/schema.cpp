#include "archive/schema.h"

#include <string>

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
