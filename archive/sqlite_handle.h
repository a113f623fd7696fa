#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "archive/archive_error.h"

namespace orvante::archive {

// The kind of failure an SQLite result code stands for.
ErrorKind KindOfResult(int result_code);

// One connection to a database file, closed when it goes.
class Connection {
 public:
  // Opens (and creates when create is true) the file at path; fails with ArchiveError.
  Connection(const std::string& path, bool create);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Runs one or more statements without parameters.
  void Execute(const char* sql);
  // The first column of the first row of a statement without parameters, as an integer.
  std::int64_t QueryInteger(const char* sql);

  // How long a statement waits for a lock another connection holds.
  void SetBusyTimeout(int milliseconds);
  // Folds the write-ahead log into the file and empties it, giving its space back to the
  // disk, when that can be done at once (no other connection reading or writing); a log
  // that cannot be emptied now is left as it is. Never throws.
  void ShrinkLog();

  // Throws ArchiveError for result_code with the connection's own message.
  [[noreturn]] void Fail(int result_code) const;

  sqlite3* get() const { return db_; }
  const std::string& path() const { return path_; }
  bool InTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

 private:
  std::string path_;
  sqlite3* db_ = nullptr;
  int busy_timeout_ms_ = 0;
};

// A prepared statement, reset before each use. Text and blobs are bound without a copy:
// what they point to must outlive the next Step().
class Statement {
 public:
  Statement(Connection& connection, const char* sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Resets the statement and clears its parameters; parameters count from 1.
  Statement& Reset();
  Statement& Bind(int index, std::int64_t value);
  // A NaN is bound as NULL (SQLite keeps no NaN).
  Statement& Bind(int index, double value);
  Statement& Bind(int index, std::string_view text);
  Statement& Bind(int index, std::span<const std::uint8_t> blob);

  // True while a row is there to read; false once the statement is done.
  bool Step();

  std::int64_t Integer(int column) const { return sqlite3_column_int64(statement_, column); }
  double Real(int column) const { return sqlite3_column_double(statement_, column); }
  bool IsNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }
  std::string_view Text(int column) const;
  std::span<const std::uint8_t> Blob(int column) const;

 private:
  Connection& connection_;
  sqlite3_stmt* statement_ = nullptr;
};

// A statement prepared the first time it is used, for the long ones (a few hundred rows
// at once) that a connection may never need: parsing them costs milliseconds.
class StatementOnUse {
 public:
  StatementOnUse(Connection& connection, std::string sql)
      : connection_(connection), sql_(std::move(sql)) {}

  Statement& operator*() {
    if (!statement_) statement_.emplace(connection_, sql_.c_str());
    return *statement_;
  }
  Statement* operator->() { return &**this; }
  // Resets the statement if it was ever prepared.
  void Reset() {
    if (statement_) statement_->Reset();
  }

 private:
  Connection& connection_;
  std::string sql_;
  std::optional<Statement> statement_;
};

}  // namespace orvante::archive
